// The painted rows' one-line texts: a subject, an author or a note from a repository can hold a line
// or paragraph separator, and a row still draws it on its one line, as wide as it shows there.

#include "Theme/TextStyles.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// The rows of the image that hold any dark pixel.
int inkedRows(const QImage &image)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

TEST(LaidOutTexts, ASeparatorInARowsTextStaysOnItsOneLine)
{
    const LaidOutTexts texts(textFont(TextStyle::rowTitle));
    const QString oneLine = QStringLiteral("first second");
    const double lineHeight = texts.metrics().height();
    for (const QChar separator : {QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator), QChar(u'\n')}) {
        SCOPED_TRACE(int(separator.unicode()));
        const QString text = QStringLiteral("first") + separator + QStringLiteral("second");
        EXPECT_LT(texts(text).size().height(), lineHeight * 1.5);
        EXPECT_DOUBLE_EQ(texts(text).size().width(), texts(oneLine).size().width());

        // Drawn in a row one line high, nothing of it lands below that line.
        QImage row(400, int(lineHeight) * 3, QImage::Format_RGB32);
        row.fill(Qt::white);
        QPainter painter(&row);
        painter.setFont(textFont(TextStyle::rowTitle));
        painter.setPen(Qt::black);
        drawTextLine(painter, QRectF(0, 0, 400, lineHeight), texts, text);
        painter.end();
        EXPECT_LE(inkedRows(row), int(lineHeight) + 1);
    }
}

} // namespace
} // namespace brindlemoor
