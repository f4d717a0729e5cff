/*
 * Maps Firebird character-set names and ids to Qt converters through the one kCharsets table.
 * Names are looked up without regard to case or surrounding blanks. Blank names, unknown names,
 * and entries without a Qt name go through UTF-8. A set Qt has no converter for also falls back to
 * UTF-8, so Decode and Encode never fail. FirstUnencodable finds a lost character by encoding and
 * decoding again, because the converters substitute without reporting it.
 */
#include "IBCharset.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

struct CharsetEntry {
    int id;
    const char* firebird;
    const char* qt;  // nullptr: handled as UTF-8
};

// Firebird's fixed character-set ids (RDB$CHARACTER_SETS) and the names Qt knows them by.
const CharsetEntry kCharsets[] = {
    {0, "NONE", nullptr},          {1, "OCTETS", nullptr},        {2, "ASCII", "US-ASCII"},
    {3, "UNICODE_FSS", nullptr},   {4, "UTF8", nullptr},          {5, "SJIS_0208", "Shift_JIS"},
    {6, "EUCJ_0208", "EUC-JP"},    {9, "DOS737", "IBM737"},       {10, "DOS437", "IBM437"},
    {11, "DOS850", "IBM850"},      {12, "DOS865", "IBM865"},      {13, "DOS860", "IBM860"},
    {14, "DOS863", "IBM863"},      {15, "DOS775", "IBM775"},      {16, "DOS858", "IBM00858"},
    {17, "DOS862", "IBM862"},      {18, "DOS864", "IBM864"},      {19, "NEXT", nullptr},
    {21, "ISO8859_1", "ISO-8859-1"}, {22, "ISO8859_2", "ISO-8859-2"}, {23, "ISO8859_3", "ISO-8859-3"},
    {34, "ISO8859_4", "ISO-8859-4"}, {35, "ISO8859_5", "ISO-8859-5"}, {36, "ISO8859_6", "ISO-8859-6"},
    {37, "ISO8859_7", "ISO-8859-7"}, {38, "ISO8859_8", "ISO-8859-8"}, {39, "ISO8859_9", "ISO-8859-9"},
    {40, "ISO8859_13", "ISO-8859-13"}, {44, "KSC_5601", "EUC-KR"},  {45, "DOS852", "IBM852"},
    {46, "DOS857", "IBM857"},      {47, "DOS861", "IBM861"},      {48, "DOS866", "IBM866"},
    {49, "DOS869", "IBM869"},      {50, "CYRL", nullptr},         {51, "WIN1250", "windows-1250"},
    {52, "WIN1251", "windows-1251"}, {53, "WIN1252", "windows-1252"}, {54, "WIN1253", "windows-1253"},
    {55, "WIN1254", "windows-1254"}, {56, "BIG_5", "Big5"},       {57, "GB_2312", "GB2312"},
    {58, "WIN1255", "windows-1255"}, {59, "WIN1256", "windows-1256"}, {60, "WIN1257", "windows-1257"},
    {63, "KOI8R", "KOI8-R"},       {64, "KOI8U", "KOI8-U"},       {65, "WIN1258", "windows-1258"},
    {66, "TIS620", "TIS-620"},     {67, "GBK", "GBK"},            {68, "CP943C", "Shift_JIS"},
    {69, "GB18030", "GB18030"},
};

// The hash is built on the first call, using the language's one-time static initialisation. An
// unknown name gives nullptr.
const CharsetEntry* Find(const QString& name)
{
    static const QHash<QString, const CharsetEntry*> byName = [] {
        QHash<QString, const CharsetEntry*> h;
        for (const auto& e : kCharsets)
            h.insert(QString::fromLatin1(e.firebird), &e);
        return h;
    }();
    return byName.value(name.trimmed().toUpper(), nullptr);
}

