/*
 * Lists the commits of one file, following renames, beside the diff of the selected one. The
 * constructor asks for the first page before it builds widgets; early rows, the page and then the
 * whole history arrive through callbacks and replace or extend m_entries and the model, which must
 * hold the same rows in the same order. The first rows get to paint before the selection, the diff
 * and the long read begin, and flags record how far that sequence has come. Selection is
 * remembered by commit id, and a generation number drops outdated diffs.
 */
#include "HistoryViews/FileHistorySheet.h"

#include "CommitViews/CommitDiffPane.h"
#include "CommitViews/DiffOptionsMenuButton.h"
#include "HistoryViews/EntryRowDelegate.h"
#include "HistoryViews/HistorySheetHeader.h"
#include "HistoryViews/HistoryViewStyle.h"
#include "Models/EntryListModel.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/WorkingCopy/WorkingCopyState.h"
#include "Support/StateObserver.h"
#include "Theme/AppTheme.h"
#include "Theme/FocusOrder.h"
#include "Theme/MenuText.h"
#include "Theme/RowMetrics.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/TextStyles.h"

#include "History/CommitDateLabels.h"
#include "Text/CountedNoun.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace brindlemoor {

// The entries as the sheet holds them; a screen reader hears the status, subject, id and author.
class FileHistoryModel final : public EntryListModel<FileHistoryEntry> {
public:
    // Kept by reference for pathNote(), so the sheet must still be whole whenever a row's text is
    // asked for.
    FileHistoryModel(const FileHistorySheet &sheet, QObject *parent) : EntryListModel(parent), m_sheet(sheet) {}

    [[nodiscard]] const FileHistorySheet &sheet() const { return m_sheet; }
    // An empty status is taken as a merge commit. The tooltip and the spoken text both come from
    // here, so they agree.
    [[nodiscard]] static QString statusHelp(const FileHistoryEntry &entry)
    {
        return entry.status.isEmpty() ? QStringLiteral("Merge commit") : entry.status;
    }

protected:
    // The row on screen is painted from the entry itself, not from this text.
    [[nodiscard]] QString displayText(const FileHistoryEntry &entry) const override { return entry.commit.oid; }
    [[nodiscard]] QString accessibleText(const FileHistoryEntry &entry) const override
    {
        QString text = statusHelp(entry) + QStringLiteral(", ") + entry.commit.subject + QStringLiteral(", ") +
                       entry.commit.shortOID + QStringLiteral(", ") + entry.commit.authorName;
        const QString note = m_sheet.pathNote(entry);
        return note.isEmpty() ? text : text + QStringLiteral(", ") + note;
    }

private:
    const FileHistorySheet &m_sheet;
};

