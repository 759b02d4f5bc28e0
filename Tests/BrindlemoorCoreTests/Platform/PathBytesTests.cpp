#include "Platform/PathBytes.h"

#include <gtest/gtest.h>

using namespace brindlemoor;

TEST(PathBytesTest, RoundTripsAnyBytes)
{
    const QByteArray cases[] = {
        QByteArray("plain/ascii.txt"),
        QByteArray("caf\xc3\xa9/\xf0\x9f\x98\x80.md"),          // valid UTF-8, with a surrogate pair
        QByteArray("latin1-\xe9-name"),                          // a stray byte
        QByteArray("\xff\xfe\x80"),                              // only stray bytes
        QByteArray("\xed\xb2\x80"),                              // an encoded surrogate is not UTF-8
        QByteArray("\xc0\xaf overlong"),                         // overlong form
        QByteArray("cut \xe2\x82"),                              // truncated sequence at the end
        QByteArray("\xf0\x9f\x98\x80\x80"),                      // a stray byte after a pair
    };
    for (const QByteArray &bytes : cases) {
        const QString text = decodePathBytes(bytes);
        EXPECT_EQ(encodePathBytes(text), bytes) << bytes.toHex().constData();
    }
}

TEST(PathBytesTest, ValidUtf8DecodesNormallyAndStrayBytesShowAsReplacement)
{
    EXPECT_EQ(decodePathBytes("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_FALSE(holdsStrayBytes(decodePathBytes("caf\xc3\xa9")));
    const QString stray = decodePathBytes("a\xe9z");
    EXPECT_TRUE(holdsStrayBytes(stray));
    EXPECT_EQ(stray.size(), 3);
    EXPECT_EQ(displayPath(stray), QStringLiteral("a\uFFFDz"));
}
