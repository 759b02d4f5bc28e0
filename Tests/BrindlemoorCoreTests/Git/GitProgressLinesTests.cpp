#include "Git/GitProgressLines.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace brindlemoor;

namespace {

QStringList linesOf(const QByteArray &output, qsizetype chunkSize)
{
    QStringList lines;
    GitProgressLines splitter([&lines](const QString &line) { lines << line; });
    for (qsizetype start = 0; start < output.size(); start += chunkSize)
        splitter.feed(QByteArrayView(output).sliced(start, std::min(chunkSize, output.size() - start)));
    splitter.finish();
    return lines;
}

} // namespace

TEST(GitProgressLinesTest, SplitsAtCarriageReturnsAndLineFeedsWhereverTheChunksEnd)
{
    struct Case {
        QByteArray output;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\r\n\r\n", {}},
        {"Receiving objects:  45% (9/20)\rReceiving objects: 100% (20/20), done.\n",
         {"Receiving objects:  45% (9/20)", "Receiving objects: 100% (20/20), done."}},
        {"remote: one\r\nremote: two\n\nno end", {"remote: one", "remote: two", "no end"}},
        // A character whose bytes arrive in different reads stays whole.
        {"Übertragen: 50%\rÜbertragen: 100%", {QStringLiteral("Übertragen: 50%"), QStringLiteral("Übertragen: 100%")}},
    };
    for (const Case &c : cases) {
        for (const qsizetype chunkSize : {qsizetype(1), qsizetype(3), qsizetype(1000)})
            EXPECT_EQ(linesOf(c.output, chunkSize), c.lines) << c.output.toStdString() << " in chunks of " << chunkSize;
    }
}

TEST(GitProgressLinesTest, APercentageIsHowFarTheLineSaysItsPhaseIs)
{
    struct Case {
        const char *line;
        std::optional<double> fraction;
    };
    for (const Case &c : {Case{"Writing objects:  45% (9/20)", 0.45}, Case{"Receiving objects: 100% (3/3), done.", 1.0},
                          Case{"remote: Counting objects: 7% (1/14)", 0.07}, Case{"Enumerating objects: 5, done.", std::nullopt},
                          Case{"odd: 1000%", std::nullopt}, Case{"% alone", std::nullopt}}) {
        EXPECT_EQ(GitProgressLines::fraction(QString::fromUtf8(c.line)), c.fraction) << c.line;
    }
}