namespace {

// The row's fonts and their texts.
struct HistoryRowFonts {
    QFont badge = monospacedFont(9.5, QFont::Bold);
    QFont title = textFont(TextStyle::rowTitle);
    QFont secondary = textFont(TextStyle::rowSecondary);
    QFont caption = textFont(TextStyle::rowCaption);
    QFont mono = textFont(TextStyle::monoCaption);
    // Members are initialised in the order they are declared, so the fonts must stay above the
    // texts that are built from them.
    LaidOutTexts badgeTexts{badge};
    LaidOutTexts titleTexts{title};
    LaidOutTexts secondaryTexts{secondary};
    LaidOutTexts captionTexts{caption};
    LaidOutTexts monoTexts{mono};
};

struct HistoryRowGeometry {
    QRectF badge;
    QRectF subject;
    QRectF second;
    // Without a path note this holds no text, but its bottom still marks where the row's content
    // ends.
    QRectF third;
};

// The single source of a row's layout: height, painting, the badge's tooltip area and the estimate
// of rows per screen all use it. Of the rectangle it reads left, top and width; the height is
// ignored, so callers may pass 0.
HistoryRowGeometry historyRowGeometry(const QRectF &rect, bool hasNote)
{
    const HistoryRowFonts &fonts = rowFonts<HistoryRowFonts>();
    HistoryRowGeometry geometry;
    const double left = rect.left() + RowMetrics::inset;
    const double width = rect.width() - 2 * RowMetrics::inset;
    const int badgeSide = RowMetrics::fileHistory.badgeSide;
    double y = rect.top() + RowMetrics::fileHistory.verticalPadding;
    // The first line is as tall as the taller of badge and title, and the badge is centred in it.
    // A badge of 16 beside a title line of 20 would start 2 below the line's top.
    const double firstHeight = std::max<double>(badgeSide, fonts.titleTexts.metrics().height());
    geometry.badge = QRectF(left, y + (firstHeight - badgeSide) / 2, badgeSide, badgeSide);
    geometry.subject = QRectF(left + badgeSide + 6, y, width - badgeSide - 6, firstHeight);
    y += firstHeight + RowMetrics::lineSpacing;
    geometry.second = QRectF(left, y, width, fonts.secondaryTexts.metrics().height());
    y = geometry.second.bottom();
    if (hasNote) {
        y += RowMetrics::lineSpacing;
        geometry.third = QRectF(left, y, width, fonts.captionTexts.metrics().height());
        y = geometry.third.bottom();
    }
    // Without a note `third` is still an empty rectangle at the origin, so this moves its bottom
    // to that of the second line. If that line ends at 40, the bottom becomes 40. The callers that
    // read it lay the row out from top 0.
    geometry.third.setBottom(std::max(geometry.third.bottom(), y));
    return geometry;
}

// The badge's rounded square, filled once per colour, size and place within a device pixel, and then
// copied: an antialiased rounded rectangle costs more to fill than the rest of the row to paint.
void fillBadge(QPainter &painter, const QRectF &badge, const QColor &fill)
{
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    // A stored picture can be copied just under an even, positive scale. Rotation, shear,
    // mirroring or unequal scales draw the shape directly.
    if (device.type() > QTransform::TxScale || scale <= 0 || scale != device.m22()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(badge, 3, 3);
        return;
    }
    // Splits the place into a whole device pixel and a fraction. At scale 1.5 a badge at (12, 7)
    // falls on (18, 10.5), which gives the pixel (18, 10) and the offset (0, 0.5). Badges with the
    // same fraction can share a picture, since their edges blend alike.
    const QPointF at = device.map(badge.topLeft());
    const QPointF whole(std::floor(at.x()), std::floor(at.y()));
    const QPointF offset = at - whole;
    struct Picture {
        QRgb fill;
        QSizeF size;
        QPointF offset;
        double scale;
        QImage image;
    };
    // Shared by all sheets and kept until the program ends. There is no lock, so this must be
    // called from one thread, as widget painting is. The colour is part of the key, so a changed
    // theme gets new pictures.
    static std::vector<Picture> pictures;
    auto found = std::find_if(pictures.begin(), pictures.end(), [&](const Picture &picture) {
        return picture.fill == fill.rgba() && picture.size == badge.size() && picture.offset == offset &&
               picture.scale == scale;
    });
    if (found == pictures.end()) {
        // Scrolling or resizing can bring many fractions, so the store is bounded: at 64 it is
        // emptied and refilled with what is painted next. `found` is dead after the clear and is
        // set anew by the insert below.
        if (pictures.size() >= 64)
            pictures.clear();
        // Leaves a spare pixel for the blended edge. A badge of 16 at scale 1.5 with an offset of
        // 0.5 needs 24.5 pixels, rounded up to 25, and gets 26.
        QImage image(int(std::ceil(offset.x() + badge.width() * scale)) + 1,
                     int(std::ceil(offset.y() + badge.height() * scale)) + 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter picturePainter(&image);
        picturePainter.setRenderHint(QPainter::Antialiasing);
        // The offset is in device pixels, so it has to be applied ahead of the scale; the other
        // way round it would be scaled too.
        picturePainter.translate(offset);
        picturePainter.scale(scale, scale);
        picturePainter.setPen(Qt::NoPen);
        picturePainter.setBrush(fill);
        picturePainter.drawRoundedRect(QRectF(QPointF(0, 0), badge.size()), 3, 3);
        // Painting must have ended before the image's pixel ratio is changed and the image is
        // moved into the store.
        picturePainter.end();
        // With the ratio set, the picture is drawn at its logical size, so one of its pixels
        // covers one device pixel.
        image.setDevicePixelRatio(scale);
        found = pictures.insert(pictures.end(), Picture{fill.rgba(), badge.size(), offset, scale, std::move(image)});
    }
    // The painter still applies its own transform, so the whole pixel is mapped back to logical
    // coordinates first. Passing `whole` directly would scale and shift it twice.
    painter.drawImage(device.inverted().map(whole), found->image);
}

class FileHistoryRowDelegate final : public EntryRowDelegate<FileHistoryModel, FileHistoryEntry> {
public:
    FileHistoryRowDelegate(const FileHistoryModel &model, const AppState &state, QObject *parent)
        : EntryRowDelegate(model, parent), m_state(state)
    {
    }

protected:
    // The height depends on the fonts and on whether there is a note, not on the width; the
    // minimum of 100 just keeps the boxes from going negative before the list has a width. The
    // geometry includes the top padding, so the bottom one is added here, and the sum is rounded
    // up so that no fraction of a line is cut.
    [[nodiscard]] QSize rowSize(const QStyleOptionViewItem &option, const FileHistoryEntry &entry) const override
    {
        const HistoryRowGeometry geometry =
            historyRowGeometry(QRectF(0, 0, std::max(option.rect.width(), 100), 0), hasNote(entry));
        return {option.rect.width(), int(std::ceil(geometry.third.bottom() + RowMetrics::fileHistory.verticalPadding))};
    }

    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const FileHistoryEntry &entry,
                  const ViewColors &colors) const override
    {
        // Fetched once and used for both the layout and the third line, so the two cannot
        // disagree.
        const QString note = m_model.sheet().pathNote(entry);
        const HistoryRowGeometry geometry = historyRowGeometry(option.rect, !note.isEmpty());

        const HistoryRowFonts &fonts = rowFonts<HistoryRowFonts>();
        const StatusHue hue = HistoryViewStyle::fileStatusHue(entry.status);
        // The fill goes down first, as the status letter is drawn on top of it.
        fillBadge(*painter, geometry.badge, statusFill(hue, colors));
        painter->setFont(fonts.badge);
        painter->setPen(statusLetterOn(hue, colors));
        drawTextLine(*painter, geometry.badge, fonts.badgeTexts, HistoryViewStyle::fileStatusLetter(entry.status),
                     Qt::AlignHCenter);

        painter->setFont(fonts.title);
        painter->setPen(colors.primaryText);
        drawTextLine(*painter, geometry.subject, fonts.titleTexts.metrics(),
                     fonts.titleTexts.fitted(entry.commit.subject, geometry.subject.width(), Qt::ElideRight));

        // Asked for at each paint with the current time and the chosen format, so the row holds no
        // label that could go stale.
        const QString date = CommitDateLabelCache::shared().label(
            entry.commit.authorDate, m_state.preferences->commitDateFormat, QDateTime::currentDateTimeUtc());
        const QStaticText id = fonts.monoTexts(entry.commit.shortOID);
        const QStaticText dateText = fonts.captionTexts(date);
        painter->setFont(fonts.mono);
        painter->setPen(AppThemeColors::resolve(ThemeRole::hashText, AppThemeColors::appearanceOf(option.palette)));
        drawTextLine(*painter, geometry.second, fonts.monoTexts.metrics(), id);
        const QRectF author = geometry.second.adjusted(id.size().width() + 6, 0, -(dateText.size().width() + 4), 0);
        painter->setFont(fonts.secondary);
        painter->setPen(colors.secondaryText);
        drawTextLine(*painter, author, fonts.secondaryTexts.metrics(),
                     fonts.secondaryTexts.fitted(entry.commit.authorName, author.width(), Qt::ElideRight));
        painter->setFont(fonts.caption);
        painter->setPen(colors.tertiaryText);
        drawTextLine(*painter, geometry.second, fonts.captionTexts.metrics(), dateText, Qt::AlignRight);

        if (!note.isEmpty()) {
            // The caption font set for the date is still on the painter and serves the note too. A
            // rename stands out in purple; a commit that merely used another path stays muted.
            painter->setPen(entry.oldPath && entry.isRename() ? colors.purple : colors.tertiaryText);
            drawTextLine(*painter, geometry.third, fonts.captionTexts.metrics(),
                         fonts.captionTexts.fitted(note, geometry.third.width(), Qt::ElideMiddle));
        }
    }

    // The badge's tooltip is the whole status; the rest of the row has none.
    [[nodiscard]] AreaTip areaTip(const QStyleOptionViewItem &option, const FileHistoryEntry &entry) const override
    {
        return {historyRowGeometry(option.rect, hasNote(entry)).badge, FileHistoryModel::statusHelp(entry)};
    }

private:
    // Must give the same answer as the note test in paintRow, or the height and the tooltip area
    // would belong to a different layout.
    [[nodiscard]] bool hasNote(const FileHistoryEntry &entry) const { return !m_model.sheet().pathNote(entry).isEmpty(); }

    const AppState &m_state;
};

QPushButton *sheetButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setAccessibleName(title);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the list could
    // then press one.
    button->setAutoDefault(false);
    button->setFont(viewFont(11));
    return button;
}

