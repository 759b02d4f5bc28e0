#include "Git/PinnedOutput.h"

namespace brindlemoor::PinnedOutput {

QStringList configuration()
{
    // Paths as bytes rather than octal escapes; git's own abbreviation length (short ids and index
    // lines); a blank context line keeps its leading space, so a patch of it applies.
    return {QStringLiteral("-c"), QStringLiteral("core.quotePath=false"),
            QStringLiteral("-c"), QStringLiteral("core.abbrev=auto"),
            QStringLiteral("-c"), QStringLiteral("diff.suppressBlankEmpty=false")};
}

QStringList logOptions()
{
    return {QStringLiteral("--no-show-signature"), QStringLiteral("--decorate=short"),
            QStringLiteral("--encoding=UTF-8"), QStringLiteral("--no-color"), QStringLiteral("--root")};
}

QStringList patchOptions()
{
    return {QStringLiteral("--no-color"),           QStringLiteral("--no-ext-diff"),
            QStringLiteral("--no-textconv"),        QStringLiteral("--src-prefix=a/"),
            QStringLiteral("--dst-prefix=b/"),      QStringLiteral("--diff-algorithm=myers"),
            QStringLiteral("--indent-heuristic"),   QStringLiteral("--inter-hunk-context=0"),
            QStringLiteral("--submodule=short"),    QStringLiteral("-M"),
            QStringLiteral("-O/dev/null")};
}

QStringList listingOptions()
{
    return {QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv"), QStringLiteral("-M"),
            QStringLiteral("-O/dev/null")};
}

QStringList statusOptions()
{
    return {QStringLiteral("--renames"), QStringLiteral("--no-show-stash")};
}

QStringList blameOptions()
{
    return {QStringLiteral("--no-ignore-revs-file"), QStringLiteral("--no-root"), QStringLiteral("--encoding=UTF-8")};
}

} // namespace brindlemoor::PinnedOutput
