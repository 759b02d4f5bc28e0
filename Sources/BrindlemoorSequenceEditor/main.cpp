// The sequence-editor helper git starts during history rewrites: as sequence editor ("--sequence")
// it copies the prepared todo list named by BRINDLEMOOR_SEQUENCE_TODO over git's own, atomically; as
// message editor ("--accept", the default) it leaves the file as git wrote it. Plain C++: it links
// nothing of the engine.

#include "SequenceEditor.h"

#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index)
        arguments.emplace_back(argv[index]);
    const char *todo = std::getenv("BRINDLEMOOR_SEQUENCE_TODO");
    return brindlemoor::sequence_editor::run(arguments, todo ? std::optional<std::string>(todo) : std::nullopt);
}