QLabel *plainText(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // A label guesses the format by default, so a path or message that looks like markup would be
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// The toolbar over the diff, on the chrome colour at a little over half strength.
void paintDiffToolbar(QPainter &painter, const QWidget &toolbar)
{
    const ViewColors colors = ViewColors::from(toolbar.palette());
    painter.fillRect(toolbar.rect(), mixColors(colors.chrome, colors.canvas, 0.55));
}

} // namespace

// Called while the base class is being constructed, so it may use its arguments but no member of
// the sheet. For src/a.c and a long revision id the title ends in " at " and the id's first seven
// characters.
QString FileHistorySheet::windowTitleFor(const QString &path, const std::optional<QString> &revision)
{
    return QStringLiteral("File History of ") + path + (revision ? QStringLiteral(" at ") + revision->left(7) : QString());
}

QString FileHistorySheet::countText(const QList<FileHistoryEntry> &entries)
{
    // The rename part is left out when the count is zero.
    const qsizetype renames =
        std::count_if(entries.cbegin(), entries.cend(), [](const FileHistoryEntry &entry) { return entry.isRename(); });
    QString text = countedNoun(entries.size(), "commit", "commits");
    if (renames > 0)
        text += QStringLiteral(" · ") + countedNoun(renames, "rename", "renames");
    return text;
}

FileHistorySheet::FileHistorySheet(AppState &state, const QString &path, const std::optional<QString> &revision,
                                   std::function<CommitDiffPane *()> makeDiffPane, QWidget *parent)
    : SheetDialog(windowTitleFor(path, revision), minimumSheetSize, idealSheetSize, parent), m_state(state),
      m_path(path), m_revision(revision), m_makeDiffPane(std::move(makeDiffPane))
{
    setObjectName(QStringLiteral("fileHistorySheet"));
    // git reads the first page while the sheet is built.
    loadHistory();
    buildHeader(path, revision);
    column()->addWidget(m_header);
    column()->addWidget(new Divider(Qt::Horizontal, 1.0, 0, this));

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("fileHistorySplit"));
    // Keeps a drag of the handle from shrinking either side to nothing.
    split->setChildrenCollapsible(false);
    buildListStack(path, split);
    QWidget *diffColumn = buildDiffColumn(split);
    // The order of these two calls makes the list index 0 and the diff index 1, which the stretch
    // factors and sizes below rely on. Extra width goes to the diff.
    split->addWidget(m_listStack);
    split->addWidget(diffColumn);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({listIdealWidth, idealSheetSize.width() - listIdealWidth});
    column()->addWidget(split, 1);

    // Needs the Done button, the list and its selection model, so it comes after all the building.
    connectParts();
    auto *options = new StateObserver([this] { diffOptionsChanged(); }, this);
    options->watch(&m_state.workingCopy(), {WorkingCopyKey::diffContextSize, WorkingCopyKey::diffWhitespaceMode});
    options->watch(&m_state, {StateKey::preferences});
    // The starting point for diffOptionsChanged(): without it the first notice of an unrelated
    // preference would look like a change and load a diff.
    m_diffOptions = currentDiffOptions();
    render();
}

