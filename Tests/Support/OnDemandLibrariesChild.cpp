// The program the on-demand library tests start: a process of the engine in which nothing has
// hashed or reached the keychain yet. It prints, one line each, which of the two libraries are
// loaded at its start, after a streamed hash and after a keychain read:
//   start crypto=0 secret=0
//   hashed crypto=1 secret=0
//   keychain crypto=1 secret=1

#include "Platform/Keychain.h"
#include "Platform/Sha256.h"

#include <QString>

#include <cstdio>
#include <dlfcn.h>

using namespace brindlemoor;

namespace {

bool loaded(const char *fileName)
{
    return dlopen(fileName, RTLD_LAZY | RTLD_NOLOAD) != nullptr;
}

void report(const char *moment)
{
    std::printf("%s crypto=%d secret=%d\n", moment, int(loaded("libcrypto.so.3")), int(loaded("libsecret-1.so.0")));
}

} // namespace

int main()
{
    report("start");
    Sha256 digest;
    digest.addData("abc");
    (void)digest.hexResult();
    report("hashed");
    // Answered or not (no Secret Service runs), the call has loaded the library.
    (void)Keychain::read(QStringLiteral("brindlemoor-tests.on-demand"), QStringLiteral("nobody"));
    report("keychain");
    return 0;
}
