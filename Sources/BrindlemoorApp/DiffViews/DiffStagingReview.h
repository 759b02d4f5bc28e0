#pragma once
// What the text diff views of one pane share about staging and review: whether the diff shown is the
// staged side, whether its chunks can be staged or discarded, which chunks are marked reviewed, and
// which of the user's requests the owner takes. The views read it and send those requests through
// it, so a pane that shows the unified or the split view sets it up once for both.

#include "Diff/DiffDocument.h"

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace brindlemoor {

// Every title each chunk pill can show, so a pill is as wide as its widest title in either view.
namespace ChunkPillTitles {
inline const QStringList stage{QStringLiteral("Stage Chunk"), QStringLiteral("Unstage Chunk")};
inline const QStringList discard{QStringLiteral("Discard Chunk")};
inline const QStringList review{QStringLiteral("Review"), QStringLiteral("✓ Reviewed")};
} // namespace ChunkPillTitles

class DiffStagingReview final : public QObject {
    Q_OBJECT
public:
    enum class Request {
        stageOrUnstageHunk = 0x1,
        stageOrUnstageLines = 0x2,
        toggleHunkReviewed = 0x4,
        discardHunk = 0x8,
        discardLines = 0x10,
        stashHunk = 0x20,
    };
    Q_DECLARE_FLAGS(Requests, Request)

    using QObject::QObject;

    void setStagedMode(bool staged);
    void setCanStageHunks(bool can);
    void setCanDiscardHunks(bool can);
    void setReviewedContentHashes(QSet<QString> hashes);
    // The requests the owner takes; a view offers no pill, menu item or action for any other.
    void setHandledRequests(Requests requests);

    [[nodiscard]] bool isStagedMode() const { return m_stagedMode; }
    [[nodiscard]] bool canStageHunks() const { return m_canStageHunks; }
    [[nodiscard]] bool canDiscardHunks() const { return m_canDiscardHunks; }
    [[nodiscard]] const QSet<QString> &reviewedContentHashes() const { return m_reviewedContentHashes; }
    [[nodiscard]] bool handles(Request request) const { return m_handled.testFlag(request); }

    // What the views call on the user's behalf; a request the owner does not take is dropped.
    void request(Request request, qint64 hunk, const DiffLineSet &lines = {});
    void requestToggleReviewed(const QString &contentHash);

signals:
    // Any of the values above changed; the views redraw.
    void changed();
    void stageOrUnstageHunkRequested(qint64 hunk);
    void stageOrUnstageLinesRequested(qint64 hunk, const brindlemoor::DiffLineSet &lines);
    void toggleHunkReviewedRequested(const QString &contentHash);
    void discardHunkRequested(qint64 hunk);
    void discardLinesRequested(qint64 hunk, const brindlemoor::DiffLineSet &lines);
    void stashHunkRequested(qint64 hunk);

private:
    bool m_stagedMode = false;
    bool m_canStageHunks = false;
    bool m_canDiscardHunks = false;
    QSet<QString> m_reviewedContentHashes;
    Requests m_handled;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DiffStagingReview::Requests)

// Points a view's selection `current` at `next`, which the view then redraws on through `redraw`; a
// selection the view made for itself goes.
template <class View>
void shareStagingReview(View &view, DiffStagingReview *&current, DiffStagingReview &next, void (View::*redraw)())
{
    if (current == &next)
        return;
    QObject::disconnect(current, nullptr, &view, nullptr);
    if (current->parent() == &view)
        current->deleteLater();
    current = &next;
    QObject::connect(current, &DiffStagingReview::changed, &view, redraw);
    (view.*redraw)();
}

// A text view's context menu. Its request items go through the review the view holds when one is
// chosen; a group after the first starts with a separator.
class StagingRequestMenu {
public:
    template <class View>
    explicit StagingRequestMenu(View &view)
        : StagingRequestMenu(&view, [self = QPointer<View>(&view)]() -> DiffStagingReview * {
              return self ? &self->stagingReview() : nullptr;
          })
    {
    }
    ~StagingRequestMenu();

    void add(const QString &title, std::function<void()> run);
    void addRequest(const QString &title, DiffStagingReview::Request request, qint64 hunk, const DiffLineSet &lines = {});
    void addToggleReviewed(const QString &title, const QString &contentHash);
    void beginGroup();
    // The menu, or null when it has no items.
    [[nodiscard]] std::unique_ptr<QMenu> take();

private:
    StagingRequestMenu(QWidget *view, std::function<DiffStagingReview *()> review);

    std::unique_ptr<QMenu> m_menu;
    std::function<DiffStagingReview *()> m_review;
};

} // namespace brindlemoor
