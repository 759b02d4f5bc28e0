/*
 * Builds the theme pane and the tab that puts it under the appearance cards, drawing previews,
 * swatches and cards with QPainter. Data runs in a ring: a click or a picked row writes a
 * preference, and the followPreferences callbacks then carry the stored value back into the
 * widgets. For the themes, ThemesPane::render turns the preferences into one PreviewLook and hands
 * it to DiffPreview and TokenBox, which paint from their own copy of it. The pane's builders must
 * run before render, because they create the widgets that render fills.
 */
#include "Settings/AppearanceSettingsTab.h"

#include "DiffViews/DiffViewTheme.h"
#include "DiffViews/SyntaxHighlightedText.h"
#include "Settings/SettingsForm.h"
#include "Settings/SettingsListDetail.h"
#include "State/AppState.h"
#include "Text/SyntaxHighlighter.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/FormLayout.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <array>

namespace brindlemoor {

namespace {

// The line numbers are texts drawn as they stand, so the gutter does no counting of its own. The
// marker picks the row's tint and also becomes the first character of the painted text.
struct PreviewLine {
    const char16_t *oldNumber;
    const char16_t *newNumber;
    QChar marker;
    const char16_t *code;
};

// A line's index here is also its index in previewTokens() and in DiffPreview's m_lines, so all
// three must keep the same order. The count in the type has to follow the rows: too small does not
// compile, too large adds rows with null pointers.
const std::array<PreviewLine, 7> previewLines{{
    {u"1", u"1", u' ', u"/* Routes requests to handlers,"},
    {u"2", u"2", u' ', u"   matching the HTTP method first. */"},
    {u"3", u"3", u' ', u"@MainActor final class Router {"},
    {u"4", u"", u'-', u"    func register(path: String) { routes.append(path) }"},
    {u"", u"4", u'+', u"    func register(_ method: Method = .get, path: String, retries: Int = 3) {"},
    {u"", u"5", u'+', u"        routes.append(Route(method, \"/v2\" + path)) // versioned"},
    {u"5", u"6", u' ', u"    }"},
}};

// Lexed once: the comment opened on the first line colours the second too.
const QList<QList<SyntaxTokenSpan>> &previewTokens()
{
    // Filled on the first call and kept for the life of the program, since the sample text never
    // changes. Theme, font and colouring switches are applied later, in DiffPreview::setLook.
    static const QList<QList<SyntaxTokenSpan>> tokens = [] {
        QStringList lines;
        // Only the code is lexed, without its marker. Positions counted on this text are therefore
        // one less than in the string that setLook builds, which starts with the marker.
        for (const PreviewLine &line : previewLines)
            lines.append(QString::fromUtf16(line.code));
        return FastNativeSyntaxHighlighter::tokenizeDocument(lines, u"swift", 1024);
    }();
    return tokens;
}

// The position in this list is the index in the font picker, and the name itself is what gets
// stored. Renaming an entry makes a preference holding the old name unknown to the picker, where
// indexOf then gives -1.
const QStringList &monoFonts()
{
    static const QStringList fonts{QStringLiteral("Monospace"), QStringLiteral("DejaVu Sans Mono"),
                                   QStringLiteral("Liberation Mono"), QStringLiteral("Courier New"),
                                   QStringLiteral("JetBrains Mono")};
    return fonts;
}

// Point sizes, matched against the stored size with ==. These are whole and half numbers, which a
// double holds exactly; a size such as 12.1 would depend on storage giving back the very same
// bits.
constexpr std::array<double, 8> fontSizes{10.5, 11, 11.5, 12, 12.5, 13, 14, 15};

// "#RRGGBB" as the swatches and token rows draw it: the first six hex digits, anything else skipped.
QColor hexColor(const QString &hex)
{
    // "#1E90FF" leaves the digits 1E90FF, read in base 16 as red 0x1E, green 0x90 and blue 0xFF.
    // The digits are not padded or doubled when there are fewer than six, so palette texts need
    // the full form.
    QString digits;
    for (const QChar c : hex)
        if (digits.size() < 6 && QStringLiteral("0123456789abcdefABCDEF").contains(c))
            digits.append(c);
    // A text without hex digits makes toUInt fail and return 0, which is black. fromRgb ignores
    // the alpha byte, so the colour is opaque.
    return QColor::fromRgb(QRgb(digits.toUInt(nullptr, 16)));
}

// What the preview shows for one render: the theme, the font and the text settings.
struct PreviewLook {
    // Carries the resolved colours and also the palette they came from, whose hex texts TokenBox
    // prints.
    ResolvedDiffTheme theme;
    QFont font;
    // The chosen family at a fixed 12 points, so the token rows do not grow with the chosen code
    // size.
    QFont labelFont;
    // On only when the general colouring switch and the one for diffs are both on; render works
    // out the combination.
    bool coloring = true;
    bool invisibles = false;
};

void paintBoxFrame(QPainter &painter, const QRectF &box, const QColor &background, const QColor &stroke)
{
    // The path lies half a pixel inside the box, so that the stroke of width 1 stays within it: a
    // box from 0 to 100 gets a path from 0.5 to 99.5, and the line covers 0 to 1 and 99 to 100.
    // The fill comes first, or it would cover the inner half of the line. drawPath also fills with
    // the painter's current brush, so this expects a painter whose brush is still unset.
    QPainterPath path;
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(path, background);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(path);
}

// The seven lines of the sample diff, tinted where added or removed.
class DiffPreview final : public QWidget {
public:
    explicit DiffPreview(QWidget *parent) : QWidget(parent) { setAccessibleName(QStringLiteral("Theme preview")); }

