/*
 * Keeps an INI file in memory as a preamble plus a list of sections of lines, and writes it back
 * so that lines nobody changed keep their exact bytes. Load splits the file into lines and decodes
 * each one on its own. AppendLine builds the sections and lines, keeping raw bytes only where
 * encoding the text again would differ. FinishSections then trims trailing blank lines and indexes
 * the keys of long sections. Reads go through FindSection and FindKey, and every typed writer goes
 * through WriteString. Clear records what it drops in m_original so that rewritten values regain
 * their bytes, and FileBytes assembles what UpdateFile commits.
 */
#include "IniFiles.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// A section whose keys are looked up in a hash rather than one after the other.
constexpr size_t kKeyIndexFrom = 16;

bool ParseInt(const QString& raw, qint64& out)
{
    const QString s = raw.trimmed();
    bool ok = false;
    // "$1F" and "0x1F" both give 31. Surrounding blanks are trimmed. An empty string fails to
    // parse, so a missing key gives false and the caller's default.
    if (s.startsWith(QLatin1Char('$')))
        out = s.mid(1).toLongLong(&ok, 16);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        out = s.mid(2).toLongLong(&ok, 16);
    else
        out = s.toLongLong(&ok, 10);
    return ok;
}

int HexDigit(QChar c)
{
    const ushort u = c.unicode();
    // -1 marks a character that is not a hex digit; ReadBinary stops at it.
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool IsAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// One line of a file: UTF-8 when it is valid UTF-8, else Latin-1 (every byte kept as one character).
QString DecodeLine(QByteArrayView bytes, bool* isLatin1 = nullptr)
{
    if (isLatin1)
        *isLatin1 = false;
    // Pure ASCII reads the same in both encodings, so the decoder is skipped for most lines.
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    // Each line gets a new decoder, so an invalid sequence in one line cannot change how the next
    // line is read.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    if (isLatin1)
        *isLatin1 = true;
    return QString::fromLatin1(bytes);
}

// Calls f(line) for every line of the bytes, without its LF; a last line without LF counts, an empty
// one after the last LF does not.
template <typename F>
void ForEachLine(const QByteArray& bytes, qsizetype from, F f)
{
    const qsizetype n = bytes.size();
    while (from < n) {
        // Example: "a\nb" gives "a" and "b", while "a\n" gives only "a". A CR before the LF stays
        // in the view for the caller to handle.
        const qsizetype lf = bytes.indexOf('\n', from);
        const qsizetype end = lf < 0 ? n : lf;
        f(QByteArrayView(bytes.constData() + from, end - from));
        if (lf < 0)
            break;
        from = lf + 1;
    }
}

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

QString DecodeFileText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    ForEachLine(bytes, 0, [&](QByteArrayView line) {
        text += DecodeLine(line);
        text += QLatin1Char('\n');
    });
    // Every line was given an LF above. The last one is dropped when the file did not end with LF,
    // so "a\nb" comes out as "a\nb". Empty bytes give empty text.
    if (!bytes.endsWith('\n') && !text.isEmpty())
        text.chop(1);
    return text;
}

size_t TMemIniFile::Name::Hash(const QString& name, size_t seed) noexcept
{
    // Folded code point by code point, as the comparison without regard to letter case folds them.
    size_t h = 0;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A surrogate pair is joined so that case folding sees the whole code point. "ABC" and
        // "abc" then reach the same h.
        char32_t c = name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && name[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), name[++i].unicode());
        h = h * 31 + QChar::toCaseFolded(c);
    }
    return qHash(h, seed);
}

void TMemIniFile::Section::IndexKeys()
{
    keys.clear();
    // An empty keys hash is how FindKey knows to scan the lines in turn.
    if (lines.size() < kKeyIndexFrom)
        return;
    // The hash stores line positions, so any change that removes lines or shifts their order needs
    // IndexKeys again, as DeleteKey does.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].hasKey && !keys.contains(Name{lines[i].key}))   // the first of duplicates wins
            keys.insert(Name{lines[i].key}, i);
}

TMemIniFile::TMemIniFile(const QString& fileName)
    : m_fileName(fileName)
{
    Load();
}

