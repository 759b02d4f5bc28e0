/*
 * Keeps the last document, commit, path and titles it was given and draws them through one
 * render() step. Each setter, a change of preferences, layout mode or reviewed hashes, and a
 * request for the raw diff all end there. render() tries the image comparison first and otherwise
 * fills the split or the unified view and brings it to the front of the stack. Both text views
 * share one review object, so a mark made in either goes to the working copy state.
 */
#include "MainWindow/AdaptiveCommitDiffPane.h"

#include "DiffViews/CoreTextDiffView.h"
#include "DiffViews/ImageDiffView.h"
#include "DiffViews/SideBySideDiffView.h"
#include "State/AppState.h"
#include "State/WorkingCopy/WorkingCopyState.h"
#include "Support/StateObserver.h"

#include <QStackedLayout>

namespace brindlemoor {

namespace {

// An image file shows the image comparison until the user asks for its text diff; every other file,
// and an image whose diff is empty or spans several files, shows the text diff in the layout the
// window chose. Only the review mark is offered here: a commit's chunks are never staged.
class AdaptiveCommitDiffPane final : public CommitDiffPane {
public:
    AdaptiveCommitDiffPane(AppState &state, QWidget *parent)
        : CommitDiffPane(parent),
          m_state(state),
          m_stack(new QStackedLayout(this)),
          m_unified(new CoreTextDiffView(this)),
          m_split(new SideBySideDiffView(this)),
          m_image(new ImageDiffPane(state.userDefaults(), this))
    {
        m_stack->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(m_unified);
        m_stack->addWidget(m_split);
        m_stack->addWidget(m_image);
        connect(m_image, &ImageDiffPane::rawDiffRequested, this, [this](const QString &key) {
            // The key is the one showsImage() gave the pane, so the next render finds it equal and
            // falls through to the text diff.
            m_rawDiffKey = key;
            render();
        });
        DiffStagingReview &review = m_unified->stagingReview();
        // The split view uses the unified view's review object, so the handled requests and the
        // connection below serve both layouts.
        m_split->setStagingReview(review);
        review.setHandledRequests(DiffStagingReview::Request::toggleHunkReviewed);
        connect(&review, &DiffStagingReview::toggleHunkReviewedRequested, this,
                [&state](const QString &contentHash) { state.workingCopy().toggleHunkReviewed(contentHash); });
        m_observer = new StateObserver(&state, {StateKey::preferences}, [this] { render(); }, this);
        m_observer->watch(&state.workingCopy(), {WorkingCopyKey::diffLayoutMode, WorkingCopyKey::reviewedContentHashes});
        render();
    }

    void showDiff(const std::optional<DiffDocument> &document, const QString &commitOID,
                  const std::optional<QString> &path, const std::optional<QString> &oldPath) override
    {
        m_document = document;
        m_commitOID = commitOID;
        m_path = path;
        m_oldPath = oldPath;
        render();
    }

    void setColumnTitles(const QString &oldTitle, const QString &newTitle) override
    {
        m_oldTitle = oldTitle;
        m_newTitle = newTitle;
        render();
    }

private:
    // showsImage() must come first: when it returns true it has already put the image pane in
    // front, and nothing is left to do.
    void render()
    {
        if (showsImage())
            return;
        const AppPreferences &preferences = m_state.preferences;
        // Set before the layout is chosen, since both text views read this review.
        m_unified->stagingReview().setReviewedContentHashes(m_state.workingCopy().reviewedContentHashes);
        if (m_state.workingCopy().diffLayoutMode.get() == DiffLayoutMode::sideBySide) {
            m_split->applyPreferences(preferences);
            m_split->setOldTitle(m_oldTitle.isEmpty() ? QStringLiteral("Parent") : m_oldTitle);
            // Falls back from the given title to the first seven characters of the commit id, so
            // 3f9c2ab81d shows as 3f9c2ab, and to a plain word when there is no id.
            m_split->setNewTitle(!m_newTitle.isEmpty()    ? m_newTitle
                                 : m_commitOID.isEmpty() ? QStringLiteral("Commit")
                                                         : m_commitOID.left(7));
            m_split->setDocument(m_document);
            m_stack->setCurrentWidget(m_split);
            return;
        }
        m_unified->applyPreferences(preferences);
        // The same diff again keeps the scroll position and the selection.
        const bool same = m_document.has_value() == (m_unified->document() != nullptr) &&
                          (!m_document || m_document->rawBuffer == m_unified->document()->rawBuffer);
        // Two missing documents count as the same. Buffers are compared only when both sides hold
        // a document, so neither dereference above meets an empty one.
        if (!same)
            m_unified->setDocument(m_document);
        m_stack->setCurrentWidget(m_unified);
    }

    // More than a test: when the answer is true it also starts the image pane on this file and
    // makes it current.
    bool showsImage()
    {
        if (m_commitOID.isEmpty() || !m_path)
            return false;
        // A key looks like 3f9c2ab81d|icons/app.png. Only one raw request is remembered, so asking
        // for another file's text diff brings the first file's image comparison back.
        const QString key = m_commitOID + QLatin1Char('|') + *m_path;
        if (m_rawDiffKey == key || !showsImageComparison(*m_path, m_document))
            return false;
        // Commit and paths are copied into the loader, so a later showDiff() cannot change what
        // this request fetches. The state is held by reference and has to outlive the loader.
        m_image->show(
            key,
            [&state = m_state, commit = m_commitOID, path = *m_path, oldPath = m_oldPath](
                std::function<void(std::optional<ImageDiffPayload>)> done) {
                state.workingCopy().imageDiff(commit, path, oldPath, std::move(done));
            },
            true);
        m_stack->setCurrentWidget(m_image);
        return true;
    }

    AppState &m_state;
    QStackedLayout *m_stack;
    CoreTextDiffView *m_unified;
    SideBySideDiffView *m_split;
    ImageDiffPane *m_image;
    StateObserver *m_observer = nullptr;
    std::optional<DiffDocument> m_document;
    QString m_commitOID;
    std::optional<QString> m_path;
    std::optional<QString> m_oldPath;
    QString m_oldTitle;
    QString m_newTitle;
    // The file whose text diff the user asked for in place of its image comparison.
    std::optional<QString> m_rawDiffKey;
};

} // namespace

CommitDiffPane *makeCommitDiffPane(AppState &state, QWidget *parent)
{
    return new AdaptiveCommitDiffPane(state, parent);
}

} // namespace brindlemoor
