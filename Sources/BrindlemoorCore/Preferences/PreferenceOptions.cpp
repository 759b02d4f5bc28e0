/*
 * Defines the tables behind the preference enumerations and computes the values derived from a
 * choice: sizes, intervals and agent sockets. The header's templates search these tables; the
 * second column is the raw text they match, the third is the title, and row order is the order of
 * allCases. Changing a raw text makes records holding the old one undecodable, while changing a
 * title does not affect decoding. Socket paths depend on the environment and file system at the
 * time of the call, so they can change while the program runs.
 */
#include "Preferences/PreferenceOptions.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace brindlemoor {

namespace detail {

// Must not return, because optionFromJson dereferences its empty optional right after the call.
// The message names the enumeration and the path tells where the value stood; the rejected value
// itself is not included.
void throwUnknownRawValue(const char *typeName, const QString &path)
{
    throw PreferencesCodingError(PreferencesCodingError::Kind::dataCorrupted, path,
                                 QStringLiteral("The raw value names no case of %1.").arg(QLatin1String(typeName)));
}

} // namespace detail

using AAM = AppAppearanceMode;
const std::array<OptionCase<AAM>, 3> PreferenceOptionTraits<AAM>::cases{{
    {AAM::automatic, u"automatic", u"Automatic"},
    {AAM::light, u"light", u"Light"},
    {AAM::dark, u"dark", u"Dark"},
}};

using AFI = AutoFetchInterval;
// With no raw text, fromRawValue compares the enumerators' numbers: 15 gives fifteenMinutes, while
// 10 matches no row and makes optionFromJson throw.
const std::array<OptionCase<AFI>, 5> PreferenceOptionTraits<AFI>::cases{{
    {AFI::never, nullptr, u"Manually"},
    {AFI::fiveMinutes, nullptr, u"Every 5 Minutes"},
    {AFI::fifteenMinutes, nullptr, u"Every 15 Minutes"},
    {AFI::thirtyMinutes, nullptr, u"Every 30 Minutes"},
    {AFI::sixtyMinutes, nullptr, u"Every 60 Minutes"},
}};

using HCL = HistoryCommitLimit;
// The titles repeat the enumerators' numbers by hand, so a changed limit needs its title changed
// as well.
const std::array<OptionCase<HCL>, 4> PreferenceOptionTraits<HCL>::cases{{
    {HCL::hundred, nullptr, u"100 commits per page"},
    {HCL::fiveHundred, nullptr, u"500 commits per page"},
    {HCL::thousand, nullptr, u"1,000 commits per page"},
    {HCL::fiveThousand, nullptr, u"5,000 commits per page"},
}};

// The titles are fixed sample renderings of the patterns, not formatted at run time.
using CDF = CommitDateFormatOption;
const std::array<OptionCase<CDF>, 4> PreferenceOptionTraits<CDF>::cases{{
    {CDF::dotShort, u"dd.MM.yy", u"26.11.26"},
    {CDF::isoDate, u"yyyy-MM-dd", u"2026-11-26"},
    {CDF::usShort, u"MMM d, yy", u"Nov 26, 26"},
    {CDF::relative, u"relative", u"Relative (2d ago)"},
}};

using MCD = MergeCommitDiffMode;
const std::array<OptionCase<MCD>, 2> PreferenceOptionTraits<MCD>::cases{{
    {MCD::firstParent, u"first-parent", u"First parent"},
    {MCD::combined, u"combined", u"Combined diff"},
}};

using WDC = WorkingCopyDoubleClickAction;
// Raw text and title need not agree: revealInFinder is shown as "Show in File Manager".
const std::array<OptionCase<WDC>, 4> PreferenceOptionTraits<WDC>::cases{{
    {WDC::openDefaultApp, u"openDefaultApp", u"Open with default application"},
    {WDC::revealInFinder, u"revealInFinder", u"Show in File Manager"},
    {WDC::toggleStaging, u"toggleStaging", u"Toggle staging"},
    {WDC::openExternalDiff, u"openExternalDiff", u"Open in External Diff Tool"},
}};

using WSA = WorkingCopySpacebarAction;
const std::array<OptionCase<WSA>, 3> PreferenceOptionTraits<WSA>::cases{{
    {WSA::toggleStaging, u"toggleStaging", u"Toggle staging"},
    {WSA::quickLook, u"quickLook", u"Preview window"},
    {WSA::disabled, u"disabled", u"Do nothing"},
}};

using WFS = WorkingCopyFontSize;
const std::array<OptionCase<WFS>, 3> PreferenceOptionTraits<WFS>::cases{{
    {WFS::small, u"small", u"Small"},
    {WFS::medium, u"medium", u"Medium"},
    {WFS::large, u"large", u"Large"},
}};

using FTM = FilenameTruncationMode;
const std::array<OptionCase<FTM>, 3> PreferenceOptionTraits<FTM>::cases{{
    {FTM::head, u"head", u"Truncate beginning"},
    {FTM::middle, u"middle", u"Truncate middle"},
    {FTM::tail, u"tail", u"Truncate end"},
}};

using BWM = BodyWrapMode;
const std::array<OptionCase<BWM>, 3> PreferenceOptionTraits<BWM>::cases{{
    {BWM::softWrap, u"softWrap", u"Soft wrap, warn on long lines"},
    {BWM::hardWrap, u"hardWrap", u"Hard wrap when committing"},
    {BWM::none, u"none", u"Don't check line length"},
}};

