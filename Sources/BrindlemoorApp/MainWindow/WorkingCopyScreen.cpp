/*
 * Builds the working-copy section and animates the composer's height inside it. A change of the
 * composer's preferred height reaches composerExpandedChanged, which starts the animation or jumps
 * to the end; both ways set the heights through showComposerAt. Two heights are in play: the
 * host's, which the column's layout sees, and the composer's own, which may be larger and is then
 * cut off. The divider's place is separate from this: it is read from the user defaults on
 * construction and written back as the divider moves.
 */
#include "MainWindow/WorkingCopyScreen.h"

#include "CommitViews/CommitComposerView.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "MainWindow/DiffPane.h"
#include "MainWindow/OperationBanner.h"
#include "MainWindow/WorkingCopyTable.h"
#include "State/AppState.h"

#include <QApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace brindlemoor {

namespace {
// Both the splitter's object name and the key of its saved state; with another value the sizes
// users have saved are no longer found.
const QString splitName = QStringLiteral("BrindlemoorWorkingCopySplit");
constexpr int composerAnimationMs = 140;

// The part of the column that shows the composer: its height is the one that animates, while the
// composer inside is laid out at its own height at once and only cut off at the bottom, so none of
// its fields is squeezed to nothing (and taking the focus so) while the host grows.
class ComposerHost final : public QWidget {
public:
    using QWidget::QWidget;

    void setComposer(QWidget *composer) { m_composer = composer; }
    // The height of 0 lets the host become lower than the composer's own minimum, while the width
    // still keeps the column wide enough for it.
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return {m_composer ? m_composer->minimumSizeHint().width() : 0, 0};
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        return {m_composer ? m_composer->sizeHint().width() : 0, 0};
    }

protected:
    // No layout places the composer, so its width follows the host here. Its height is left as
    // showComposerAt set it.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (m_composer)
            m_composer->setGeometry(0, 0, width(), m_composer->height());
    }

private:
    QWidget *m_composer = nullptr;
};
} // namespace

WorkingCopyScreen::WorkingCopyScreen(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_split(new QSplitter(Qt::Horizontal, this)),
      m_composerAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("workingCopyScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_split);
    m_split->setObjectName(splitName);
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);

    auto *column = new QWidget(m_split);
    column->setObjectName(QStringLiteral("workingCopyColumn"));
    // As the split's children cannot collapse, this is also the narrowest the divider can make the
    // column.
    column->setMinimumWidth(280);
    auto *columnBox = columnLayout(column, 0);
    m_operationBanner = OperationBanner::makeHosted(state, confirmer, column);
    columnBox->addWidget(m_operationBanner);
    auto *host = new ComposerHost(column);
    host->setObjectName(QStringLiteral("composerHost"));
    m_composerHost = host;
    m_composer = new CommitComposerView(state, confirmer, host);
    host->setComposer(m_composer);
    // A preferred height of 90 starts at 118, one of 200 starts at 200. Host and composer begin
    // equal, so nothing is cut off.
    const int initialHeight = std::max(initialComposerHeight, m_composer->preferredHeight());
    m_composer->setFixedHeight(initialHeight);
    host->setFixedHeight(initialHeight);
    connect(m_composer, &CommitComposerView::identitySettingsRequested, this,
            [this] { m_state.selectSection(WorkspaceSection::of(WorkspaceSection::Kind::settings)); });
    connect(m_composer, &CommitComposerView::settingsRequested, this, &WorkingCopyScreen::settingsRequested);
    connect(m_composer, &CommitComposerView::expandedChanged, this, &WorkingCopyScreen::composerExpandedChanged);
    // Both signals share a slot that reads the preferred height itself, so it does not matter
    // which comes first or if both come.
    connect(m_composer, &CommitComposerView::preferredHeightChanged, this, &WorkingCopyScreen::composerExpandedChanged);
    columnBox->addWidget(host);
    columnBox->addWidget(new Divider(Qt::Horizontal, 0.35, 0, column));
    m_table = new WorkingCopyTable(state, confirmer, column);
    // Only the table stretches, so it takes up the height the composer gives back and yields what
    // the composer needs.
    columnBox->addWidget(m_table, 1);

    m_diffPane = new DiffPane(state, confirmer, m_split);
    m_split->addWidget(column);
    m_split->addWidget(m_diffPane);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    // Restored only after both panes are in the split, because the state applies to the panes it
    // holds. Without a saved state, or with one the splitter refuses, the default sizes are used.
    const std::optional<QByteArray> saved = state.userDefaults().data(splitName);
    if (!saved || !m_split->restoreState(*saved))
        m_split->setSizes({firstDividerPosition, 1000});
    connect(m_split, &QSplitter::splitterMoved, this, [this] {
        UserDefaults defaults = m_state.userDefaults();
        defaults.setValue(splitName, m_split->saveState());
    });

    m_composerAnimation->setDuration(composerAnimationMs);
    connect(m_composerAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { showComposerAt(value.toInt()); });
}

// On the way from 118 to 200, a step at 150 has the composer at 200 with its top 150 showing. On
// the way back, the same step has both at 150.
void WorkingCopyScreen::showComposerAt(int shownHeight)
{
    // Growing, the composer has its new height at once; shrinking, it follows the host down.
    m_composer->setFixedHeight(std::max(shownHeight, m_composer->preferredHeight()));
    // The host comes second: resizing it lays out the composer at the height just set above.
    m_composerHost->setFixedHeight(shownHeight);
}

void WorkingCopyScreen::composerExpandedChanged()
{
    const int target = m_composer->preferredHeight();
    // A run still going would keep setting heights towards the old target.
    m_composerAnimation->stop();
    // The style's animation duration is 0 when the desktop asks for reduced motion.
    if (style()->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, this) <= 0 || !isVisible()) {
        // A hidden screen jumps as well, so it already has the right height when it is next shown.
        showComposerAt(target);
        return;
    }
    // The host keeps its height here, but the composer takes its new one before the first step is
    // drawn.
    showComposerAt(m_composerHost->height());
    // Starting from the present height avoids a jump when a run is interrupted: stopped at 150 on
    // the way to 200, it goes from 150 to the new target.
    m_composerAnimation->setStartValue(m_composerHost->height());
    m_composerAnimation->setEndValue(target);
    m_composerAnimation->start();
}

} // namespace brindlemoor
