#pragma once
// Blowfish and SHA-1 for the stored-password form of the registries.
//
// TCipher_Blowfish enciphers a whole value with a feedback mode of its own that no library offers:
// the feedback starts as the encryption of eight 0xFF bytes; a full block P becomes C = E(P xor F) and
// then F := C xor F; a final partial block of n bytes is P xor the first n bytes of T = E(F). The
// ciphertext is as long as the plain text. Only the single-block (ECB) calls come from libgcrypt.
// Every EncodeBuffer / DecodeBuffer call starts from a fresh feedback, so one instance serves many values.
#include <QByteArray>

class THash_SHA1 {
public:
    // The 20-byte digest of the bytes.
    static QByteArray Digest(const QByteArray& data);
};

class TCipher_Blowfish {
public:
    // The key is used whole (Blowfish takes 4 to 56 bytes; the registries give a 20-byte digest).
    explicit TCipher_Blowfish(const QByteArray& key);
    ~TCipher_Blowfish();
    TCipher_Blowfish(const TCipher_Blowfish&) = delete;
    TCipher_Blowfish& operator=(const TCipher_Blowfish&) = delete;

    QByteArray EncodeBuffer(const QByteArray& plain) const;
    QByteArray DecodeBuffer(const QByteArray& cipher) const;

    // One 8-byte block in the standard (big-endian word) form, exposed for tests of the block layer.
    void EncryptBlock(const unsigned char* in, unsigned char* out) const;
    void DecryptBlock(const unsigned char* in, unsigned char* out) const;

private:
    void InitialFeedback(unsigned char* f) const;

    void* m_handle = nullptr;  // gcry_cipher_hd_t
};