using SAO = SSHAgentOption;
// Rows marked false are left out of allCases, which gives system, onePassword and custom. They
// still decode, encode and have a title, so a stored "keyring" is read back as such.
const std::array<OptionCase<SAO>, 6> PreferenceOptionTraits<SAO>::cases{{
    {SAO::system, u"system", u"System SSH Agent"},
    {SAO::onePassword, u"onePassword", u"1Password SSH Agent"},
    {SAO::secretive, u"secretive", u"Secretive", false},
    {SAO::custom, u"custom", u"Custom Socket Path"},
    {SAO::gpgAgent, u"gpgAgent", u"GnuPG Agent", false},
    {SAO::keyring, u"keyring", u"GNOME Keyring", false},
}};

using AAP = AIAgentProvider;
// The raw texts are not always the enumerator names: claudeCode is stored as "claude", and
// "claudeCode" would not decode.
const std::array<OptionCase<AAP>, 4> PreferenceOptionTraits<AAP>::cases{{
    {AAP::claudeCode, u"claude", u"Claude Code"},
    {AAP::codex, u"codex", u"Codex CLI"},
    {AAP::geminiCLI, u"gemini", u"Gemini CLI"},
    {AAP::custom, u"custom", u"Custom CLI Command"},
}};

using URC = UpdateReleaseChannel;
const std::array<OptionCase<URC>, 2> PreferenceOptionTraits<URC>::cases{{
    {URC::stable, u"stable", u"Stable"},
    {URC::beta, u"beta", u"Beta"},
}};

using UCI = UpdateCheckInterval;
const std::array<OptionCase<UCI>, 3> PreferenceOptionTraits<UCI>::cases{{
    {UCI::hourly, u"hourly", u"Hourly"},
    {UCI::daily, u"daily", u"Daily"},
    {UCI::weekly, u"weekly", u"Weekly"},
}};

// The switch has no default label, so compilers can warn about an enumerator without a case. The
// last return only serves values outside the enumeration and equals medium.
double pointSize(WorkingCopyFontSize size)
{
    switch (size) {
    case WorkingCopyFontSize::small:
        return 12.0;
    case WorkingCopyFontSize::medium:
        return 13.0;
    case WorkingCopyFontSize::large:
        return 14.5;
    }
    return 13.0;
}

// Goes with pointSize() case by case: 12 with 22, 13 with 26 and 14.5 with 30. Raising a font size
// there alone leaves less room in the row.
double rowHeight(WorkingCopyFontSize size)
{
    switch (size) {
    case WorkingCopyFontSize::small:
        return 22.0;
    case WorkingCopyFontSize::medium:
        return 26.0;
    case WorkingCopyFontSize::large:
        return 30.0;
    }
    return 26.0;
}

// A day is 24 * 3600 = 86400 and a week 7 * 86400 = 604800. A value outside the enumeration counts
// as hourly.
qint64 seconds(UpdateCheckInterval interval)
{
    switch (interval) {
    case UpdateCheckInterval::hourly:
        return 3600;
    case UpdateCheckInterval::daily:
        return 86400;
    case UpdateCheckInterval::weekly:
        return 604800;
    }
    return 3600;
}

namespace {

// An unset and an empty variable are treated alike. For user id 1000 the fallback is
// "/run/user/1000"; whether the folder exists is not checked here.
QString userRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QStringLiteral("/run/user/") + QString::number(::getuid()) : runtime;
}

} // namespace

// A returned path is no proof that an agent is listening there.
std::optional<QString> defaultSocketPath(SSHAgentOption option)
{
    switch (option) {
    case SSHAgentOption::onePassword: {
        QString home = QDir::homePath();
        // The home folder ends in a slash when it is the root folder; without the cut the path
        // would start with two slashes.
        if (home.endsWith(QLatin1Char('/')))
            home.chop(1);
        return home + QStringLiteral("/.1password/agent.sock");
    }
    case SSHAgentOption::gpgAgent: {
        // The test below is on the folder and not on the socket, so the runtime path is returned
        // even when gpg-agent has not created its socket.
        const QString runtime = userRuntimeFolder();
        // gpg-agent puts its sockets in the runtime folder when there is one, else in ~/.gnupg.
        if (QFileInfo(runtime).isDir())
            return runtime + QStringLiteral("/gnupg/S.gpg-agent.ssh");
        return QDir::homePath() + QStringLiteral("/.gnupg/S.gpg-agent.ssh");
    }
    case SSHAgentOption::keyring: {
        const QString runtime = userRuntimeFolder();
        // Newer desktops run the keyring's agent from gcr; older ones from gnome-keyring itself.
        const QString gcr = runtime + QStringLiteral("/gcr/ssh");
        // Here the socket itself is tested, so the choice can change once gcr's agent starts. The
        // older path is returned without a test.
        if (QFileInfo::exists(gcr))
            return gcr;
        return runtime + QStringLiteral("/keyring/ssh");
    }
    case SSHAgentOption::system:
    case SSHAgentOption::custom:
    // No such agent runs here; a stored choice of it falls back to the system agent rather than
    // pointing ssh at a socket that cannot exist.
    case SSHAgentOption::secretive:
        break;
    }
    // Reached by system, custom and secretive, for which there is no fixed path to offer.
    return std::nullopt;
}

} // namespace brindlemoor