    // Does the text work once for each change of look, leaving paintEvent to draw finished lines.
    // The look must be stored first, because rowHeight() reads the font from m_look.
    void setLook(const PreviewLook &look)
    {
        m_look = look;
        m_lines.clear();
        for (size_t i = 0; i < previewLines.size(); ++i) {
            const PreviewLine &line = previewLines.at(i);
            // value() gives an empty token list for an index out of range, where at() would
            // assert.
            m_lines.append(SyntaxHighlightedText::attributed(
                QString(line.marker) + QString::fromUtf16(line.code), QStringLiteral("swift"), look.theme, 1,
                look.coloring, look.invisibles, 4, previewTokens().value(qsizetype(i))));
        }
        // The 12 is 6 above the first row and 6 below the last, and the upper 6 is the offset used
        // in paintEvent. With rows 20 high this makes 7 * 20 + 12 = 152.
        setFixedHeight(int(rowHeight() * previewLines.size()) + 12);
        update();
    }
    [[nodiscard]] const QList<HighlightedLine> &lines() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ResolvedDiffTheme &theme = m_look.theme;
        paintBoxFrame(painter, rect(), theme.background, withAlpha(ViewColors::from(palette()).primaryText, 0.16));
        // Keeps the row tints, which run the full width, one pixel away from the frame line
        // painted just before.
        painter.setClipRect(rect().adjusted(1, 1, -1, -1));
        painter.setFont(m_look.font);
        const QFontMetricsF metrics(m_look.font);
        const double height = rowHeight();
        // Runs over m_lines, which is empty until the first setLook, so an early paint shows the
        // box alone. After that it has one entry for each sample line, which makes the lookup by
        // the same index valid.
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const PreviewLine &line = previewLines.at(size_t(i));
            const QRectF row(0, 6 + height * double(i), width(), height);
            if (line.marker == QLatin1Char('+'))
                painter.fillRect(row, theme.addedBackground);
            else if (line.marker == QLatin1Char('-'))
                painter.fillRect(row, theme.deletedBackground);
            // Two right-aligned number columns, at 10 to 34 and 42 to 66, and then the code from
            // 74, with a gap of 8 after each column.
            painter.setPen(theme.comment);
            painter.drawText(QRectF(10, row.top(), 24, height), Qt::AlignRight | Qt::AlignVCenter,
                             QString::fromUtf16(line.oldNumber));
            painter.drawText(QRectF(10 + 32, row.top(), 24, height), Qt::AlignRight | Qt::AlignVCenter,
                             QString::fromUtf16(line.newNumber));
            // drawText at a point takes the baseline, not the top of the text. With a row of 20,
            // an ascent of 11 and a descent of 4 the baseline lies (20 + 11 - 4) / 2 = 13.5 down,
            // so the text fills 2.5 to 17.5 and is centred.
            paintColoured(painter, m_lines.at(i), QPointF(10 + 64, row.top() + (height + metrics.ascent()
                                                                                    - metrics.descent()) / 2));
        }
    }

private:
    // Used for the widget's fixed height and for placing the rows; both have to use the same value
    // or the last row would be cut off or leave a gap.
    [[nodiscard]] double rowHeight() const { return QFontMetricsF(m_look.font).height() + 5; }

