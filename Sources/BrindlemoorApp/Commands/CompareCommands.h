#pragma once
// The window's compare and submodule commands: the compare sheet for the current branch or for two
// given refs, the base a ref is compared with by default, and the commands of a submodule's menu.

#include <QString>

class QVariant;

namespace brindlemoor {

class AppState;
class CommandContext;

namespace CompareCommands {

// The branch a ref is compared with when nothing else is asked: a local main, master, develop or trunk
// other than `excluding`, else a remote one, else HEAD.
[[nodiscard]] QString defaultBase(const AppState &state, const QString &excluding);
// The current branch against its default base.
void compareCurrentBranch(CommandContext &context);
void presentCompareRefs(CommandContext &context, const QString &base, const QString &head, bool compareImmediately);
// A ref's menu (payload: the ref name): against HEAD, or against its default base.
void compareWithHEAD(CommandContext &context, const QVariant &payload);
void compareWithDefaultBase(CommandContext &context, const QVariant &payload);

// A submodule's menu (payload: the submodule's path), and the settings that manage submodules.
void openSubmodule(CommandContext &context, const QVariant &payload);
void initializeSubmodule(CommandContext &context, const QVariant &payload);
void updateSubmodule(CommandContext &context, const QVariant &payload);
void syncSubmodule(CommandContext &context, const QVariant &payload);
void revealSubmodule(CommandContext &context, const QVariant &payload);
void showSubmoduleSettings(CommandContext &context);

} // namespace CompareCommands

} // namespace brindlemoor
