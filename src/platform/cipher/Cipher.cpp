/*
 * Provides the two primitives the stored-password form of the registries needs: a SHA-1 digest
 * computed by Qt, and a Blowfish cipher whose single-block calls go to a libgcrypt ECB handle. The
 * constructor opens and keys that handle, and the destructor closes it. EncodeBuffer and
 * DecodeBuffer run the chaining on top of EncryptBlock and DecryptBlock. Each of them builds its
 * feedback afresh through InitialFeedback, so no chaining state stays in the object between calls.
 */
#include "Cipher.h"

#include <QCryptographicHash>
#include <gcrypt.h>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace {

constexpr int kBlock = 8;

// libgcrypt must be told once, before any other call, that the application initialised it; we use
// no secure memory (the values are short registry passwords), so the plain form is enough.
void InitGcrypt()
{
    static std::once_flag once;
    // call_once runs the setup once even when the first ciphers are built on several threads at
    // the same time; the FINISHED_P query leaves a library that other code in the process has
    // already initialised as it is.
    std::call_once(once, [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_check_version(nullptr);
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
}

// The header keeps the handle as void* and does not include gcrypt.h; this turns it back into the
// libgcrypt type.
gcry_cipher_hd_t Hd(void* h) { return static_cast<gcry_cipher_hd_t>(h); }

} // namespace

QByteArray THash_SHA1::Digest(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

TCipher_Blowfish::TCipher_Blowfish(const QByteArray& key)
{
    InitGcrypt();
    gcry_cipher_hd_t hd = nullptr;
    if (gcry_cipher_open(&hd, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0) != 0)
        throw std::runtime_error("Blowfish cipher is not available");
    // A key length that Blowfish refuses fails here. The handle is closed before throwing because
    // a constructor that throws never reaches the destructor.
    if (gcry_cipher_setkey(hd, key.constData(), size_t(key.size())) != 0) {
        gcry_cipher_close(hd);
        throw std::runtime_error("Invalid Blowfish key length");
    }
    m_handle = hd;
}

TCipher_Blowfish::~TCipher_Blowfish()
{
    if (m_handle)
        gcry_cipher_close(Hd(m_handle));
}

void TCipher_Blowfish::EncryptBlock(const unsigned char* in, unsigned char* out) const
{
    gcry_cipher_encrypt(Hd(m_handle), out, kBlock, in, kBlock);
}

void TCipher_Blowfish::DecryptBlock(const unsigned char* in, unsigned char* out) const
{
    gcry_cipher_decrypt(Hd(m_handle), out, kBlock, in, kBlock);
}

void TCipher_Blowfish::InitialFeedback(unsigned char* f) const
{
    const unsigned char ones[kBlock] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EncryptBlock(ones, f);
}

QByteArray TCipher_Blowfish::EncodeBuffer(const QByteArray& plain) const
{
    unsigned char f[kBlock];
    InitialFeedback(f);

    QByteArray out(plain.size(), '\0');
    const auto* p = reinterpret_cast<const unsigned char*>(plain.constData());
    auto* c = reinterpret_cast<unsigned char*>(out.data());
    qsizetype pos = 0;
    // Only whole blocks go through this loop. For a 20-byte value, the blocks at 0 and 8 are
    // enciphered, pos ends at 16, and the last 4 bytes go to the tail below; the output is 20
    // bytes as well.
    for (; pos + kBlock <= plain.size(); pos += kBlock) {
        unsigned char x[kBlock];
        for (int i = 0; i < kBlock; ++i)
            x[i] = p[pos + i] ^ f[i];
        EncryptBlock(x, c + pos);
        for (int i = 0; i < kBlock; ++i)
            f[i] ^= c[pos + i];
    }
    if (pos < plain.size()) {
        unsigned char t[kBlock];
        // The tail is a keystream XOR, so it needs no padding. Decoding it also calls
        // EncryptBlock.
        EncryptBlock(f, t);
        for (qsizetype i = 0; pos + i < plain.size(); ++i)
            c[pos + i] = p[pos + i] ^ t[i];
    }
    return out;
}

QByteArray TCipher_Blowfish::DecodeBuffer(const QByteArray& cipher) const
{
    unsigned char f[kBlock];
    InitialFeedback(f);

    QByteArray out(cipher.size(), '\0');
    const auto* c = reinterpret_cast<const unsigned char*>(cipher.constData());
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    qsizetype pos = 0;
    for (; pos + kBlock <= cipher.size(); pos += kBlock) {
        // This inverts the encoder's step: P = D(C) xor F. F is then updated from the ciphertext
        // exactly as the encoder updated it, so both sides hold the same F at every block.
        DecryptBlock(c + pos, p + pos);
        for (int i = 0; i < kBlock; ++i) {
            p[pos + i] ^= f[i];
            f[i] ^= c[pos + i];
        }
    }
    if (pos < cipher.size()) {
        unsigned char t[kBlock];
        // F here equals the encoder's final F, so T is the same keystream and XOR gives back the
        // plain tail.
        EncryptBlock(f, t);
        for (qsizetype i = 0; pos + i < cipher.size(); ++i)
            p[pos + i] = c[pos + i] ^ t[i];
    }
    return out;
}