    // Gives each UTF-16 unit a colour first and then draws neighbours of equal colour as one run.
    // Units outside the given ranges keep the plain text colour, and where ranges overlap the
    // later one wins.
    void paintColoured(QPainter &painter, const HighlightedLine &line, QPointF at) const
    {
        QList<QColor> colours(line.text.size(), m_look.theme.plainText);
        for (const auto &[range, colour] : line.colours)
            for (qint64 u = std::max<qint64>(range.location, 0); u < std::min<qint64>(range.end(), line.text.size()); ++u)
                colours[qsizetype(u)] = colour;
        const QFontMetricsF metrics(m_look.font);
        qsizetype start = 0;
        while (start < line.text.size()) {
            // A run holds at least one unit, so the loop always moves on. Colours A A B give one
            // run of two units and one of a single unit.
            qsizetype end = start + 1;
            while (end < line.text.size() && colours.at(end) == colours.at(start))
                ++end;
            const QString run = line.text.mid(start, end - start);
            painter.setPen(colours.at(start));
            painter.drawText(at, run);
            // The point was passed by value, so moving it along affects this line alone.
            at.rx() += metrics.horizontalAdvance(run);
            start = end;
        }
    }

    PreviewLook m_look;
    // Built from m_look by setLook, in the order of previewLines.
    QList<HighlightedLine> m_lines;
};

// The member pointer names a field, not a value, so one constant table serves whichever palette is
// being shown.
struct TokenRow {
    const char16_t *label;
    QString DiffThemePalette::*hex;
};

// Drawn from top to bottom in this order. The box takes its height from the size of the table, so
// a new row needs only the entry here and the count in the type.
const std::array<TokenRow, 9> tokenRows{{
    {u"Plain Text", &DiffThemePalette::plainTextHex},
    {u"Invisible Character", &DiffThemePalette::invisibleHex},
    {u"Keyword", &DiffThemePalette::keywordHex},
    {u"Identifier", &DiffThemePalette::identifierHex},
    {u"Function", &DiffThemePalette::functionHex},
    {u"Number", &DiffThemePalette::numberHex},
    {u"String", &DiffThemePalette::stringHex},
    {u"Symbol", &DiffThemePalette::symbolHex},
    {u"Comment", &DiffThemePalette::commentHex},
}};

// The theme's nine token colours by name, with their hex texts.
class TokenBox final : public QWidget {
public:
    explicit TokenBox(QWidget *parent) : QWidget(parent) { setAccessibleName(QStringLiteral("Token colours")); }

    void setLook(const PreviewLook &look)
    {
        m_look = look;
        // Follows the label font, so the look has to be stored before the height is computed.
        setFixedHeight(int(rowHeight() * double(tokenRows.size())));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ViewColors colors = ViewColors::from(palette());
        paintBoxFrame(painter, rect(), m_look.theme.background, withAlpha(colors.primaryText, 0.16));
        const QFont hexFont = monospacedFont(10.5);
        const double height = rowHeight();
        for (size_t i = 0; i < tokenRows.size(); ++i) {
            const QRectF row(10, height * double(i), width() - 20, height);
            // Reads the field that this row names from the palette behind the current theme.
            const QString hex = m_look.theme.palette.*(tokenRows.at(i).hex);
            painter.setFont(m_look.labelFont);
            // The label is drawn in the very colour it names, which makes it the sample; the hex
            // text beside it keeps the theme's comment colour.
            painter.setPen(hexColor(hex));
            painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf16(tokenRows.at(i).label));
            painter.setFont(hexFont);
            painter.setPen(m_look.theme.comment);
            painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, hex);
            // Spans the full width, while the texts stay 10 away from either side. It takes the
            // last pixel of the row's own height, so the rows need no gap between them.
            painter.fillRect(QRectF(0, row.bottom() - 1, width(), 1), withAlpha(colors.hairline, 0.18));
        }
    }

private:
    [[nodiscard]] double rowHeight() const { return QFontMetricsF(m_look.labelFont).height() + 8; }
    PreviewLook m_look;
};

