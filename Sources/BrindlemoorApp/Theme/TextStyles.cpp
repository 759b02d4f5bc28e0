/*
 * Turns each named text style into a font and draws single lines of text, doing the layout work as
 * rarely as it can. The drawTextLine overloads share the placement helpers: a plain string is
 * drawn at its baseline, a static text at its top, and the one taking a LaidOutTexts looks the
 * text up there and passes it on to the static one. A laid-out text belongs to the font it was
 * made with, which is why rowFonts makes its fonts anew when styleFontsChanged reports a change.
 */
#include "Theme/TextStyles.h"

#include "Theme/ViewTheme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

namespace brindlemoor {

QFont textFont(TextStyle style)
{
    switch (style) {
    case TextStyle::rowTitle:
        return viewFont(12.5, QFont::Medium);
    case TextStyle::rowText:
        return viewFont(12.5);
    case TextStyle::rowDescription:
        return viewFont(12);
    case TextStyle::rowSecondary:
        return viewFont(11);
    case TextStyle::rowCaption:
        return viewFont(10.5);
    case TextStyle::rowSmall:
        return viewFont(10);
    case TextStyle::rowBadge:
        return viewFont(10, QFont::DemiBold);
    case TextStyle::sectionHeader:
        return viewFont(10.5, QFont::DemiBold);
    case TextStyle::paletteTitle:
        return viewFont(13, QFont::Medium);
    case TextStyle::rowDetail:
        return viewFont(11.5);
    case TextStyle::monoCaption:
        return monospacedFont(10.5);
    case TextStyle::monoCaptionStrong:
        return monospacedFont(10.5, QFont::DemiBold);
    case TextStyle::monoSecondary:
        return monospacedFont(11);
    case TextStyle::monoSecondaryStrong:
        return monospacedFont(11, QFont::DemiBold);
    case TextStyle::monoText:
        return monospacedFont(11.5);
    case TextStyle::monoTextBold:
        return monospacedFont(11.5, QFont::Bold);
    }
    // Reached only by a value outside the enumeration; without a default label a compiler can warn
    // about a style left out.
    return viewFont(12.5);
}

// Compares and records in one step: a second call with the same madeFor returns false until a font
// changes again, so each cache needs a StyleFonts of its own.
bool styleFontsChanged(StyleFonts &madeFor)
{
    StyleFonts now{QApplication::font(), QFontDatabase::systemFont(QFontDatabase::FixedFont)};
    if (now == madeFor)
        return false;
    madeFor = std::move(now);
    return true;
}

namespace {

// Where a line of `width` starts in `rect` for `horizontal`; `width` is asked only where needed.
template <class Width>
double lineLeft(const QRectF &rect, Qt::Alignment horizontal, Width width)
{
    if (horizontal == Qt::AlignRight)
        return rect.right() - width();
    if (horizontal == Qt::AlignHCenter)
        return rect.left() + (rect.width() - width()) / 2;
    return rect.left();
}

// The top of a line of `metrics` centred in `rect`'s height.
double lineTop(const QRectF &rect, const QFontMetricsF &metrics)
{
    // With top 10, height 24, ascent 12 and descent 4 the line starts at 10 + (24 - 16) / 2 = 14;
    // the plain string overload adds the ascent and draws at baseline 26.
    return rect.top() + (rect.height() - (metrics.ascent() + metrics.descent())) / 2;
}

} // namespace

void drawTextLine(QPainter &painter, const QRectF &rect, const QFontMetricsF &metrics, const QString &text,
                  Qt::Alignment horizontal, std::optional<double> advance)
{
    const double x = lineLeft(rect, horizontal, [&] { return advance ? *advance : metrics.horizontalAdvance(text); });
    painter.drawText(QPointF(x, lineTop(rect, metrics) + metrics.ascent()), text);
}

const QStaticText &LaidOutTexts::operator()(const QString &text) const
{
    constexpr qsizetype keptTexts = 1024;
    auto found = m_texts.find(text);
    if (found == m_texts.end()) {
        // Clearing drops the entries that earlier references point to, and an insertion may move
        // them, so a returned reference is good only until the next lookup.
        if (m_texts.size() >= keptTexts)
            m_texts.clear();
        found = m_texts.insert(text, laidOutLine(text, m_font));
    }
    return *found;
}

QStaticText laidOutLine(const QString &text, const QFont &font)
{
    // A static text breaks its lines at these; a row's text is one line.
    QString line = text;
    for (QChar &c : line)
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\n' || c == u'\r')
            c = u' ';
    QStaticText laidOut(line);
    laidOut.setTextFormat(Qt::PlainText);
    // Laid out with the font it will be drawn in, so that size() gives the width in that font and
    // the first draw is spared the work.
    laidOut.prepare(QTransform(), font);
    return laidOut;
}

QStaticText LaidOutTexts::fitted(const QString &text, double width, Qt::TextElideMode mode) const
{
    const QStaticText laidOut = (*this)(text);
    // The elided string is kept as an entry of its own, so the same fit in a later paint finds it
    // laid out.
    return laidOut.size().width() <= width ? laidOut : (*this)(m_metrics.elidedText(text, mode, width));
}

void drawTextLine(QPainter &painter, const QRectF &rect, const LaidOutTexts &texts, const QString &text,
                  Qt::Alignment horizontal)
{
    drawTextLine(painter, rect, texts.metrics(), texts(text), horizontal);
}

void drawTextLine(QPainter &painter, const QRectF &rect, const QFontMetricsF &metrics, const QStaticText &laidOut,
                  Qt::Alignment horizontal)
{
    const double x = lineLeft(rect, horizontal, [&] { return laidOut.size().width(); });
    painter.drawStaticText(QPointF(x, lineTop(rect, metrics)), laidOut);
}

} // namespace brindlemoor
