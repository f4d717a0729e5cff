/*
 * Checks the Blowfish block layer against published ECB vectors in both directions, and SHA-1 of
 * an empty input. It then checks the buffer layer: fixed EncodeBuffer vectors, DecodeBuffer back
 * to the plain bytes, output exactly as long as the input for every length from 0 to 33, and each
 * call starting from fresh feedback.
 */
#include <gtest/gtest.h>

#include "platform/cipher/Cipher.h"

namespace {

QByteArray Hex(const char* h) { return QByteArray::fromHex(h); }

TEST(Blowfish, BlockLayerMatchesPublishedVectors)
{
    // Published Blowfish ECB vectors (key, plain, cipher).
    struct Case { const char* key; const char* plain; const char* cipher; };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    };
    for (const Case& c : cases) {
        TCipher_Blowfish bf(Hex(c.key));
        // One Blowfish block is 8 bytes; EncryptBlock reads 8 bytes from in and writes 8 here.
        unsigned char out[8];
        const QByteArray in = Hex(c.plain);
        bf.EncryptBlock(reinterpret_cast<const unsigned char*>(in.constData()), out);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 8).toHex().toUpper(), QByteArray(c.cipher)) << c.key;
        unsigned char back[8];
        bf.DecryptBlock(out, back);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(back), 8), in);
    }
}

TEST(Sha1, EmptyTextDigest)
{
    EXPECT_EQ(THash_SHA1::Digest(QByteArray()).toHex().toUpper(),
              QByteArray("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));
}

TEST(Blowfish, FeedbackModeVectorsUnderEmptyKeyText)
{
    // Vectors computed independently of this code for the registry's key (SHA-1 of the empty text).
    TCipher_Blowfish bf(THash_SHA1::Digest(QByteArray()));
    EXPECT_EQ(bf.EncodeBuffer("masterkey").toHex().toUpper(), QByteArray("AC09CDA5ABE240C61D"));
    EXPECT_EQ(bf.EncodeBuffer("secret").toHex().toUpper(), QByteArray("DE618214A823"));
    EXPECT_EQ(bf.EncodeBuffer(QByteArray()), QByteArray());
    EXPECT_EQ(bf.DecodeBuffer(Hex("AC09CDA5ABE240C61D")), QByteArray("masterkey"));
}

TEST(Blowfish, RoundTripKeepsLengthAcrossBlockBoundaries)
{
    TCipher_Blowfish bf(THash_SHA1::Digest("some key"));
    // Lengths 0 to 33 cover empty input, partial blocks, the exact multiples 8, 16, 24 and 32, and
    // one byte past each of them.
    for (int n = 0; n <= 33; ++n) {
        QByteArray plain;
        for (int i = 0; i < n; ++i)
            plain.append(char(i * 37 + 11));
        const QByteArray c = bf.EncodeBuffer(plain);
        // No padding is added, so the enciphered buffer is exactly as long as the plain one.
        EXPECT_EQ(c.size(), n);
        EXPECT_EQ(bf.DecodeBuffer(c), plain) << n;
    }
    // Each call starts from a fresh feedback: the same value enciphers the same way twice.
    EXPECT_EQ(bf.EncodeBuffer("0123456789abcdefXY"), bf.EncodeBuffer("0123456789abcdefXY"));
}

} // namespace