// A capsule of one palette colour over its name.
class Swatch final : public QWidget {
public:
    Swatch(const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
    {
        setAccessibleName(label);
        // The same division as in paintEvent: a capsule 18 high, a gap of 4, then the caption from
        // 22 down. A change to one needs the other.
        setFixedSize(64, 18 + 4 + QFontMetrics(viewFont(10.5)).height());
    }
    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ViewColors colors = ViewColors::from(palette());
        // Centred in the fixed width of 64: (64 - 44) / 2 = 10, so the capsule runs from 10 to 54.
        // The radius of 9 is half its height, which makes the ends round.
        const QRectF capsule((width() - 44) / 2.0, 0, 44, 18);
        QPainterPath path;
        path.addRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        painter.fillPath(path, m_color);
        painter.setPen(QPen(withAlpha(colors.primaryText, 0.28), 1));
        painter.drawPath(path);
        painter.setFont(viewFont(10.5));
        painter.setPen(colors.secondaryText);
        painter.drawText(QRectF(0, 22, width(), height() - 22), Qt::AlignHCenter | Qt::AlignTop, m_label);
    }

private:
    QString m_label;
    QColor m_color;
};

// The theme list's rows, padded 3 by 10. A style sheet would pad them too, but would keep the
// palette it was polished with when the appearance changes.
class PaddedRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(20, 6);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class paints only inside the narrowed rectangle below. Without this fill, a
        // selected row would show strips 7 wide at both ends without the highlight.
        if (option.state.testFlag(QStyle::State_Selected))
            painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        // The option arrives as const, so the narrower rectangle goes into a copy.
        QStyleOptionViewItem inset = option;
        inset.rect = option.rect.adjusted(7, 0, -7, 0);
        QStyledItemDelegate::paint(painter, inset, index);
    }
};

// Joins the theme list, the pickers and the previews around the stored preferences. The handlers
// only write; render alone brings the list, the note and the previews in line. The pane keeps a
// reference to the AppState, which must outlive it.
class ThemesPane final : public QWidget {
public:
    ThemesPane(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
    {
        QHBoxLayout *row = rowLayout(this, 0);
        // buildList sets m_list, and buildPreview sets the note, the two previews and the
        // swatches. The connection and render below rely on all of them. The list is also filled
        // before it is connected, so filling it cannot write a preference.
        row->addWidget(buildList());
        row->addWidget(settingsListRule(this));
        row->addWidget(buildPreview(), 1);

        // A cleared selection keeps the stored theme.
        connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
            if (item)
                writePreference(m_state, &AppPreferences::selectedThemeId, item->data(Qt::UserRole).toString());
        });
        followPreferences(state, this, [this](const AppPreferences &preferences) { render(preferences); });
    }

