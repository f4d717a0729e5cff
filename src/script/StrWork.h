#pragma once
// Quote-aware string helpers shared by the script engine, the DDL script model and the procedure
// debugger. They take SQL text apart where a quoted string counts as one word.
//
// All functions are pure. Positions are 1-based; 0 means "not found". Script text is bytes
// (QByteArray) and is compared byte for byte; the QString overloads serve callers that hold text
// already decoded and behave identically on characters (a character above 255 is never a delimiter
// and is non-printable).
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>

// A set of byte values (the delimiters that separate words).
class TCharSet {
public:
    constexpr TCharSet() = default;
    constexpr TCharSet(std::initializer_list<char> chars)
    {
        for (char c : chars)
            Include(c);
    }
    constexpr TCharSet& Include(char c)
    {
        const auto b = static_cast<unsigned char>(c);
        m_bits[b >> 6] |= std::uint64_t(1) << (b & 63);
        return *this;
    }
    constexpr bool Contains(unsigned int c) const
    {
        return c < 256 && (m_bits[c >> 6] >> (c & 63)) & 1;
    }

private:
    std::array<std::uint64_t, 4> m_bits{};
};

// Number of words; an empty text gives 0.
int QuotedWordCount(const QByteArray& text, const TCharSet& delimiters);
int QuotedWordCount(const QString& text, const TCharSet& delimiters);

// Position of the first character of the n-th word (n from 1). An empty text gives 0, n = 0 gives 1.
// With fewer than n words the result lies beyond the end of the text (length + 1 or more).
int QuotedWordPosition(int n, const QByteArray& text, const TCharSet& delimiters);
int QuotedWordPosition(int n, const QString& text, const TCharSet& delimiters);

// The n-th word; a quoted word keeps its quotes (an unterminated one runs to the end of the text).
// Empty when there is no such word.
QByteArray ExtractQuotedWord(int n, const QByteArray& text, const TCharSet& delimiters);
QString ExtractQuotedWord(int n, const QString& text, const TCharSet& delimiters);

// Printable means a code from 33 to 127; every other byte (controls, blank, the upper half) is trimmed.
QByteArray TrimLeftNonPrintable(const QByteArray& text);
QByteArray TrimRightNonPrintable(const QByteArray& text);
QByteArray TrimNonPrintable(const QByteArray& text);
QString TrimLeftNonPrintable(const QString& text);
QString TrimRightNonPrintable(const QString& text);
QString TrimNonPrintable(const QString& text);

// Text without leading and trailing blanks and control characters (codes 0 to 32); unlike the
// functions above it keeps the upper half, so text in a multi-byte encoding keeps its last letter.
QByteArray TrimBlanks(const QByteArray& text);
QString TrimBlanks(const QString& text);

// First occurrence of sub at or after start (case-sensitive); 0 when none, also for an empty text or
// substring. A start below 1 counts as 1.
int PosFrom(const QByteArray& text, const QByteArray& sub, int start);
int PosFrom(const QString& text, const QString& sub, int start);

// Occurrences of sub at or after start; overlapping occurrences each count.
int CountFrom(const QByteArray& text, const QByteArray& sub, int start);
int CountFrom(const QString& text, const QString& sub, int start);

// Every non-overlapping occurrence of oldSub replaced by newSub, searching on after each replacement.
// Without caseSensitive, letters match regardless of case (ASCII letters only for bytes); the copied
// characters always come from the unchanged text. An empty oldSub leaves the text unchanged.
QByteArray ReplaceAll(const QByteArray& text, const QByteArray& oldSub, const QByteArray& newSub,
                      bool caseSensitive);
QString ReplaceAll(const QString& text, const QString& oldSub, const QString& newSub, bool caseSensitive);