// True for a blank name, an unknown name, or an entry without a Qt name. When it is false, Find
// gives an entry with a Qt name, which the callers below rely on when they use Find(charset)->qt
// directly.
bool IsUtf8Like(const QString& charset)
{
    const CharsetEntry* e = Find(charset);
    return charset.trimmed().isEmpty() || !e || !e->qt;
}

} // namespace

namespace IBCharset {

QString NameOfId(int id)
{
    // Linear search; an id missing from the table gives an empty string.
    for (const auto& e : kCharsets)
        if (e.id == id)
            return QString::fromLatin1(e.firebird);
    return QString();
}

int MaxBytesPerChar(int id)
{
    switch (id) {
    case 3: return 3;   // UNICODE_FSS
    case 4: return 4;   // UTF8
    case 5: return 2;   // SJIS_0208
    case 6: return 2;   // EUCJ_0208
    case 44: return 2;  // KSC_5601
    case 56: return 2;  // BIG_5
    case 57: return 2;  // GB_2312
    case 67: return 2;  // GBK
    case 68: return 2;  // CP943C
    case 69: return 4;  // GB18030
    default: return 1;
    }
}

// Every name handled as UTF-8 counts as known, unknown names included; another set counts only
// when Qt provides a decoder for its name.
bool IsKnown(const QString& charset)
{
    if (IsUtf8Like(charset))
        return true;
    QStringDecoder d(Find(charset)->qt);
    return d.isValid();
}

// Stricter than IsKnown: unknown names, and entries without a Qt name other than ids 3 and 4, are
// false.
bool HasConverter(const QString& charset)
{
    const CharsetEntry* e = Find(charset);
    if (!e)
        return false;
    if (e->id == 3 || e->id == 4)
        return true;
    return e->qt && QStringDecoder(e->qt).isValid();
}

QString Decode(const QByteArray& bytes, const QString& charset)
{
    if (IsUtf8Like(charset))
        return QString::fromUtf8(bytes);
    QStringDecoder d(Find(charset)->qt);
    // A set Qt cannot convert is read as UTF-8 rather than failing.
    if (!d.isValid())
        return QString::fromUtf8(bytes);
    return d.decode(bytes);
}

QByteArray Encode(const QString& text, const QString& charset)
{
    if (IsUtf8Like(charset))
        return text.toUtf8();
    QStringEncoder e(Find(charset)->qt);
    if (!e.isValid())
        return text.toUtf8();
    return e.encode(text);
}

qsizetype FirstUnencodable(const QString& text, const QString& charset)
{
    if (IsUtf8Like(charset))
        return -1;
    const char* name = Find(charset)->qt;
    // Stateless, so the per-character checks below do not carry converter state over from earlier
    // calls.
    QStringEncoder encoder(name, QStringConverter::Flag::Stateless);
    QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
    if (!encoder.isValid() || !decoder.isValid())
        return -1;
    // The converters put a substitute (byte 1A, "?") in place of a character the set lacks, and say
    // nothing: a character is held when it comes back from its bytes. The whole text first, which is
    // the common case; then character by character to find the one that is not.
    if (QString(decoder.decode(encoder.encode(text))) == text)
        return -1;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is tested as one character; a high surrogate at the very end is tested
        // alone. Positions are in UTF-16 units: "a€" in ISO8859_1 fails as a whole, passes at 0,
        // and returns 1.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView one = QStringView(text).mid(i, n);
        if (QString(decoder.decode(encoder.encode(one))) != one)
            return i;
        i += n;
    }
    return -1;
}

QString DescribeCharacter(const QString& text, qsizetype at)
{
    // at must lie inside text. The code point is printed in upper-case hex padded to at least four
    // digits: "A" gives "\"A\" (U+0041)".
    const QString character = text.mid(at, text[at].isHighSurrogate() ? 2 : 1);
    return QStringLiteral("\"%1\" (U+%2)")
        .arg(character, QString::number(character.toUcs4().value(0), 16).toUpper().rightJustified(4, u'0'));
}

} // namespace IBCharset
