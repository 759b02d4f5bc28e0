/*
 * Decides whether a folder may be opened, by scanning its repository for configuration that could
 * run commands and asking the user when the scan calls for it. ensureRepositoryTrusted resolves
 * the folder to its worktree root and scans it as an engine call, then takes the report to the
 * stored trust decisions and, if these don't settle it, to an alert built by reviewAlert. A yes in
 * that alert is stored before the caller is answered. A scan without a result, or a question with
 * no confirmer to put it to, counts as a no.
 */
#include "State/RepositoryTrustReview.h"

#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "Safety/RepositoryTrustScanner.h"
#include "Safety/RepositoryTrustStore.h"
#include "Support/EngineCall.h"

#include <QFileInfo>
#include <QPointer>

namespace brindlemoor::RepositoryTrustReview {

namespace {

// Asking git where the worktree root is runs nothing the repository configures; a folder outside
// any repository is scanned as it is, finds nothing, and its open then fails on its own.
QString reviewedFolder(const QString &folder, const GitRunner &runner, const CancellationToken &token)
{
    // Resolving first lets a subfolder be scanned as its whole worktree: for /work/app/src inside
    // /work/app the scan gets /work/app.
    try {
        return RepositoryContext::resolve(folder, runner, token).worktreeRoot;
    } catch (const std::exception &) {
        return folder;
    }
}

} // namespace

Alert reviewAlert(const RepositoryTrustReport &report)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QStringLiteral("Review repository configuration before opening \u201C")
        + QFileInfo(report.directory).fileName() + QStringLiteral("\u201D");
    QStringList lines;
    for (qsizetype i = 0; i < report.findings.size() && i < listedFindingLimit; ++i)
        lines.append(QStringLiteral("\u2022 ") + report.findings.at(i).summaryLine());
    QString text = QStringLiteral("This repository defines local Git settings or executable hooks that can run "
                                  "commands on your computer:\n\n")
        + lines.join(QLatin1Char('\n'));
    // Keeps the alert short without hiding that there is more: three findings above the limit add
    // a last line "…and 3 more".
    if (report.findings.size() > listedFindingLimit)
        text += QStringLiteral("\n\u2022 \u2026and ") + QString::number(report.findings.size() - listedFindingLimit)
            + QStringLiteral(" more");
    text += QStringLiteral("\n\nPath: ") + report.directory
        + QStringLiteral("\n\nOnly trust and open repositories from sources you trust.");
    alert.informativeText = text;
    alert.buttons = {QStringLiteral("Trust & Open"), QStringLiteral("Cancel")};
    // Index 1 is Cancel, so both Return and Escape decline; trusting takes a deliberate choice of
    // button 0.
    alert.defaultButton = 1;
    alert.escapeButton = 1;
    return alert;
}

void ensureRepositoryTrusted(QObject *context, const QString &folder, std::shared_ptr<const GitRunner> runner,
                             const UserDefaults &defaults, std::shared_ptr<Confirmer> confirmer,
                             std::function<void(bool)> answered)
{
    // The scan gets the runner by shared pointer, so it stays alive until the job is over even if
    // the caller has dropped its own.
    EngineCall::start(
        context,
        [folder, runner](const CancellationToken &token) {
            return RepositoryTrustScanner::scan(reviewedFolder(folder, *runner, token), *runner, token);
        },
        [guard = QPointer<QObject>(context), defaults, confirmer,
         answered](EngineOutcome<RepositoryTrustReport> outcome) {
            if (!outcome.value) {
                answered(false);
                return;
            }
            const RepositoryTrustReport report = std::move(*outcome.value);
            RepositoryTrustStore store(defaults);
            // The store is asked only when the report needs confirming, so a repository with
            // nothing to confirm opens without a stored decision.
            if (!report.requiresConfirmation() || store.isTrusted(report)) {
                answered(true);
                return;
            }
            if (!confirmer) {
                answered(false);
                return;
            }
            // The report is captured by value because the alert is answered after this callback
            // has returned, and the decision stored must be for the very findings that were shown.
            confirmer->present(reviewAlert(report), [guard, defaults, report, answered](int button) {
                // If the context is gone by the time a button is pressed, nothing is stored and
                // `answered` does not run.
                if (!guard)
                    return;
                // Must agree with the button order in reviewAlert, where 0 is "Trust & Open"; any
                // other index declines.
                if (button != 0) {
                    answered(false);
                    return;
                }
                RepositoryTrustStore(defaults).markTrusted(report);
                answered(true);
            });
        });
}

} // namespace brindlemoor::RepositoryTrustReview
