// The credential helper ssh starts as SSH_ASKPASS.
#include "AskpassDialogs.h"

int main(int argc, char **argv)
{
    return brindlemoor::askpassMain(brindlemoor::AskpassMode::ssh, argc, argv);
}