private:
    QListWidget *buildList()
    {
        m_list = new QListWidget(this);
        m_list->setAccessibleName(QStringLiteral("Themes"));
        m_list->setFixedWidth(210);
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setFont(viewFont(13));
        // The view does not take ownership of its delegate, so the list is made its parent.
        m_list->setItemDelegate(new PaddedRowDelegate(m_list));
        for (const auto &[id, name] : DiffThemePalette::selectableThemes()) {
            // Passing the list to the constructor appends the item and gives the list ownership.
            // The name is only shown; the id kept under UserRole is what gets stored and compared.
            auto *item = new QListWidgetItem(name, m_list);
            item->setData(Qt::UserRole, id);
        }
        return m_list;
    }

    // The font choices, the diff and token previews and the theme's colours.
    QScrollArea *buildPreview()
    {
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // Lets the content take the viewport's width, so that the previews widen with the window
        // while their heights stay fixed by setLook.
        scroll->setWidgetResizable(true);
        scroll->setAccessibleName(QStringLiteral("Theme preview"));
        scroll->verticalScrollBar()->setAccessibleName(QStringLiteral("Theme preview Vertical Scroll Bar"));
        scroll->horizontalScrollBar()->setAccessibleName(QStringLiteral("Theme preview Horizontal Scroll Bar"));
        auto *content = new QWidget(scroll);
        QVBoxLayout *column = columnLayout(content, 12, {18, 18, 18, 18});

        column->addLayout(buildFontChoices(content));
        m_preview = new DiffPreview(content);
        column->addWidget(m_preview);
        m_tokens = new TokenBox(content);
        column->addWidget(m_tokens);
        auto *swatches = new QHBoxLayout;
        swatches->setSpacing(14);
        // The order must match the array of hex texts in render, which pairs them by index: the
        // third swatch, "Selection", gets selectionHex.
        for (const QString &label : {QStringLiteral("Font Color"), QStringLiteral("Background"), QStringLiteral("Selection"),
                                     QStringLiteral("Added"), QStringLiteral("Deleted")}) {
            auto *swatch = new Swatch(label, content);
            swatches->addWidget(swatch);
            m_swatches.append(swatch);
        }
        swatches->addStretch(1);
        column->addLayout(swatches);
        column->addStretch(1);
        // The scroll area takes ownership of the content, whose layout is already in place by now.
        scroll->setWidget(content);
        return scroll;
    }

    QHBoxLayout *buildFontChoices(QWidget *content)
    {
        // Lets the picker callbacks below capture the AppState alone and not the pane.
        AppState &state = m_state;
        auto *header = new QHBoxLayout;
        header->setSpacing(10);
        // Titles in the order of fontSizes, so a picker index is also an index into that array.
        // The format keeps one decimal: 11 reads "11.0 pt".
        QStringList sizeTitles;
        for (const double size : fontSizes)
            sizeTitles.append(QString::asprintf("%.1f pt", size));
        QComboBox *font = detail::makeChoice(
            state, QStringLiteral("Font"), monoFonts(),
            [](const AppPreferences &preferences) { return int(monoFonts().indexOf(preferences.diffFontName)); },
            [&state](int index) {
                // An index of -1, meaning no choice, writes nothing and leaves the stored name
                // alone.
                if (index >= 0 && index < monoFonts().size())
                    writePreference(state, &AppPreferences::diffFontName, monoFonts().at(index));
            },
            content);
        font->setFixedWidth(170);
        QComboBox *size = detail::makeChoice(
            state, QStringLiteral("Size"), sizeTitles,
            [](const AppPreferences &preferences) {
                // A stored 12.5 gives index 4. A size that is not offered, such as 16, gives -1
                // and is not rounded to a neighbour.
                for (size_t i = 0; i < fontSizes.size(); ++i)
                    if (fontSizes.at(i) == preferences.diffFontSize)
                        return int(i);
                return -1;
            },
            [&state](int index) {
                if (index >= 0 && size_t(index) < fontSizes.size())
                    writePreference(state, &AppPreferences::diffFontSize, fontSizes.at(size_t(index)));
            },
            content);
        size->setFixedWidth(90);
        header->addWidget(font);
        header->addWidget(size);
        header->addStretch(1);
        // Created without text; render sets its words and shows it only for the automatic theme.
        m_note = new QLabel(content);
        m_note->setFont(viewFont(11.5));
        m_note->setForegroundRole(QPalette::PlaceholderText);
        header->addWidget(m_note);
        return header;
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // render reads the widget's palette, so a switch between light and dark must lead back to
        // it even when no preference has changed.
        renderAfterThemeChange(*this, *event, [this] { render(m_state.preferences.get()); });
    }

