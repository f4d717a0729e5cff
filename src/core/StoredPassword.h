#pragma once
// The stored-password form of the registry files: "=====" followed by the Blowfish ciphertext (key: the
// SHA-1 digest of the key text) in upper-case hexadecimal. This is obfuscation kept for the files that
// exist, not protection: the key text is a setting whose default, the empty text, is what every existing
// file was written with.
#include <QString>

QString PasswordKeyText();
void SetPasswordKeyText(const QString& keyText);

// "=====" + hexadecimal; the empty password gives "=====".
QString EncipherPassword(const QString& plain);
// A value in the stored form is deciphered (hexadecimal of either case); a value in that form that is not
// valid hexadecimal gives the empty password. Any other value is taken as the plain password.
QString DecipherPassword(const QString& stored);
bool IsStoredPasswordForm(const QString& value);