void FileHistorySheet::buildHeader(const QString &path, const std::optional<QString> &revision)
{
    m_header = new HistorySheetHeader(Symbol::history, this);
    // The title shows the last part of the path, so src/lib/a.c reads as a.c, and the full path
    // stands in the line below it.
    m_header->setTexts(QStringLiteral("File History — ") + path.section(QLatin1Char('/'), -1),
                       path + QStringLiteral(" · following renames from ") + (revision ? revision->left(8) : QStringLiteral("HEAD")));
    m_counts = plainText(QString(), viewFont(11), m_header);
    m_counts->setObjectName(QStringLiteral("fileHistoryCounts"));
    m_header->trailing()->addWidget(m_counts);
    m_done = sheetButton(QStringLiteral("Done"), m_header);
    m_header->trailing()->addWidget(m_done);
}

// The list's pages: the commits, loading over them, and a history with none.
void FileHistorySheet::buildListStack(const QString &path, QWidget *split)
{
    m_listStack = new QStackedWidget(split);
    m_listStack->setMinimumWidth(listMinimumWidth);
    m_listStack->setMaximumWidth(listMaximumWidth);
    fillWithCanvas(*m_listStack);

    // Loading shows over the list's empty rows, in the same place: the list is laid out and painted
    // with the sheet's first frame, so git's first rows only have themselves to paint.
    m_listPage = new QWidget(m_listStack);
    auto *page = new QGridLayout(m_listPage);
    page->setContentsMargins(0, 0, 0, 0);
    m_model = new FileHistoryModel(*this, this);
    m_list = new QListView(m_listPage);
    m_list->setObjectName(QStringLiteral("fileHistoryList"));
    m_list->setAccessibleName(QStringLiteral("Commits of ") + path);
    // Setting a model gives the view a new selection model, and connectParts() connects to that
    // one, so the model has to be in place first.
    m_list->setModel(m_model);
    m_list->setItemDelegate(new FileHistoryRowDelegate(*m_model, m_state, m_list));
    HistoryViewStyle::setUpEntryList(*m_list);
    // The first page of rows is laid out at once; the rest as they scroll into view.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(200);
    page->addWidget(m_list, 0, 0);

    m_loading = new QWidget(m_listPage);
    auto *loadingRow = new QHBoxLayout(m_loading);
    loadingRow->addStretch(1);
    auto *spinner = new BusyIndicator(14, m_loading);
    spinner->setAccessibleName(QStringLiteral("Loading history…"));
    loadingRow->addWidget(spinner);
    loadingRow->addWidget(plainText(QStringLiteral("Loading history…"), viewFont(11), m_loading));
    loadingRow->addStretch(1);
    // In the same grid cell as the list and created after it, so it is stacked on top.
    page->addWidget(m_loading, 0, 0);
    m_listStack->addWidget(m_listPage);
}

