#pragma once
// One run of the sequence-editor helper: the mode, the file git names last, and the copy of the
// prepared todo list. Failures print one line to standard error and give status 1.

#include <optional>
#include <string>
#include <vector>

namespace brindlemoor::sequence_editor {

// `arguments` without the program name; `preparedTodo` is BRINDLEMOOR_SEQUENCE_TODO when set.
[[nodiscard]] int run(const std::vector<std::string> &arguments, const std::optional<std::string> &preparedTodo);

} // namespace brindlemoor::sequence_editor
