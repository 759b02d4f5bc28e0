#pragma once
// The text styles of the application's painted list rows, in one table that the views name: a row's
// title and text, its secondary line and captions, ids and shortcuts in the monospaced face. Their
// sizes and insets are in Theme/RowMetrics.h.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStaticText>
#include <Qt>

#include <optional>

class QFontMetricsF;
class QPainter;
class QRectF;
class QString;

namespace brindlemoor {

enum class TextStyle {
    rowTitle,          // a row's subject or title: 12.5, medium
    rowText,           // a row's plain first line: 12.5
    rowDescription,    // a longer text of two lines at most: 12
    rowSecondary,      // the author or subtitle under a title: 11
    rowCaption,        // a note or a date: 10.5
    rowSmall,          // 10
    rowBadge,          // a badge's word: 10, demi-bold
    sectionHeader,     // 10.5, demi-bold
    paletteTitle,      // 13, medium
    rowDetail,         // a detail beside a title (the blame gutter's author, a date): 11.5
    monoCaption,       // a short id or a branch: monospaced 10.5
    monoCaptionStrong, // monospaced 10.5, demi-bold
    monoSecondary,     // monospaced 11
    monoSecondaryStrong, // monospaced 11, demi-bold
    monoText,          // monospaced 11.5
    monoTextBold,      // monospaced 11.5, bold
};

[[nodiscard]] QFont textFont(TextStyle style);

// The fonts the text styles follow: the application's and the desktop's fixed-width one.
struct StyleFonts {
    QFont application;
    QFont fixed;

    bool operator==(const StyleFonts &) const = default;
};

// True when the fonts the styles follow are no longer `madeFor`, which then becomes them.
bool styleFontsChanged(StyleFonts &madeFor);

// A painted row's fonts and their metrics, a struct whose members are made from the text styles:
// made once for each thread that paints (a font's engines are its thread's), and again when a font
// the styles follow changes. A font made afresh for each text drawn costs a lookup of its engine,
// most of a row's paint.
template <typename Fonts>
const Fonts &rowFonts()
{
    thread_local std::optional<Fonts> fonts;
    thread_local StyleFonts madeFor;
    if (styleFontsChanged(madeFor) || !fonts) {
        fonts.reset();
        fonts.emplace();
    }
    return *fonts;
}

// One line of text centred in `rect`'s height, from its left, ending at its right or centred: drawn
// at its baseline, which skips the line layout that drawing into a rectangle makes for each text.
// `advance`: the text's width when already measured.
void drawTextLine(QPainter &painter, const QRectF &rect, const QFontMetricsF &metrics, const QString &text,
                  Qt::Alignment horizontal = Qt::AlignLeft, std::optional<double> advance = std::nullopt);

// `text` laid out once on one line in `font`, to be measured and drawn without laying it out again (a
// line or paragraph separator in it stands as a space, as a one-line draw shows it).
[[nodiscard]] QStaticText laidOutLine(const QString &text, const QFont &font);

// As drawTextLine above, for a text already laid out in the painter's font.
void drawTextLine(QPainter &painter, const QRectF &rect, const QFontMetricsF &metrics, const QStaticText &laidOut,
                  Qt::Alignment horizontal = Qt::AlignLeft);

// Texts in one font, each laid out once on one line (a line or paragraph separator in it stands as a
// space, as a one-line draw shows it): laying a text out is most of what drawing it costs, and a
// row's author, date and status letter repeat from row to row, and every text from paint to paint.
class LaidOutTexts {
public:
    explicit LaidOutTexts(const QFont &font) : m_font(font), m_metrics(font) {}

    [[nodiscard]] const QFontMetricsF &metrics() const { return m_metrics; }
    // A long scroll lays its texts out anew rather than keeping every one it passed.
    const QStaticText &operator()(const QString &text) const;
    // `text` laid out where it fits in `width`, or elided and laid out: a copy, as a later lookup may
    // clear the texts kept.
    [[nodiscard]] QStaticText fitted(const QString &text, double width, Qt::TextElideMode mode) const;

private:
    QFont m_font;
    QFontMetricsF m_metrics;
    mutable QHash<QString, QStaticText> m_texts;
};

// As above, with the text laid out once in `texts`, whose font is the painter's.
void drawTextLine(QPainter &painter, const QRectF &rect, const LaidOutTexts &texts, const QString &text,
                  Qt::Alignment horizontal = Qt::AlignLeft);

} // namespace brindlemoor
