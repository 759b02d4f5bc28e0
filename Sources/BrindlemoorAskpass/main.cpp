// The credential helper git starts as GIT_ASKPASS.
#include "AskpassDialogs.h"

int main(int argc, char **argv)
{
    return brindlemoor::askpassMain(brindlemoor::AskpassMode::git, argc, argv);
}