private:
    // Brings the whole pane in line with the given preferences and can run any number of times. It
    // writes no preference itself.
    void render(const AppPreferences &preferences)
    {
        // Taken from the palette the widget really has, not from the appearance preference, so it
        // also holds while the application follows the system. It must come before the next line,
        // whose local name hides palette().
        const bool dark = ViewColors::from(palette()).isDark;
        const DiffThemePalette &palette = DiffThemePalette::resolved(preferences.selectedThemeId, dark);
        {
            // Moving the current row would emit currentItemChanged, and the handler would write a
            // preference in the middle of rendering. The block ends with these braces, so later
            // picks by the user are heard again.
            const QSignalBlocker quiet(m_list);
            // Cleared first, so that a stored id missing from the list leaves no row marked
            // instead of the previous one.
            m_list->setCurrentRow(-1);
            for (int i = 0; i < m_list->count(); ++i)
                if (m_list->item(i)->data(Qt::UserRole).toString() == preferences.selectedThemeId)
                    m_list->setCurrentRow(i);
        }
        const bool automatic = preferences.selectedThemeId == DiffThemePalette::automaticThemeId;
        m_note->setVisible(automatic);
        m_note->setText(QStringLiteral("Follows Light/Dark: showing ") + palette.name);
        // Set along with the text, so that a screen reader hears the theme now showing.
        m_note->setAccessibleName(m_note->text());

        PreviewLook look;
        look.theme = ResolvedDiffTheme::from(palette);
        look.font = DiffFontMetrics::forFont(preferences.diffFontName, preferences.diffFontSize).monoFont;
        look.labelFont = DiffFontMetrics::forFont(preferences.diffFontName, 12).monoFont;
        // With the general switch off, the diff switch has no effect even if it is stored as on.
        look.coloring = preferences.enableSyntaxColoring && preferences.syntaxColoringInDiffs;
        look.invisibles = preferences.showInvisibleCharacters;
        m_preview->setLook(look);
        m_tokens->setLook(look);
        // Same order as the labels in buildPreview. The loop reads one swatch for each entry here,
        // so there must be at least as many swatches as texts.
        const std::array<QString, 5> hexes{palette.plainTextHex, palette.backgroundHex, palette.selectionHex,
                                           palette.addedBgHex, palette.deletedBgHex};
        for (size_t i = 0; i < hexes.size(); ++i)
            m_swatches.at(qsizetype(i))->setColor(hexColor(hexes.at(i)));
    }

    AppState &m_state;
    // These widgets are created by the builders and belong to their Qt parents; the pointers here
    // only reach them again in render.
    QListWidget *m_list = nullptr;
    QLabel *m_note = nullptr;
    DiffPreview *m_preview = nullptr;
    TokenBox *m_tokens = nullptr;
    QList<Swatch *> m_swatches;
};

// A miniature window in one look: gradient, title bar with its three dots, sidebar and content.
void paintMiniWindow(QPainter &painter, const QRectF &box, bool dark)
{
    // The gradient stays visible only through the translucent title bar and sidebar, since the
    // content area is filled with an opaque colour.
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, dark ? QColor::fromRgbF(0.16f, 0.17f, 0.20f) : QColor::fromRgbF(0.94f, 0.95f, 0.98f));
    gradient.setColorAt(1, dark ? QColor::fromRgbF(0.11f, 0.11f, 0.13f) : QColor::fromRgbF(0.85f, 0.88f, 0.94f));
    painter.fillRect(box, gradient);
    const QRectF bar(box.left(), box.top(), box.width(), 15);
    painter.fillRect(bar, dark ? QColor(0, 0, 0, 89) : QColor(255, 255, 255, 179));
    const std::array<QColor, 3> dots{QColor(255, 95, 87, 217), QColor(254, 188, 46, 217), QColor(40, 200, 64, 217)};
    for (size_t i = 0; i < dots.size(); ++i) {
        // Brush and pen are left changed afterwards, so the caller has to save and restore the
        // painter. The dots start at 5, 13 and 21 from the left and fill 5 to 10 of the bar's 15.
        painter.setBrush(dots.at(i));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(box.left() + 5 + 8 * double(i), box.top() + 5, 5, 5));
    }
    const QRectF body(box.left(), bar.bottom(), box.width(), box.height() - 15);
    // The sidebar is 24 wide, or less in a narrower box. Half a card, 48 wide, leaves 24 for the
    // content, and a full one of 96 leaves 72.
    painter.fillRect(QRectF(body.left(), body.top(), std::min(24.0, body.width()), body.height()),
                     dark ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 13));
    if (body.width() > 24)
        painter.fillRect(QRectF(body.left() + 24, body.top(), body.width() - 24, body.height()),
                         dark ? QColor::fromRgbF(0.14f, 0.14f, 0.16f) : QColor(Qt::white));
}

