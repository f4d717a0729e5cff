#include "IniFiles.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool ParseInt(const QString& raw, qint64& out)
{
    const QString s = raw.trimmed();
    bool ok = false;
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
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QString DecodeFileText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

TMemIniFile::TMemIniFile(const QString& fileName)
    : m_fileName(fileName)
{
    Load();
}

void TMemIniFile::Load()
{
    Clear();
    QFile f(m_fileName);
    if (m_fileName.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    QString text = DecodeFileText(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    SetStrings(lines);
}

void TMemIniFile::Rename(const QString& fileName, bool reload)
{
    m_fileName = fileName;
    if (reload)
        Load();
}

void TMemIniFile::Clear()
{
    m_preamble.clear();
    m_sections.clear();
}

void TMemIniFile::SetStrings(const QStringList& lines)
{
    Clear();
    Section* current = nullptr;
    for (const QString& raw : lines) {
        // Only leading blanks go: trailing ones may belong to a value.
        qsizetype start = 0;
        while (start < raw.size() && (raw[start] == QLatin1Char(' ') || raw[start] == QLatin1Char('\t')))
            ++start;
        const QString line = raw.mid(start);
        if (line.startsWith(QLatin1Char('[')) && line.trimmed().endsWith(QLatin1Char(']'))) {
            const QString t = line.trimmed();
            m_sections.append(Section{t.mid(1, t.size() - 2).trimmed(), {}});
            current = &m_sections.last();
            continue;
        }
        if (!current) {
            m_preamble.append(raw);
            continue;
        }
        Line entry;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !line.startsWith(QLatin1Char(';')) && !line.left(eq).trimmed().isEmpty()) {
            entry.hasKey = true;
            entry.key = line.left(eq).trimmed();
            entry.value = line.mid(eq + 1);
        } else {
            entry.value = raw;
        }
        current->lines.append(entry);
    }
    // Blank lines at a section's end are the separator that GetStrings writes again.
    for (Section& s : m_sections)
        while (!s.lines.isEmpty() && !s.lines.last().hasKey && s.lines.last().value.trimmed().isEmpty())
            s.lines.removeLast();
}

QStringList TMemIniFile::GetStrings() const
{
    QStringList out = m_preamble;
    for (const Section& s : m_sections) {
        out.append(QLatin1Char('[') + s.name + QLatin1Char(']'));
        for (const Line& l : s.lines)
            out.append(l.hasKey ? l.key + QLatin1Char('=') + l.value : l.value);
        out.append(QString());
    }
    return out;
}

const TMemIniFile::Section* TMemIniFile::FindSection(const QString& name) const
{
    for (const Section& s : m_sections)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

TMemIniFile::Section* TMemIniFile::FindSection(const QString& name)
{
    for (Section& s : m_sections)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

TMemIniFile::Section& TMemIniFile::AddSection(const QString& name)
{
    if (Section* s = FindSection(name))
        return *s;
    m_sections.append(Section{name, {}});
    return m_sections.last();
}

const TMemIniFile::Line* TMemIniFile::FindKey(const Section& s, const QString& key)
{
    for (const Line& l : s.lines)
        if (l.hasKey && SameName(l.key, key))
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
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Section& s = AddSection(section);
    for (Line& l : s.lines) {
        if (l.hasKey && SameName(l.key, key)) {
            l.value = v;
            return;
        }
    }
    s.lines.append(Line{key, v, true});
}

int TMemIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    qint64 v = 0;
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
    WriteString(section, key, QString::number(value, 'g', 17));
}

QByteArray TMemIniFile::ReadBinary(const QString& section, const QString& key) const
{
    const QString text = ReadString(section, key, QString()).trimmed();
    QByteArray out;
    out.reserve(text.size() / 2);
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
    QStringList out;
    for (const Section& s : m_sections)
        if (!out.contains(s.name, Qt::CaseInsensitive))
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
    m_sections.removeIf([&](const Section& s) { return SameName(s.name, section); });
}

void TMemIniFile::DeleteKey(const QString& section, const QString& key)
{
    if (Section* s = FindSection(section))
        s->lines.removeIf([&](const Line& l) { return l.hasKey && SameName(l.key, key); });
}

void TMemIniFile::UpdateFile(QFileDevice::Permissions permissions)
{
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EIniFileError(QStringLiteral("Cannot write the file \"%1\": %2").arg(m_fileName, f.errorString()));
    // Set before the content goes in, so a secret is never readable by others, not even for a moment.
    f.setPermissions(permissions);
    QByteArray bytes;
    for (const QString& l : GetStrings()) {
        bytes += l.toUtf8();
        bytes += '\n';
    }
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw EIniFileError(QStringLiteral("Cannot write the file \"%1\": %2").arg(m_fileName, f.errorString()));
}