// Only a file without history shows it, once its load has ended.
void FileHistorySheet::buildEmptyPage()
{
    const ViewColors colors = ViewColors::from(palette());
    // Built at most once, as render() calls this while m_empty is still null.
    m_empty = new QWidget(m_listStack);
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    auto *emptyIcon = new QLabel(m_empty);
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyIcon->setPixmap(symbolIcon(Symbol::history, colors.tertiaryText, 26).pixmap(26, 26));
    emptyColumn->addWidget(emptyIcon);
    m_emptyText = plainText(QString(), viewFont(12), m_empty);
    m_emptyText->setObjectName(QStringLiteral("fileHistoryEmptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    m_listStack->addWidget(m_empty);
}

// The diff's toolbar over the commit's diff.
QWidget *FileHistorySheet::buildDiffColumn(QWidget *split)
{
    auto *diffColumn = new QWidget(split);
    diffColumn->setMinimumWidth(diffMinimumWidth);
    auto *diffLayout = new QVBoxLayout(diffColumn);
    diffLayout->setContentsMargins(0, 0, 0, 0);
    diffLayout->setSpacing(0);
    auto *toolbar = new PaintedBox(&paintDiffToolbar, diffColumn);
    auto *toolbarRow = new QHBoxLayout(toolbar);
    toolbarRow->setContentsMargins(12, 7, 12, 7);
    toolbarRow->setSpacing(8);
    m_toolbarText = plainText(QStringLiteral("Select a commit to see this file's change"), viewFont(12), toolbar);
    toolbarRow->addWidget(m_toolbarText);
    m_toolbarId = plainText(QString(), monospacedFont(12, QFont::DemiBold), toolbar);
    toolbarRow->addWidget(m_toolbarId);
    m_toolbarPath = plainText(QString(), viewFont(11.5), toolbar);
    // Without a minimum of its own the label would insist on the width of its whole text and keep
    // the column from narrowing.
    m_toolbarPath->setMinimumWidth(40);
    toolbarRow->addWidget(m_toolbarPath, 1);
    toolbarRow->addStretch(0);
    // Its controls are made when a commit is first selected.
    m_toolbarControls = new QWidget(toolbar);
    m_toolbarControls->hide();
    toolbarRow->addWidget(m_toolbarControls);
    diffLayout->addWidget(toolbar);
    diffLayout->addWidget(new Divider(Qt::Horizontal, 0.5, 0, diffColumn));
    // The diff's room until the first diff is asked for.
    m_diffPlaceholder = new QWidget(diffColumn);
    fillWithCanvas(*m_diffPlaceholder);
    diffLayout->addWidget(m_diffPlaceholder, 1);
    return diffColumn;
}

// Makes the pane on first use and puts it where the placeholder was; later calls return the same
// pane.
CommitDiffPane &FileHistorySheet::diffPane()
{
    if (!m_diffPane) {
        m_diffPane = m_makeDiffPane();
        // replaceWidget() hands back the old widget's layout item, which the caller owns, hence
        // the delete. The placeholder widget itself is not deleted by it and goes on the next
        // line.
        delete m_diffPlaceholder->parentWidget()->layout()->replaceWidget(m_diffPlaceholder, m_diffPane);
        delete std::exchange(m_diffPlaceholder, nullptr);
    }
    return *m_diffPane;
}

// The selected commit's controls, beside its id and path: made when a commit is first selected.
void FileHistorySheet::buildToolbarControls()
{
    // Must run once, as a widget takes just one layout; renderToolbar() sees to that by testing
    // m_blame.
    auto *controls = new QHBoxLayout(m_toolbarControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    controls->addWidget(makeDiffLayoutPicker(m_state, m_toolbarControls));
    controls->addWidget(new DiffOptionsMenuButton(m_state, m_toolbarControls));
    m_blame = sheetButton(QStringLiteral("Blame"), m_toolbarControls);
    m_blame->setIcon(symbolIcon(Symbol::blame, &ViewColors::secondaryText, 14));
    controls->addWidget(m_blame);
    m_openInHistory = sheetButton(QStringLiteral("Open in History"), m_toolbarControls);
    controls->addWidget(m_openInHistory);
    // Qt's tab chain follows the order of creation, and these controls are made after the rest of
    // the sheet.
    placeTabStopsWherePartStands(*m_toolbarControls);
    connect(m_blame, &QPushButton::clicked, this, [this] {
        // Looked up at the click and not captured when connecting, because the selection changes
        // and m_entries is replaced while the history loads.
        if (const FileHistoryEntry *entry = selectedEntry())
            emit blameRequested(entry->path, entry->commit.oid);
    });
    connect(m_openInHistory, &QPushButton::clicked, this, [this] {
        if (const FileHistoryEntry *entry = selectedEntry())
            emit openCommitRequested(entry->commit.oid);
    });
}

void FileHistorySheet::connectParts()
{
    // Goes the same way as Escape, which a dialog also turns into reject().
    connect(m_done, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Set while the sheet itself changes the rows or the selection. Such changes must not
        // count as a choice by the user, or they would start a diff load from inside an update.
        if (m_syncing)
            return;
        // A model reset may clear the selection; that is ignored here, so m_selectedOID outlives
        // it and render() can select the row again. The row number indexes m_entries directly,
        // which is why list and model must match.
        const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
        if (!selected.isEmpty())
            selectCommit(m_entries.at(selected.first().row()).commit.oid);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        const QModelIndex index = m_list->indexAt(position);
        if (!index.isValid())
            return;
        // A copy, because exec() runs its own event loop: history can arrive while the menu is
        // open and replace m_entries under a reference.
        const FileHistoryEntry entry = m_entries.at(index.row());
        QMenu menu(this);
        fillEntryMenu(menu, entry);
        menu.exec(m_list->viewport()->mapToGlobal(position));
    });
}

FileHistorySheet::~FileHistorySheet()
{
    // A long `git log --follow` belongs to this sheet and ends with it.
    m_state.history().endFileHistoryLoads();
}

QWidget *FileHistorySheet::shownListContent() const
{
    if (m_listStack->currentWidget() != m_listPage)
        return m_listStack->currentWidget();
    // isVisibleTo() asks whether the widget would show with its page, so the answer is right even
    // before the sheet is on screen.
    return m_loading->isVisibleTo(m_listPage) ? m_loading : m_list;
}

// The pointer leads into m_entries and is good until that list is next replaced, so callers use it
// at once. Null means nothing is selected or the selected commit is not in the present list.
const FileHistoryEntry *FileHistorySheet::selectedEntry() const
{
    if (!m_selectedOID)
        return nullptr;
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                    [&](const FileHistoryEntry &entry) { return entry.commit.oid == *m_selectedOID; });
    return found == m_entries.cend() ? nullptr : &*found;
}

// In a history of src/b.c, the commit that renamed src/a.c to it reads "Renamed from src/a.c", and
// the older ones read "as src/a.c". Commits under the sheet's own path have no note and so a
// shorter row.
QString FileHistorySheet::pathNote(const FileHistoryEntry &entry) const
{
    if (entry.oldPath && entry.isRename())
        return QStringLiteral("Renamed from ") + *entry.oldPath;
    if (entry.path != m_path)
        return QStringLiteral("as ") + entry.path;
    return {};
}

void FileHistorySheet::loadHistory()
{
    m_isLoading = true;
    // The callbacks may run after the sheet is gone, so each of them tests this pointer before
    // touching a member.
    const QPointer<FileHistorySheet> self(this);
    // The first page is on screen long before a long history has been followed to its start; the
    // whole history is read after it, so the page does not wait behind that run. A screenful of the
    // page is shown as soon as git has listed it.
    m_state.history().loadFileHistoryPage(
        m_path, m_revision, firstPageCount,
        [self](EngineOutcome<QList<FileHistoryEntry>> page) {
            // A cancelled load leaves everything as it is. A failed one has no value and counts as
            // whole below, so its error is shown and no second read follows.
            if (!self || page.cancelled())
                return;
            // Less than a page is the whole history.
            const bool whole = !page.value || page.value->size() < firstPageCount;
            // Without a repository the answer comes at once, before the sheet has its list.
            if (!self->m_list) {
                // Puts the answer off to the next turn of the event loop, by when the constructor
                // has finished. The sheet may be deleted in between, so the pointer is tested
                // again.
                QTimer::singleShot(0, self, [self, page = std::move(page), whole]() mutable {
                    if (self)
                        self->historyLoaded(std::move(page), whole);
                });
                return;
            }
            self->historyLoaded(std::move(page), whole);
        },
        screenfulRowCount(), [self](QList<FileHistoryEntry> entries) {
            if (self)
                self->firstRowsListed(std::move(entries));
        });
}

int FileHistorySheet::screenfulRowCount() const
{
    // Asked before the sheet's parts are made: the list stands below the header and its divider in
    // a sheet never taller than it is now, and its shortest rows (without a path note) have the
    // list's spacing above and below each.
    const HistoryRowGeometry geometry = historyRowGeometry(QRectF(0, 0, 100, 0), false);
    const double spacing = HistoryViewStyle::entryListSpacing;
    // The lower bound keeps the division below from meeting zero or less.
    const double pitch = std::max(1.0, geometry.third.bottom() + RowMetrics::fileHistory.verticalPadding) + 2 * spacing;
    // With a list 620 high, a spacing of 2 and rows of 40 the pitch is 44; 618 / 44 is 14.05, so
    // 15 rows are asked for. The 1 taken off here is the divider's thickness. Rounding up covers a
    // row that is partly in view.
    const double listHeight = height() - HistorySheetHeader::leastHeight() - 1;
    return std::clamp(int(std::ceil((listHeight - spacing) / pitch)), 1, firstPageCount);
}

void FileHistorySheet::firstRowsListed(QList<FileHistoryEntry> entries)
{
    // Too late or too early to be of use: the page has already brought rows, or there is no list
    // yet. The page callback delivers everything then, so nothing is lost.
    if (m_firstRowsShown || !m_entries.isEmpty() || !m_list)
        return;
    m_entries = std::move(entries);
    m_syncing = true;
    m_model->setEntries(m_entries);
    m_syncing = false;
    // Tells afterFirstRows() to wait for the page and historyLoaded() that it is the one awaited.
    m_awaitingPage = true;
    showFirstRows();
}

void FileHistorySheet::showFirstRows()
{
    // The first rows' paint is the only change on screen: the selection's toolbar and diff, the counts
    // and the whole history's git run would each take time from it, so they follow on the turn after
    // the list has painted those rows, or a moment later for a list that paints none.
    showListPage();
    m_syncing = true;
    // Highlights the first row in the view alone. m_selectedOID stays unset, so
    // selectFirstOrRender() later makes the real selection and loads its diff.
    m_list->selectionModel()->setCurrentIndex(m_model->index(0), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    // Watches the viewport because that is the widget a list paints its rows on.
    m_list->viewport()->installEventFilter(this);
    // The fallback for a list that gets no paint event. Whichever comes first does the work, and
    // afterFirstRows() ignores the other.
    QTimer::singleShot(firstRowsPaintLimitMs, this, &FileHistorySheet::afterFirstRows);
}

bool FileHistorySheet::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the event before the list has handled it, so the work is queued to run after
    // the paint. The event is passed on, as the rows would not be painted otherwise.
    if (watched == m_list->viewport() && event->type() == QEvent::Paint && !m_entries.isEmpty())
        QTimer::singleShot(0, this, &FileHistorySheet::afterFirstRows);
    return SheetDialog::eventFilter(watched, event);
}

void FileHistorySheet::afterFirstRows()
{
    // Several queued calls can arrive here, one per paint and one from the time limit; the first
    // alone gets through.
    if (m_firstRowsShown)
        return;
    // Rows painted and page arrived may happen in either order. This flag lets historyLoaded()
    // carry on if the page is the later one; if the paint is later, the test below does it.
    m_firstRowsShown = true;
    m_list->viewport()->removeEventFilter(this);
    // Shown ahead of their page: the rest follows once the page is in.
    if (!m_awaitingPage)
        afterFirstPage();
}

void FileHistorySheet::afterFirstPage()
{
    // A short page was already the whole history, so loading ends here.
    m_isLoading = !m_firstPageWhole;
    // Before the long read, so the selected commit's diff is requested ahead of it.
    selectFirstOrRender();
    if (m_isLoading)
        loadWholeHistory();
}

void FileHistorySheet::loadWholeHistory()
{
    // Ensures a single read of the whole history per sheet, however often the first page's
    // follow-up runs.
    if (m_wholeHistoryAsked)
        return;
    m_wholeHistoryAsked = true;
    const QPointer<FileHistorySheet> self(this);
    m_state.history().loadFileHistory(m_path, m_revision, [self](EngineOutcome<QList<FileHistoryEntry>> all) {
        if (self)
            self->historyLoaded(std::move(all), true);
    });
}

// Takes in both the first page and the whole history. It updates the rows, then decides whether to
// wait for the first paint, go on with the follow-up or simply show the result.
void FileHistorySheet::historyLoaded(EngineOutcome<QList<FileHistoryEntry>> outcome, bool whole)
{
    if (outcome.cancelled())
        return;
    // A failure without a value leaves an empty list, and render() then shows the error text in
    // its place.
    QList<FileHistoryEntry> entries = outcome.value.value_or(QList<FileHistoryEntry>());
    m_errorText = outcome.error;
    m_isLoading = !whole;
    m_syncing = true;
    // A longer list of the same newest commits adds rows below the ones on screen.
    const qsizetype shown = m_entries.size();
    // If 15 rows are shown and 200 arrive whose first 15 are equal, 185 are appended and the view
    // keeps its selection and scroll position. A shorter or different list replaces all the rows.
    if (shown > 0 && entries.size() >= shown && std::equal(m_entries.cbegin(), m_entries.cend(), entries.cbegin())) {
        m_model->appendEntries(entries.sliced(shown));
    } else {
        m_model->setEntries(entries);
    }
    // Comes after the comparison, which needs the old list, and before m_syncing is cleared, as
    // the selection handler reads m_entries by row.
    m_entries = std::move(entries);
    m_syncing = false;
    // Reads and clears the flag in one step, so that the whole history, which comes through here
    // later, is not taken for the page.
    if (std::exchange(m_awaitingPage, false)) {
        // An empty page after its first rows (git failed late) has nothing more to load.
        m_firstPageWhole = whole || m_entries.isEmpty();
        if (!m_entries.isEmpty()) {
            // Still loading until afterFirstPage() settles it. If the first rows are not painted
            // yet, afterFirstRows() makes that call instead.
            m_isLoading = true;
            if (m_firstRowsShown)
                afterFirstPage();
            return;
        }
    }
    // The page came without earlier rows, so its own rows are the first to paint. m_awaitingPage
    // is false here, and afterFirstRows() goes straight on to afterFirstPage().
    if (!m_firstRowsShown && !m_entries.isEmpty()) {
        // Loading until what follows the first rows is done.
        m_firstPageWhole = whole;
        m_isLoading = true;
        showFirstRows();
        return;
    }
    selectFirstOrRender();
}

void FileHistorySheet::selectFirstOrRender()
{
    // A row chosen while the history loaded stays chosen.
    if (!m_selectedOID && !m_entries.isEmpty())
        selectCommit(m_entries.first().commit.oid);
    else
        render();
}

void FileHistorySheet::selectCommit(const QString &oid)
{
    // Choosing the same commit again would just reload the diff that is shown or on its way.
    if (m_selectedOID == oid)
        return;
    // Set before the two calls below, which both find the entry through it. render() selects the
    // row under m_syncing, so this is not entered again.
    m_selectedOID = oid;
    render();
    loadDiff();
}

// Gathers the settings that shape a diff into one value that can be compared. A new setting of
// that kind has to be added here and be watched in the constructor.
std::tuple<int, int, int> FileHistorySheet::currentDiffOptions() const
{
    return {int(m_state.workingCopy().diffContextSize.get()), int(m_state.workingCopy().diffWhitespaceMode.get()),
            int(m_state.preferences->mergeCommitDiffMode)};
}

void FileHistorySheet::diffOptionsChanged()
{
    // Of the preferences only the merge-commit mode changes what a commit's diff shows.
    const std::tuple<int, int, int> options = currentDiffOptions();
    // The observer reports any change of preferences. A new date format, for instance, leaves the
    // three numbers equal and loads nothing.
    if (options == m_diffOptions)
        return;
    m_diffOptions = options;
    loadDiff();
}

void FileHistorySheet::loadDiff()
{
    // Raised before the test for an entry, so that clearing the selection also makes answers still
    // on their way outdated.
    const quint64 generation = ++m_diffGeneration;
    const FileHistoryEntry *entry = selectedEntry();
    if (!entry) {
        m_diff.reset();
        m_shownDiffGeneration = generation;
        diffPane().showDiff(std::nullopt, QString(), std::nullopt, std::nullopt);
        return;
    }
    // Copied out because the entry may be gone from m_entries by the time the answer comes.
    const QString oid = entry->commit.oid;
    (void)diffPane();
    const QPointer<FileHistorySheet> self(this);
    // The diff on show stays until the newest load's answer replaces it; an older answer, or one for
    // a commit no longer selected, is dropped.
    m_state.history().fileDiff(oid, entry->path, entry->oldPath, [self, generation, oid](std::optional<DiffDocument> document) {
        if (!self || generation != self->m_diffGeneration || self->m_selectedOID != oid)
            return;
        self->m_diff = std::move(document);
        // Equal to m_diffGeneration once the newest request is the one on show.
        self->m_shownDiffGeneration = generation;
        // Looked up again, as the list may have been replaced since the request.
        const FileHistoryEntry *shown = self->selectedEntry();
        self->diffPane().showDiff(self->m_diff, oid, shown ? std::optional<QString>(shown->path) : std::nullopt,
                                   shown ? shown->oldPath : std::nullopt);
    });
}

void FileHistorySheet::fillEntryMenu(QMenu &menu, const FileHistoryEntry &entry)
{
    // The actions keep their own copies, so they do not depend on the entry passed in.
    const QString oid = entry.commit.oid;
    const QString path = entry.path;
    connect(menu.addAction(QStringLiteral("Show Commit in History")), &QAction::triggered, this,
            [this, oid] { emit openCommitRequested(oid); });
    QAction *blame = menu.addAction(QStringLiteral("Blame at ") + menuTitle(entry.commit.shortOID) + QStringLiteral("…"));
    // A deleting commit has no file to blame.
    blame->setEnabled(!entry.status.startsWith(QLatin1Char('D')));
    connect(blame, &QAction::triggered, this, [this, path, oid] { emit blameRequested(path, oid); });
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Copy Commit SHA")), &QAction::triggered, this,
            [oid] { QApplication::clipboard()->setText(oid); });
}