// One appearance as a picture over its caption; the whole card is the button.
class AppearanceCard final : public QAbstractButton {
public:
    AppearanceCard(AppAppearanceMode mode, QWidget *parent) : QAbstractButton(parent), m_mode(mode)
    {
        setText(title(mode));
        setAccessibleName(title(mode));
        setFocusPolicy(Qt::StrongFocus);
        // The mark does not come from the button's own checked state. A click writes the
        // preference, and the mark moves when that comes back through setSelected.
        setCheckable(false);
    }
    [[nodiscard]] AppAppearanceMode mode() const { return m_mode; }
    void setSelected(bool selected)
    {
        m_selected = selected;
        // The ring and the bold caption are only painted, so the state is also given as text for
        // assistive technology.
        setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
        update();
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        // The picture's 96 and 4 on either side give the width. The caption is measured in the
        // bold weight it has when selected, so selecting a card does not change its size.
        return {104, 64 + 8 + QFontMetrics(viewFont(12, QFont::DemiBold)).height() + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ViewColors colors = ViewColors::from(palette());
        const QRectF picture((width() - 96) / 2.0, 2, 96, 64);
        QPainterPath clip;
        clip.addRoundedRect(picture, 8, 8);
        // The clip rounds the picture's corners and must be gone before the caption is drawn,
        // which lies outside it. restore also undoes the pen and brush left by paintMiniWindow.
        painter.save();
        painter.setClipPath(clip);
        if (m_mode == AppAppearanceMode::automatic) {
            // Light on the left and dark on the right, each a complete small window 48 wide; the
            // shared clip rounds only the outer corners.
            paintMiniWindow(painter, QRectF(picture.left(), picture.top(), 48, 64), false);
            paintMiniWindow(painter, QRectF(picture.left() + 48, picture.top(), 48, 64), true);
        } else {
            paintMiniWindow(painter, picture, m_mode == AppAppearanceMode::dark);
        }
        painter.restore();
        // The ring is inset by half its own width, 1.25 for the selected 2.5, so that the thicker
        // line grows inwards and stays within the picture.
        const double line = m_selected ? 2.5 : 1;
        QPainterPath ring;
        ring.addRoundedRect(picture.adjusted(line / 2, line / 2, -line / 2, -line / 2), 8, 8);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_selected ? colors.accent : withAlpha(colors.primaryText, 0.22), line));
        painter.drawPath(ring);
        // This paintEvent replaces the style's drawing, so keyboard focus needs a mark of its own,
        // put around the whole card to differ from the selection ring.
        if (hasFocus()) {
            painter.setPen(QPen(withAlpha(colors.accent, 0.6), 1, Qt::DotLine));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        painter.setFont(viewFont(12, m_selected ? QFont::DemiBold : QFont::Normal));
        painter.setPen(m_selected ? colors.primaryText : colors.secondaryText);
        painter.drawText(QRectF(0, picture.bottom() + 8, width(), height() - picture.bottom() - 8),
                         Qt::AlignHCenter | Qt::AlignTop, text());
    }

private:
    AppAppearanceMode m_mode;
    bool m_selected = false;
};

} // namespace

// Hands out the pane as a plain QWidget, because its class is visible only inside this source
// file.
QWidget *makeThemesPane(AppState &state, QWidget *parent)
{
    return new ThemesPane(state, parent);
}

QWidget *makeAppearanceSettingsTab(AppState &state, QWidget *parent)
{
    auto *tab = new QWidget(parent);
    QVBoxLayout *column = columnLayout(tab, 0);
    auto *top = new QWidget(tab);
    QHBoxLayout *row = rowLayout(top, 20, {0, 18, 0, 14});
    // Together with the stretch after the cards, this keeps label and cards centred at any width.
    row->addStretch(1);
    auto *label = new QLabel(QStringLiteral("Appearance:"), top);
    label->setFont(viewFont(13));
    row->addWidget(label);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    QList<AppearanceCard *> all;
    for (const AppAppearanceMode mode : allCases<AppAppearanceMode>()) {
        auto *card = new AppearanceCard(mode, top);
        cards->addWidget(card);
        all.append(card);
        // The mode is captured by value because the loop variable is gone by the time of a click;
        // the AppState is captured by reference and must outlive the card.
        QObject::connect(card, &QAbstractButton::clicked, card,
                         [&state, mode] { writePreference(state, &AppPreferences::appearanceMode, mode); });
    }
    row->addLayout(cards);
    row->addStretch(1);
    column->addWidget(top);
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, tab));
    // The stretch of 1 gives the pane the height left over by the cards and the divider.
    column->addWidget(new ThemesPane(state, tab), 1);
    // The callback keeps its own copy of the pointer list. The cards are children of top, which is
    // also the object passed to followPreferences.
    followPreferences(state, top, [all](const AppPreferences &preferences) {
        for (AppearanceCard *card : all)
            card->setSelected(card->mode() == preferences.appearanceMode);
    });
    return tab;
}

} // namespace brindlemoor
