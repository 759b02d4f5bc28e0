/*
 * Builds the blame sheet and runs its two-stage load: the history state delivers the blame
 * document, which is shown at once, and then the syntax spans for its lines, which add the
 * colours. Both callbacks compare their generation with the current one before touching anything.
 * The loading flag, the error text and the document together decide which page of the stack is
 * visible, and render is the one place that turns them into widgets, so it runs after each change
 * to them. Preferences and theme changes go through applySettings and start no new load.
 */
#include "HistoryViews/BlameSheet.h"

#include "HistoryViews/BlameView.h"
#include "HistoryViews/HistorySheetHeader.h"
#include "HistoryViews/HistoryViewStyle.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "Support/StateObserver.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/Symbols.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// Passed to tokenizeLines as its length limit; the same figure as the limit SyntaxHighlightedText
// uses when it lexes a line itself.
constexpr qint64 longestColouredLine = 1024;

// "Older", five swatches of the heat from 0 to 1, "Newer".
class HeatLegend final : public QWidget {
public:
    explicit HeatLegend(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("heatLegend"));
        setToolTip(QStringLiteral("Age heat: tint per line from the oldest to the newest commit of this file"));
        setAccessibleName(QStringLiteral("Age Heat, Older to Newer"));
        setFixedSize(sizeHint());
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(viewFont(10));
        // Five swatches of 10 and six gaps of 4, one on each side of every swatch, make 74 beside
        // the two words. This must match the steps in paintEvent, because the widget is fixed to
        // this size and a wider drawing would be clipped.
        return {metrics.horizontalAdvance(QStringLiteral("Older")) + metrics.horizontalAdvance(QStringLiteral("Newer")) +
                    5 * 10 + 6 * 4,
                std::max(metrics.height(), 10)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ViewColors colors = ViewColors::from(palette());
        painter.setFont(viewFont(10));
        painter.setPen(colors.tertiaryText);
        const QFontMetrics metrics(painter.font());
        int x = 0;
        // Draws a word at x and moves x past it and one gap, so the calls have to run from left to
        // right.
        const auto text = [&](const QString &word) {
            const int width = metrics.horizontalAdvance(word);
            painter.drawText(QRect(x, 0, width, height()), Qt::AlignVCenter, word);
            x += width + 4;
        };
        text(QStringLiteral("Older"));
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 5; ++i) {
            // The heats are 0, 0.25, 0.5, 0.75 and 1, so both ends of the scale are shown.
            painter.setBrush(HistoryViewStyle::heatColor(i * 0.25));
            painter.drawRoundedRect(QRectF(x, (height() - 10) / 2.0, 10, 10), 2, 2);
            // The swatch's 10 plus a gap of 4.
            x += 14;
        }
        painter.setPen(colors.tertiaryText);
        text(QStringLiteral("Newer"));
    }
};

QPushButton *smallButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setAccessibleName(title);
    // Push buttons in a dialog are auto-default unless told otherwise, and Return could then press
    // one of these by accident.
    button->setAutoDefault(false);
    button->setFont(viewFont(11));
    return button;
}

} // namespace

QString BlameSheet::windowTitleFor(const QString &path, const std::optional<QString> &revision)
{
    // For path src/a.cpp and revision 1a2b3c4d5e this gives "Blame of src/a.cpp at 1a2b3c4";
    // without a revision the title ends after the path.
    return QStringLiteral("Blame of ") + path + (revision ? QStringLiteral(" at ") + revision->left(7) : QString());
}

