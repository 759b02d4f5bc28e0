#include "CommitViews/AuthorAvatar.h"

#include "Text/Graphemes.h"
#include "Theme/TextStyles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace brindlemoor::AuthorAvatar {

namespace {

// Words between Unicode white space, without those that open with "(" (a "(Work)" note).
QStringList wordsOf(const QString &text)
{
    QStringList words;
    QString word;
    const auto endWord = [&] {
        if (!word.isEmpty() && !word.startsWith(QLatin1Char('(')))
            words.append(word);
        word.clear();
    };
    for (const QChar c : text) {
        if (c.isSpace())
            endWord();
        else
            word.append(c);
    }
    endWord();
    return words;
}

// The first `count` user-perceived characters.
QString leading(const QString &text, qint64 count)
{
    qsizetype end = 0;
    qint64 seen = 0;
    Graphemes::forEach(text, [&](qsizetype start, qsizetype length) {
        if (seen++ < count)
            end = start + length;
    });
    return text.left(end);
}

QString pair(const QString &first, const QString &second)
{
    return leading(first, 1) + leading(second, 1);
}

QString fromWords(const QString &name)
{
    QString spaced = name;
    spaced.replace(QLatin1Char('.'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    const QStringList words = wordsOf(spaced);
    if (words.size() >= 2)
        return pair(words.first(), words.last());
    if (words.size() == 1)
        return leading(words.first(), 2);
    return QStringLiteral("?");
}

QString beforeUpperCasing(const QString &trimmed)
{
    const qsizetype comma = trimmed.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        const QStringList family = wordsOf(trimmed.left(comma));
        const QStringList given = wordsOf(trimmed.mid(comma + 1));
        if (family.size() == 1 && !given.isEmpty())
            return pair(given.first(), family.first());
        if (family.size() >= 2)
            return pair(family.first(), family.last());
    }
    return fromWords(trimmed);
}

// The initials' font at `pixels` with its initials laid out once, made once for each size and
// thread and again when the fonts the text styles follow change: every avatar of a list is one
// size, a font made afresh for each looks its engine up again, and a list's authors repeat.
struct InitialsText {
    QFont font;
    LaidOutTexts texts;
};

const InitialsText &initialsText(double pixels)
{
    thread_local StyleFonts madeFor;
    thread_local std::vector<std::pair<double, std::unique_ptr<InitialsText>>> bySize;
    if (styleFontsChanged(madeFor))
        bySize.clear();
    for (const auto &[size, text] : bySize)
        if (size == pixels)
            return *text;
    const QFont font = viewFont(pixels, QFont::Medium);
    bySize.emplace_back(pixels, std::make_unique<InitialsText>(InitialsText{font, LaidOutTexts(font)}));
    return *bySize.back().second;
}

} // namespace

QString initials(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    return leading(beforeUpperCasing(trimmed).toUpper(), 2);
}

QString accessibleLabel(const QString &authorName)
{
    return authorName.isEmpty() ? QStringLiteral("Author avatar") : QStringLiteral("Avatar of ") + authorName;
}

void paint(QPainter &painter, const QRectF &rect, const QString &initials, const ViewColors &colors)
{
    const QRectF circle = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.isDark ? QColor::fromRgbF(0.27F, 0.28F, 0.31F) : QColor::fromRgbF(0.86F, 0.88F, 0.91F));
    painter.drawEllipse(circle);
    const double factor = Graphemes::count(initials) <= 1 ? 0.44 : 0.38;
    const InitialsText &text = initialsText(std::max(circle.height() * factor, 9.5));
    painter.setFont(text.font);
    painter.setPen(colors.isDark ? QColor::fromRgbF(1, 1, 1, 0.76F) : QColor::fromRgbF(0.26F, 0.29F, 0.34F));
    // The same pixels as a centred one-line draw, without laying the text out again.
    drawTextLine(painter, circle, text.texts, initials, Qt::AlignHCenter);
    painter.restore();
}

} // namespace brindlemoor::AuthorAvatar
