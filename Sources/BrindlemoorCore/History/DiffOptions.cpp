/*
 * Holds the option tables for context and whitespace and turns a set of diff options into git
 * arguments, with the merge choice kept apart from the other two.
 */
#include "History/DiffOptions.h"

namespace brindlemoor {

using DCS = DiffContextSize;
// No raw text here, because the enum's number is itself the raw value.
const std::array<OptionCase<DCS>, 4> PreferenceOptionTraits<DCS>::cases{{
    {DCS::three, nullptr, u"3 Lines"},
    {DCS::eight, nullptr, u"8 Lines"},
    {DCS::twentyFive, nullptr, u"25 Lines"},
    {DCS::fullFile, nullptr, u"Full File"},
}};

using DWM = DiffWhitespaceMode;
const std::array<OptionCase<DWM>, 3> PreferenceOptionTraits<DWM>::cases{{
    {DWM::showAll, u"showAll", u"Show Whitespace Changes"},
    {DWM::ignoreAmount, u"ignoreAmount", u"Ignore Whitespace Amount (-b)"},
    {DWM::ignoreAll, u"ignoreAll", u"Ignore All Whitespace (-w)"},
}};

qint64 unifiedLines(DiffContextSize size)
{
    // The stored -1 is only a marker and must not reach git as a line count; other sizes are their
    // own count, so eight gives 8.
    return size == DiffContextSize::fullFile ? 1000000 : static_cast<qint64>(size);
}

std::optional<QString> argument(DiffWhitespaceMode mode)
{
    switch (mode) {
    case DiffWhitespaceMode::showAll:
        // Git shows whitespace changes by default, so there is nothing to pass.
        return std::nullopt;
    case DiffWhitespaceMode::ignoreAmount:
        return QStringLiteral("--ignore-space-change");
    case DiffWhitespaceMode::ignoreAll:
        return QStringLiteral("--ignore-all-space");
    }
    return std::nullopt;
}

QStringList DiffOptions::diffArguments() const
{
    // Eight lines with ignoreAll gives --unified=8 --ignore-all-space; with showAll only the first
    // remains.
    QStringList arguments{QStringLiteral("--unified=") + QString::number(unifiedLines(context))};
    if (const auto whitespaceArgument = argument(whitespace))
        arguments.append(*whitespaceArgument);
    return arguments;
}

QString DiffOptions::mergeArgument() const
{
    // Dense-combined leaves out hunks where the merge simply took one parent's version.
    return mergeMode == MergeCommitDiffMode::combined ? QStringLiteral("--diff-merges=dense-combined")
                                                      : QStringLiteral("--diff-merges=first-parent");
}

} // namespace brindlemoor