// The list, with loading over it until there are rows.
void FileHistorySheet::showListPage()
{
    m_loading->setVisible(m_entries.isEmpty());
    m_listStack->setCurrentWidget(m_listPage);
}

void FileHistorySheet::render()
{
    // The empty page needs both: loading has ended and there are no rows. Until then the list page
    // stays, with its loading sign.
    if (m_isLoading || !m_entries.isEmpty()) {
        showListPage();
    } else {
        if (!m_empty)
            buildEmptyPage();
        // An error takes the place of the plain message, so a failed read does not look like a
        // file without commits.
        m_emptyText->setText(m_errorText.value_or(QStringLiteral("No commits touch this file")));
        m_listStack->setCurrentWidget(m_empty);
    }
    m_counts->setVisible(!m_entries.isEmpty());
    m_counts->setText(countText(m_entries));
    // Three outcomes: -1 without a selection, the row's number, or the size of the list when the
    // selected commit is not in it. The range test below lets just the second through.
    const int row = m_selectedOID ? int(std::find_if(m_entries.cbegin(), m_entries.cend(),
                                                     [&](const FileHistoryEntry &entry) {
                                                         return entry.commit.oid == *m_selectedOID;
                                                     }) - m_entries.cbegin())
                                  : -1;
    // The selection here follows m_selectedOID and must not be reported back as a new choice.
    m_syncing = true;
    if (row >= 0 && row < m_entries.size())
        m_list->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    renderToolbar();
}

