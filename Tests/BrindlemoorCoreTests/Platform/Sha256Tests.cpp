/*
 * Compares Sha256 with known digests and with Qt's own implementation, both in one call and fed
 * piece by piece.
 */
#include "Platform/Sha256.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace brindlemoor;

TEST(Sha256Test, KnownDigests)
{
    const struct {
        QByteArray input;
        const char *hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {QByteArray(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Sha256::hexHash(c.input), QLatin1String(c.hex)) << c.input.size();
        Sha256 digest;
        digest.addData(c.input);
        EXPECT_EQ(digest.hexResult(), QLatin1String(c.hex)) << c.input.size();
    }
}

TEST(Sha256Test, PiecesOfAnySizeGiveTheWholeInputsDigestAndEachResultStartsOver)
{
    // The fixed seed gives the same input on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // The odd 17 bytes leave the last 64-byte block of the hash partly filled.
    QByteArray input(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (char &byte : input)
        byte = char(random());
    const QByteArray expected = QCryptographicHash::hash(input, QCryptographicHash::Sha256);

    Sha256 digest;
    // The second round uses the same object with no reset between, so result() itself has to start
    // over.
    for (int round = 0; round < 2; ++round) {
        qsizetype at = 0;
        // The pieces run 0, 1, 8, 57, 400, 2801, 19608, 67256 and so on: an empty one first, then
        // sizes that seldom match a block. The last is cut to what remains.
        for (qsizetype piece = 0; at < input.size(); piece = (piece * 7 + 1) % 70001) {
            const qsizetype length = std::min(piece, input.size() - at);
            digest.addData(QByteArrayView(input).sliced(at, length));
            at += length;
        }
        EXPECT_EQ(digest.result(), expected) << round;
    }
    EXPECT_EQ(Sha256::hash(input), expected);
}