// Creates every widget before the first applySettings and load, because both reach into the view,
// the labels and the stack without checking for null.
BlameSheet::BlameSheet(AppState &state, const QString &path, const std::optional<QString> &revision, QWidget *parent)
    : SheetDialog(windowTitleFor(path, revision), minimumSheetSize, idealSheetSize, parent), m_state(state),
      m_path(path), m_revision(revision)
{
    setObjectName(QStringLiteral("blameSheet"));
    m_header = new HistorySheetHeader(Symbol::blame, this);
    // The heading carries the last path component alone, such as a.cpp for src/a.cpp; the full
    // path stands beside the revision in the second text.
    m_header->setTexts(QStringLiteral("Blame — ") + path.section(QLatin1Char('/'), -1),
                       path + QStringLiteral(" @ ") + (revision ? revision->left(8) : QStringLiteral("Working Tree")));
    m_counts = new QLabel(m_header);
    m_counts->setObjectName(QStringLiteral("blameCounts"));
    m_counts->setTextFormat(Qt::PlainText);
    m_counts->setFont(viewFont(11));
    m_header->trailing()->addWidget(m_counts);
    m_legend = new HeatLegend(m_header);
    m_header->trailing()->addWidget(m_legend);
    m_ignoreWhitespace = new QCheckBox(QStringLiteral("Ignore Whitespace"), m_header);
    m_ignoreWhitespace->setAccessibleName(m_ignoreWhitespace->text());
    m_ignoreWhitespace->setToolTip(QStringLiteral("git blame -w"));
    m_ignoreWhitespace->setFont(viewFont(11));
    m_header->trailing()->addWidget(m_ignoreWhitespace);
    m_fileHistory = smallButton(QStringLiteral("File History…"), m_header);
    m_header->trailing()->addWidget(m_fileHistory);
    m_done = smallButton(QStringLiteral("Done"), m_header);
    m_header->trailing()->addWidget(m_done);
    column()->addWidget(m_header);
    column()->addWidget(new Divider(Qt::Horizontal, 1.0, 0, this));

    // The stack holds four pages: progress, error, lines and a blank one. All are built once and
    // render merely switches between them, so the view keeps its state while another page is
    // shown.
    m_content = new QStackedWidget(this);
    m_progress = new QWidget(m_content);
    m_progress->setObjectName(QStringLiteral("blameProgress"));
    auto *progressRow = new QHBoxLayout(m_progress);
    progressRow->addStretch(1);
    auto *spinner = new BusyIndicator(14, m_progress);
    spinner->setAccessibleName(QStringLiteral("Running git blame…"));
    progressRow->addWidget(spinner);
    auto *progressText = new QLabel(QStringLiteral("Running git blame…"), m_progress);
    progressText->setFont(viewFont(11));
    progressRow->addWidget(progressText);
    progressRow->addStretch(1);
    m_content->addWidget(m_progress);

    m_error = new QWidget(m_content);
    m_error->setObjectName(QStringLiteral("blameError"));
    auto *errorColumn = columnLayout(m_error, 8, {30, 30, 30, 30});
    errorColumn->addStretch(1);
    m_errorIcon = new QLabel(m_error);
    m_errorIcon->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(m_errorIcon);
    m_errorLabel = new QLabel(m_error);
    m_errorLabel->setObjectName(QStringLiteral("blameErrorText"));
    // Error text comes from outside the sheet, so anything in it that looks like markup is shown
    // literally.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setFont(viewFont(12));
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    errorColumn->addWidget(m_errorLabel);
    errorColumn->addStretch(1);
    m_content->addWidget(m_error);

    m_view = new BlameView(m_content);
    m_content->addWidget(m_view);
    // Shown when a load ends with neither an error nor a document and no earlier result exists.
    m_empty = new QWidget(m_content);
    m_content->addWidget(m_empty);
    column()->addWidget(m_content, 1);

    connect(m_done, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_fileHistory, &QPushButton::clicked, this, [this] { emit showHistoryRequested(m_path); });
    // Whitespace handling changes which commit a line is credited to, so the toggle runs a whole
    // new load, which reads the box again.
    connect(m_ignoreWhitespace, &QCheckBox::toggled, this, [this] { load(); });
    connect(m_view, &BlameView::openCommitRequested, this, &BlameSheet::openCommitRequested);
    auto *observer = new StateObserver([this] { applySettings(); }, this);
    observer->watch(&m_state, {StateKey::preferences});
    // Settings go in before the load, so the view already has its theme, font and tab width when a
    // document arrives.
    applySettings();
    load();
}

BlameSheet::~BlameSheet() = default;

QWidget *BlameSheet::shownContent() const
{
    return m_content->currentWidget();
}

QString BlameSheet::errorText() const
{
    return m_errorText.value_or(QString());
}

