/*
 * Converts passwords between plain text and the stored form of the registry files: a fixed prefix,
 * then upper-case hexadecimal Blowfish ciphertext keyed by the SHA-1 digest of a settable key text
 * held in one function-local static.
 */
#include "StoredPassword.h"

#include "platform/cipher/Cipher.h"

#include <QStringDecoder>

namespace {

const QString kPrefix = QStringLiteral("=====");

QString& KeyText()
{
    static QString key;  // empty: the text every existing registry file was written with
    return key;
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

QString PasswordKeyText() { return KeyText(); }
void SetPasswordKeyText(const QString& keyText) { KeyText() = keyText; }

bool IsStoredPasswordForm(const QString& value) { return value.startsWith(kPrefix); }

QString EncipherPassword(const QString& plain)
{
    // The empty password skips the cipher and is written as the bare prefix.
    if (plain.isEmpty())
        return kPrefix;
    const TCipher_Blowfish cipher(THash_SHA1::Digest(KeyText().toUtf8()));
    return kPrefix + QString::fromLatin1(cipher.EncodeBuffer(plain.toUtf8()).toHex().toUpper());
}

QString DecipherPassword(const QString& stored)
{
    if (!IsStoredPasswordForm(stored))
        return stored;
    const QString hex = stored.mid(kPrefix.size()).trimmed();
    // Odd length, any non-hex character or nothing after the prefix each give the empty password
    // without reaching the cipher.
    if (hex.size() % 2 != 0)
        return QString();
    for (QChar c : hex)
        if (!IsHexDigit(c))
            return QString();
    if (hex.isEmpty())
        return QString();
    const TCipher_Blowfish cipher(THash_SHA1::Digest(KeyText().toUtf8()));
    const QByteArray plain = cipher.DecodeBuffer(QByteArray::fromHex(hex.toLatin1()));
    // Files written on systems with a single-byte character set hold such bytes; keep them readable.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(plain);
    return utf8.hasError() ? QString::fromLatin1(plain) : text;
}