void FileHistorySheet::renderToolbar()
{
    const ViewColors colors = ViewColors::from(palette());
    const FileHistoryEntry *entry = selectedEntry();
    // m_blame doubles as the sign that the controls exist.
    if (entry && !m_blame)
        buildToolbarControls();
    m_toolbarText->setVisible(!entry);
    m_toolbarId->setVisible(entry);
    m_toolbarPath->setVisible(entry);
    m_toolbarControls->setVisible(entry);
    // The colours are set ahead of the early return below, because a theme change calls this with
    // no commit selected too.
    setWidgetTextColor(*m_toolbarText, colors.secondaryText);
    setWidgetTextColor(*m_toolbarPath, colors.secondaryText);
    setWidgetTextColor(*m_counts, colors.secondaryText);
    if (m_emptyText)
        setWidgetTextColor(*m_emptyText, colors.secondaryText);
    if (!entry)
        return;
    m_toolbarId->setText(entry->commit.shortOID);
    // Shortened in the middle to 360 units at most; the tooltip gives the whole path.
    m_toolbarPath->setText(QFontMetrics(m_toolbarPath->font()).elidedText(entry->path, Qt::ElideMiddle, 360));
    m_toolbarPath->setToolTip(entry->path);
    // The same rule as in the row's menu: a status that starts with D means the file is absent
    // from that commit.
    m_blame->setEnabled(!entry->status.startsWith(QLatin1Char('D')));
}

void FileHistorySheet::changeEvent(QEvent *event)
{
    SheetDialog::changeEvent(event);
    // Recolours the toolbar and the sheet's labels without a full render(), so the rows, the
    // selection and the diff are not touched.
    renderAfterThemeChange(*this, *event, [this] { renderToolbar(); });
}

} // namespace brindlemoor