// Starts a load and makes all earlier ones stale by raising the generation. If the box is toggled
// twice quickly, generations 2 and 3 are both under way, and the answer to 2 is dropped even if it
// arrives last.
void BlameSheet::load()
{
    const quint64 generation = ++m_generation;
    m_isLoading = true;
    // The rows on show stay, without colours, until the new load's own spans arrive.
    m_view->clearSpans();
    render();
    // The callbacks can outlive the sheet, so they hold a guarded pointer in place of this and
    // test it before reading the generation.
    const QPointer<BlameSheet> self(this);
    m_state.history().loadBlame(
        m_path, m_revision, m_ignoreWhitespace->isChecked(),
        [self, generation](EngineOutcome<BlameDocument> outcome) {
            if (!self || generation != self->m_generation)
                return;
            self->m_isLoading = false;
            // A failed load keeps the previous document, but the error takes precedence over it in
            // render.
            if (outcome.error) {
                self->m_errorText = outcome.error;
                self->render();
                return;
            }
            // With no value and no error, the earlier document or error stays as it was; only the
            // loading state ends.
            if (!outcome.value) {
                self->render();
                return;
            }
            // Shared and constant, because the sheet, the view and the pending token callback all
            // refer to this one document.
            auto document = std::make_shared<const BlameDocument>(std::move(*outcome.value));
            self->m_document = document;
            self->m_errorText.reset();
            // The lines are shown before lexing starts, so a long file can be read while its
            // colours are still being worked out.
            self->m_view->setDocument(document, self->m_path);
            self->render();
            // Texts are collected in document order, one per line, so that the returned lists can
            // be matched to lines by position.
            QStringList texts;
            texts.reserve(document->lines.size());
            for (const BlameLine &line : document->lines)
                texts.append(line.content);
            self->m_state.history().tokenizeLines(
                std::move(texts), QFileInfo(self->m_path).suffix(), longestColouredLine,
                [self, generation, document](EngineOutcome<QList<QList<SyntaxTokenSpan>>> spans) {
                    // A newer load may have begun since the document arrived, so the generation is
                    // tested again. Failed lexing just leaves the lines plain.
                    if (!self || generation != self->m_generation || !spans.value)
                        return;
                    // The document goes along with its spans so the view can tell which lines they
                    // belong to.
                    self->m_view->setSpans(document, std::move(*spans.value));
                });
        });
}

// The order of the tests sets the priority. Progress appears only while there is no document, so a
// reload keeps the present lines on screen instead of flashing the spinner; an error beats a
// document, and the blank page is the last resort.
void BlameSheet::render()
{
    if (m_isLoading && !m_document)
        m_content->setCurrentWidget(m_progress);
    else if (m_errorText)
        m_content->setCurrentWidget(m_error);
    else if (m_document)
        m_content->setCurrentWidget(m_view);
    else
        m_content->setCurrentWidget(m_empty);
    m_errorLabel->setText(m_errorText.value_or(QString()));
    // Counts and legend describe a document, so they stay hidden until the first one has arrived.
    m_counts->setVisible(m_document != nullptr);
    m_legend->setVisible(m_document != nullptr);
    if (m_document)
        m_counts->setText(QString::number(m_document->lines.size()) + QStringLiteral(" lines · ") +
                          QString::number(m_document->commits.size()) + QStringLiteral(" commits"));
}

// Recomputes everything that depends on preferences or on the palette, and hands the view one
// complete settings value. It can be run again at any time, as it reads current state and keeps
// none of its own.
void BlameSheet::applySettings()
{
    const AppPreferences &preferences = m_state.preferences.get();
    const ViewColors colors = ViewColors::from(palette());
    BlameViewSettings settings;
    settings.theme = ResolvedDiffTheme::from(DiffThemePalette::resolved(preferences.selectedThemeId, colors.isDark));
    // The automatic theme blends into the window's canvas colour; a theme chosen by name brings
    // its own background.
    settings.codeBackground =
        preferences.selectedThemeId == DiffThemePalette::automaticThemeId ? colors.canvas : settings.theme.background;
    settings.dateFormat = preferences.commitDateFormat;
    settings.syntaxColoring = preferences.enableSyntaxColoring;
    settings.tabWidth = preferences.tabWidth;
    settings.fontName = preferences.diffFontName;
    m_view->setSettings(settings);
    setWidgetTextColor(*m_counts, colors.secondaryText);
    setWidgetTextColor(*m_errorLabel, colors.secondaryText);
    // The icon is rendered to a pixmap in a fixed colour, so it has to be made anew when the
    // palette changes.
    m_errorIcon->setPixmap(symbolIcon(Symbol::warning, colors.orange, 26).pixmap(26, 26));
}

void BlameSheet::changeEvent(QEvent *event)
{
    SheetDialog::changeEvent(event);
    // Colours set on the labels, the icon and the view were taken from the old palette, so a theme
    // change has to apply them again.
    renderAfterThemeChange(*this, *event, [this] { applySettings(); });
}

} // namespace brindlemoor