void TMemIniFile::Load()
{
    // Clear fills m_original from the old content, and the next line then discards it. After a
    // reload, only the newly read lines can lend their bytes back.
    Clear();
    m_original.clear();
    m_bom = false;
    m_crlf = false;
    QFile f(m_fileName);
    // A missing file leaves m_bom and m_crlf false, so new lines get LF and no byte-order mark.
    if (m_fileName.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    m_bom = bytes.startsWith(kBom);
    bool first = true;
    Section* current = nullptr;
    ForEachLine(bytes, m_bom ? kBom.size() : 0, [&](QByteArrayView line) {
        const bool cr = line.endsWith('\r');
        // The first line decides the file's line end. A later line with the other ending is not
        // exact, so its bytes are kept.
        if (first)
            m_crlf = cr;
        first = false;
        bool latin1 = false;
        // The CR is cut off before decoding, so no value or key ever holds it. A Latin-1 line is
        // never exact.
        const QString text = DecodeLine(cr ? line.chopped(1) : line, &latin1);
        // A UTF-8 line with the file's line end comes out of its text again byte for byte.
        AppendLine(text, &line, !latin1 && cr == m_crlf, current);
    });
    FinishSections();
}

void TMemIniFile::Rename(const QString& fileName, bool reload)
{
    m_fileName = fileName;
    if (reload)
        Load();
}

void TMemIniFile::Clear()
{
    for (const Section& s : m_sections) {
        // operator[] creates an entry for every section, including sections not read from the
        // file; their header stays null.
        Original& o = m_original[Name{s.name}];
        // The header and values are recorded only when none were recorded yet. The first Clear,
        // and the first of duplicate names, win.
        if (s.fromFile && o.header.isNull()) {
            o.name = s.name;
            o.header = s.raw;
        }
        for (const Line& l : s.lines)
            if (l.fromFile && l.hasKey && !o.values.contains(Name{l.key}))
                o.values.insert(Name{l.key}, {l.value, FromFileBytes(l)});
    }
    m_preamble.clear();
    m_sections.clear();
    m_index.clear();
    m_duplicates = false;
}

void TMemIniFile::AppendLine(const QString& raw, const QByteArrayView* bytes, bool exact, Section*& current)
{
    // Only leading blanks go: trailing ones may belong to a value.
    qsizetype start = 0;
    while (start < raw.size() && (raw[start] == QLatin1Char(' ') || raw[start] == QLatin1Char('\t')))
        ++start;
    const QString line = raw.mid(start);
    // "  [Main] " becomes section "Main", and "[ a ]" becomes "a". Any text that begins with "["
    // and ends with "]" after trimming is taken as a header.
    if (line.startsWith(QLatin1Char('[')) && line.trimmed().endsWith(QLatin1Char(']'))) {
        const QString t = line.trimmed();
        Section s;
        s.name = t.mid(1, t.size() - 2).trimmed();
        s.fromFile = bytes != nullptr;
        if (bytes)
            s.raw = bytes->toByteArray();
        m_sections.push_back(std::move(s));
        const SectionIt it = std::prev(m_sections.end());
        // A repeated name still gets its own section in the list, but the index keeps pointing at
        // the first one.
        if (!m_index.contains(Name{it->name}))
            m_index.insert(Name{it->name}, it);
        else
            m_duplicates = true;
        current = &*it;
        return;
    }
    Line entry;
    entry.fromFile = bytes != nullptr;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A key line needs a current section, so preamble lines never hold keys. It also needs an "="
    // that is not the first character, no leading ";", and a non-blank key. "=x" is therefore kept
    // as a plain line.
    if (current && eq > 0 && !line.startsWith(QLatin1Char(';')) && !line.left(eq).trimmed().isEmpty()) {
        entry.hasKey = true;
        entry.key = line.left(eq).trimmed();
        entry.value = line.mid(eq + 1);
        // Blanks before or around the key are not in "key=value".
        exact = exact && start == 0 && entry.key.size() == eq;
    } else {
        // The untrimmed text is kept, so the leading blanks of a comment or other line are written
        // back.
        entry.value = raw;
    }
    // The bytes are kept only where writing the text again would give others: most lines need none,
    // and a registry of many entries is that many allocations lighter.
    if (bytes && !exact)
        entry.raw = bytes->toByteArray();
    std::vector<Line>& lines = current ? current->lines : m_preamble;
    if (lines.empty())
        lines.reserve(8);
    lines.push_back(std::move(entry));
}

void TMemIniFile::FinishSections()
{
    // Blank lines at a section's end are the separator that is written again.
    for (Section& s : m_sections) {
        // FileBytes writes one blank line after each section. Without this trim, every load and
        // save would add one more blank line at a section's end.
        while (!s.lines.empty() && !s.lines.back().hasKey && s.lines.back().value.trimmed().isEmpty())
            s.lines.pop_back();
        s.IndexKeys();
    }
}

void TMemIniFile::SetStrings(const QStringList& lines)
{
    // These lines are not from the file, so FileBytes ends them with the file's line end. Clear
    // still records the previous lines in m_original.
    Clear();
    Section* current = nullptr;
    for (const QString& line : lines)
        AppendLine(line, nullptr, false, current);
    FinishSections();
}

QStringList TMemIniFile::GetStrings() const
{
    QStringList out;
    for (const Line& l : m_preamble)
        out.append(l.value);
    for (const Section& s : m_sections) {
        out.append(QLatin1Char('[') + s.name + QLatin1Char(']'));
        for (const Line& l : s.lines)
            out.append(l.hasKey ? l.key + QLatin1Char('=') + l.value : l.value);
        // This mirrors the separator in FileBytes. Passing the output to SetStrings drops it again
        // in FinishSections.
        out.append(QString());
    }
    return out;
}

QByteArray TMemIniFile::FromFileBytes(const Line& l) const
{
    // A null raw means the text encodes back exactly, except for the CR that was cut off before
    // decoding, which is added back here for a CR LF file.
    if (!l.raw.isNull())
        return l.raw;
    const QByteArray text = (l.hasKey ? l.key + QLatin1Char('=') + l.value : l.value).toUtf8();
    return m_crlf ? text + '\r' : text;
}

QByteArray TMemIniFile::FileBytes() const
{
    // A line read from the file and not changed since goes back with its own bytes.
    const QByteArray eol = m_crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    QByteArray bytes;
    if (m_bom)
        bytes += kBom;
    auto put = [&](const Line& l) {
        // A line from the file gets only LF because its bytes already hold any CR.
        if (l.fromFile)
            bytes += FromFileBytes(l) + '\n';
        else
            bytes += (l.hasKey ? l.key + QLatin1Char('=') + l.value : l.value).toUtf8() + eol;
    };
    for (const Line& l : m_preamble)
        put(l);
    for (const Section& s : m_sections) {
        if (s.fromFile)
            bytes += s.raw + '\n';
        else
            bytes += (QLatin1Char('[') + s.name + QLatin1Char(']')).toUtf8() + eol;
        for (const Line& l : s.lines)
            put(l);
        // A blank separator line follows every section, the last one included.
        bytes += eol;
    }
    return bytes;
}

const TMemIniFile::Section* TMemIniFile::FindSection(const QString& name) const
{
    const auto it = m_index.constFind(Name{name});
    // List iterators stay valid while other sections are inserted or erased, so the index entries
    // stay usable.
    return it == m_index.cend() ? nullptr : &**it;
}

TMemIniFile::Section* TMemIniFile::FindSection(const QString& name)
{
    const auto it = m_index.constFind(Name{name});
    return it == m_index.cend() ? nullptr : &**it;
}

TMemIniFile::Section& TMemIniFile::AddSection(const QString& name)
{
    if (Section* s = FindSection(name))
        return *s;
    Section s;
    s.name = name;
    const auto o = m_original.constFind(Name{name});
    // The header bytes are reused only when the name matches with the same letter case; otherwise
    // the header is written from the name.
    if (o != m_original.cend() && o->name == name && !o->header.isNull()) {
        s.fromFile = true;
        s.raw = o->header;
    }
    m_sections.push_back(std::move(s));
    const SectionIt it = std::prev(m_sections.end());
    // No section of this name was found above, so the name is not in the index yet.
    m_index.insert(Name{name}, it);
    return *it;
}

const TMemIniFile::Line* TMemIniFile::FindKey(const Section& s, const QString& key)
{
    if (!s.keys.isEmpty()) {
        const auto it = s.keys.constFind(Name{key});
        // Both paths return the first line of a key, so duplicates resolve the same way whether or
        // not the section has an index.
        return it == s.keys.cend() ? nullptr : &s.lines[*it];
    }
    for (const Line& l : s.lines)
        if (l.hasKey && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

QString TMemIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Section* s = FindSection(section);
    const Line* l = s ? FindKey(*s, key) : nullptr;
    return l ? l->value : defaultValue;
}

void TMemIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // A line break inside a value would split it into two lines of the file.
    QString v = value;
    // "a\r\nb" is stored as "a  b".
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Section& s = AddSection(section);
    // FindKey takes a const Section, but s is modifiable here, and so is the line it returns.
    if (Line* found = const_cast<Line*>(FindKey(s, key))) {
        Line& l = *found;
        if (l.value == v)
            return;   // unchanged: the line keeps the bytes it was read with
        l.value = v;
        // Once the line is no longer marked as from the file and its raw bytes are cleared,
        // FileBytes rebuilds it from key and value with the file's line end.
        l.fromFile = false;
        l.raw.clear();
        return;
    }
    Line l;
    l.key = key;
    l.value = v;
    l.hasKey = true;
    // Written again after a Clear with the value it had: the file's bytes stay.
    if (const auto o = m_original.constFind(Name{section}); o != m_original.cend()) {
        const auto old = o->values.constFind(Name{key});
        if (old != o->values.cend() && old->first == v) {
            l.fromFile = true;
            l.raw = old->second;
        }
    }
    s.lines.push_back(std::move(l));
    // The index is kept in step: the new key is added to an existing hash, or the hash is built
    // once the section reaches kKeyIndexFrom lines.
    if (!s.keys.isEmpty())
        s.keys.insert(Name{key}, s.lines.size() - 1);
    else if (s.lines.size() >= kKeyIndexFrom)
        s.IndexKeys();
}

int TMemIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    qint64 v = 0;
    // "3000000000" parses as qint64 but does not fit in int, so it gives the default.
    if (!ParseInt(ReadString(section, key, QString()), v) || v < INT_MIN || v > INT_MAX)
        return defaultValue;
    return int(v);
}

void TMemIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool TMemIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    qint64 v = 0;
    if (!ParseInt(ReadString(section, key, QString()), v))
        return defaultValue;
    // "2" and "-1" read as true; "yes" gives the default.
    return v != 0;
}

void TMemIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TMemIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    bool ok = false;
    const double v = ReadString(section, key, QString()).trimmed().toDouble(&ok);
    return ok ? v : defaultValue;
}

void TMemIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    // With 17 significant digits, the text reads back as the same double.
    WriteString(section, key, QString::number(value, 'g', 17));
}

QByteArray TMemIniFile::ReadBinary(const QString& section, const QString& key) const
{
    const QString text = ReadString(section, key, QString()).trimmed();
    QByteArray out;
    out.reserve(text.size() / 2);
    // A trailing odd digit is ignored, so "1A2" gives one byte 0x1A. "1AZZ" also gives one byte,
    // because reading stops at "ZZ".
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        out.append(char(hi * 16 + lo));
    }
    return out;
}

void TMemIniFile::WriteBinary(const QString& section, const QString& key, const QByteArray& value)
{
    WriteString(section, key, QString::fromLatin1(value.toHex().toUpper()));
}

bool TMemIniFile::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString& section, const QString& key) const
{
    const Section* s = FindSection(section);
    return s && FindKey(*s, key);
}

