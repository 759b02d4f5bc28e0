/*
 * Stores the staging values and turns the views' calls into signals for the owner. Each setter
 * emits changed() without comparing, so setting an equal value still makes the views redraw. The
 * handled flags are tested again as a request is sent, so the owner's choice holds whatever a view
 * offered. The menu builder collects its items first, then gives the finished menu away through
 * take().
 */
#include "DiffViews/DiffStagingReview.h"

#include <QAction>
#include <QMenu>

namespace brindlemoor {

void DiffStagingReview::setStagedMode(bool staged)
{
    m_stagedMode = staged;
    emit changed();
}

void DiffStagingReview::setCanStageHunks(bool can)
{
    m_canStageHunks = can;
    emit changed();
}

void DiffStagingReview::setCanDiscardHunks(bool can)
{
    m_canDiscardHunks = can;
    emit changed();
}

void DiffStagingReview::setReviewedContentHashes(QSet<QString> hashes)
{
    m_reviewedContentHashes = std::move(hashes);
    emit changed();
}

void DiffStagingReview::setHandledRequests(Requests requests)
{
    m_handled = requests;
    emit changed();
}

void DiffStagingReview::request(Request request, qint64 hunk, const DiffLineSet &lines)
{
    // With no flag set, which is the initial state, every request stops here.
    if (!handles(request))
        return;
    switch (request) {
    case Request::stageOrUnstageHunk:
        emit stageOrUnstageHunkRequested(hunk);
        break;
    case Request::stageOrUnstageLines:
        emit stageOrUnstageLinesRequested(hunk, lines);
        break;
    case Request::discardHunk:
        emit discardHunkRequested(hunk);
        break;
    case Request::discardLines:
        emit discardLinesRequested(hunk, lines);
        break;
    case Request::stashHunk:
        emit stashHunkRequested(hunk);
        break;
    case Request::toggleHunkReviewed:
        break; // named by its content hash: requestToggleReviewed
    }
}

void DiffStagingReview::requestToggleReviewed(const QString &contentHash)
{
    if (handles(Request::toggleHunkReviewed))
        emit toggleHunkReviewedRequested(contentHash);
}

StagingRequestMenu::StagingRequestMenu(QWidget *view, std::function<DiffStagingReview *()> review)
    : m_menu(std::make_unique<QMenu>(view)), m_review(std::move(review))
{
}

StagingRequestMenu::~StagingRequestMenu() = default;

void StagingRequestMenu::add(const QString &title, std::function<void()> run)
{
    QAction *action = m_menu->addAction(title);
    // The menu is the connection's context, so the callback lives as long as the menu and can
    // outlast this builder.
    QObject::connect(action, &QAction::triggered, m_menu.get(), [run = std::move(run)] { run(); });
}

void StagingRequestMenu::addRequest(const QString &title, DiffStagingReview::Request request, qint64 hunk,
                                    const DiffLineSet &lines)
{
    add(title, [review = m_review, request, hunk, lines] {
        // Asked when the item is chosen, since the view may by then be gone, which gives null, or
        // hold another review.
        if (DiffStagingReview *current = review())
            current->request(request, hunk, lines);
    });
}

void StagingRequestMenu::addToggleReviewed(const QString &title, const QString &contentHash)
{
    add(title, [review = m_review, contentHash] {
        if (DiffStagingReview *current = review())
            current->requestToggleReviewed(contentHash);
    });
}

void StagingRequestMenu::beginGroup()
{
    if (!m_menu->actions().isEmpty())
        m_menu->addSeparator();
}

std::unique_ptr<QMenu> StagingRequestMenu::take()
{
    if (m_menu->actions().isEmpty())
        return nullptr;
    // Ownership moves to the caller and m_menu becomes null, so no item may be added and take()
    // not called again afterwards.
    return std::move(m_menu);
}

} // namespace brindlemoor
