// The application tests run with a widgets application on the offscreen platform, so no display is
// needed, under the same isolated environment as the engine tests, with the fonts pinned and the
// generated controls named as the program names them.

#include "TestEnvironment.h"

#include "Theme/ControlNames.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Includes of rule files as the packages ship them, in order: fontconfig's own (in /usr/share) and
// the DejaVu package's (in /etc, named with "dejavu").
QByteArray stockRules(std::initializer_list<const char *> rules)
{
    QByteArray includes;
    for (const char *rule : rules) {
        const QByteArray name(rule);
        const QByteArray folder = name.contains("dejavu") ? "/etc/fonts/conf.avail/" : "/usr/share/fontconfig/conf.avail/";
        includes += "  <include ignore_missing=\"yes\">" + folder + name + ".conf</include>\n";
    }
    return includes;
}

// Screens are drawn with the fonts the bootstrap installs and no others, whatever else the machine
// has: fontconfig reads a configuration of our own that knows the DejaVu folder alone.
void pinTestFonts()
{
    const QString folder = brindlemoor::test::testTemporaryRoot() + QStringLiteral("/fontconfig");
    QDir().mkpath(folder);
    QFile configuration(folder + QStringLiteral("/fonts.conf"));
    if (!configuration.open(QIODevice::WriteOnly))
        return;
    configuration.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
                        "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                        // Debian's own rendering rules for them, as its packages ship them, not as a
                        // machine's conf.d may have changed them.
                        + stockRules({"10-hinting-slight", "10-yes-antialias", "11-lcdfilter-default",
                                      "20-unhint-small-dejavu-sans", "20-unhint-small-dejavu-sans-mono",
                                      "20-unhint-small-dejavu-serif"}) +
                        "  <cachedir>/var/cache/fontconfig</cachedir>\n"
                        "  <cachedir>" + QFile::encodeName(folder) + "/cache</cachedir>\n"
                        // The generic names (sans-serif, monospace, Qt's "Sans Serif") mapped as they ship.
                        + stockRules({"45-generic", "45-latin", "49-sansserif", "57-dejavu-sans", "57-dejavu-sans-mono",
                                      "57-dejavu-serif", "60-generic", "60-latin"}) +
                        "</fontconfig>\n");
    configuration.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(configuration.fileName()));
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    // Line by line, so a test that hangs until ctest kills it still shows what it printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    brindlemoor::test::installIsolatedEnvironment();
    pinTestFonts();
    QApplication application(argc, argv);
    brindlemoor::nameGeneratedControls();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Engine calls a test left running (a refresh, a sync check) may still be finishing on pool
    // threads; a quick exit (which still removes the test root) keeps them from meeting the teardown
    // of Qt's and our statics.
    std::fflush(stdout);
    std::fflush(stderr);
    std::quick_exit(result);
}