QStringList TMemIniFile::ReadSections() const
{
    // A name that occurs again counts once, where it occurs first.
    QStringList out;
    for (const Section& s : m_sections)
        if (&s == FindSection(s.name))
            out.append(s.name);
    return out;
}

QStringList TMemIniFile::ReadSection(const QString& section) const
{
    QStringList out;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (l.hasKey)
                out.append(l.key);
    return out;
}

QStringList TMemIniFile::ReadSectionValues(const QString& section) const
{
    QStringList out;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (l.hasKey)
                out.append(l.key + QLatin1Char('=') + l.value);
    return out;
}

void TMemIniFile::EraseSection(const QString& section)
{
    const auto it = m_index.find(Name{section});
    if (it == m_index.end())
        return;
    // This erases the first section of the name, the one the index holds.
    m_sections.erase(*it);
    m_index.erase(it);
    // The later sections of the name go too; only a file that has such sections is searched for them.
    if (m_duplicates)
        m_sections.remove_if([&](const Section& s) { return s.name.compare(section, Qt::CaseInsensitive) == 0; });
}

void TMemIniFile::DeleteKey(const QString& section, const QString& key)
{
    Section* s = FindSection(section);
    if (!s)
        return;
    // Every line of the key goes, duplicates included. The index is rebuilt because the positions
    // of the lines after them have shifted.
    std::erase_if(s->lines, [&](const Line& l) { return l.hasKey && l.key.compare(key, Qt::CaseInsensitive) == 0; });
    s->IndexKeys();
}

void TMemIniFile::UpdateFile(QFileDevice::Permissions permissions)
{
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EIniFileError(QStringLiteral("Cannot write the file \"%1\": %2").arg(m_fileName, f.errorString()));
    // Set before the content goes in, so a secret is never readable by others, not even for a moment.
    f.setPermissions(permissions);
    const QByteArray bytes = FileBytes();
    // A short write or a failed commit throws; without a commit, QSaveFile leaves the existing
    // file untouched.
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw EIniFileError(QStringLiteral("Cannot write the file \"%1\": %2").arg(m_fileName, f.errorString()));
}
