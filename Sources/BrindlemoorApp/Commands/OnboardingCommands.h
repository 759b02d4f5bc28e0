#pragma once
// The window's git set-up sheet: the check the end of launch runs once, which shows the sheet only
// when git or the identity needs fixing, after any sheet that is showing has closed; and Check Git Setup.

namespace brindlemoor {

class CommandContext;
class OnboardingModel;

namespace OnboardingCommands {

void runLaunchCheck(CommandContext &context);
// Shows the set-up sheet over `model`, which then lives as long as the sheet.
void presentOnboarding(CommandContext &context, OnboardingModel *model);
void checkGitSetup(CommandContext &context);
void chooseGitBinary(CommandContext &context, OnboardingModel *model);

} // namespace OnboardingCommands

} // namespace brindlemoor
