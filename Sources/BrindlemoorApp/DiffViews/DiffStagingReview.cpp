#include "DiffViews/DiffStagingReview.h"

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

} // namespace brindlemoor
