#pragma once
// TMemIniFile: an INI file held in memory, read whole on construction and written whole by UpdateFile.
//
// The configuration files of the workbench are INI files that older versions wrote and that people edit
// by hand, so the rules are those files' rules, not QSettings' (which treats [General] specially,
// compares keys case-sensitively, cuts values at ";" and quotes values with ","):
// - section and key names are compared without regard to letter case; the first of duplicates wins;
// - a value is everything after the first "=" of its line, unchanged (no escaping, no quoting), so a
//   stored password that itself begins with "=" survives;
// - lines end with LF or CR LF; leading blanks of a line and blanks around a key name are ignored;
// - lines that are not "key=value" (comments, blank lines inside a section) are kept and written back;
// - UpdateFile writes atomically (QSaveFile), so a failure never leaves a half-written file, with the
//   file mode given (owner read/write only by default: registries hold stored passwords).
// Text is UTF-8; a line that is not valid UTF-8 (written by an older version, or edited on a system
// with a single-byte character set) is read as Latin-1, so nothing of it is lost. Only that line: one
// such line must not turn the rest of the file into Latin-1. A line is written back with the bytes it
// was read with until its value is changed, so a value nobody touched never changes its bytes.
//
// Sections are found by hash, and so are the keys of a long section (the registry of databases asks for
// every key of every entry, and may hold tens of thousands of entries): reading and writing are linear
// in the size of the file. The few keys of a short section are compared in turn, which costs less
// than a hash per section (measured: a third of the time of loading 20,000 entries went to them).
#include <QByteArray>
#include <QFileDevice>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <list>
#include <stdexcept>
#include <vector>

#include "MessageError.h"

// Text of a configuration or data file: UTF-8, with every line that is not valid UTF-8 (files written
// by older versions) read as Latin-1, so that no byte is lost.
QString DecodeFileText(const QByteArray& bytes);

class EIniFileError : public EMessageError {
public:
    using EMessageError::EMessageError;
};

class TMemIniFile {
public:
    // Reads the file; a missing or unreadable file reads as empty.
    explicit TMemIniFile(const QString& fileName);

    QString FileName() const { return m_fileName; }
    // Changes the file that UpdateFile writes; the content stays.
    void Rename(const QString& fileName, bool reload);

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Decimal, or hexadecimal with "$" or "0x"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    void WriteInteger(const QString& section, const QString& key, int value);
    // True when the value is a number other than 0; not a number gives the default. Written "1" / "0".
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    void WriteBool(const QString& section, const QString& key, bool value);
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;
    void WriteFloat(const QString& section, const QString& key, double value);
    // Binary values are two hexadecimal digits per byte (written upper case). Reading stops at the first
    // pair that is not hexadecimal; a missing key gives an empty array.
    QByteArray ReadBinary(const QString& section, const QString& key) const;
    void WriteBinary(const QString& section, const QString& key, const QByteArray& value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Section names in file order.
    QStringList ReadSections() const;
    // Key names of a section in file order.
    QStringList ReadSection(const QString& section) const;
    // The section's "key=value" lines.
    QStringList ReadSectionValues(const QString& section) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);
    // Empties the content. Callers that clear and write everything again (the alias lists) still keep
    // the file's bytes of every line they write with the value it had.
    void Clear();

    // The whole content as lines, and replacing it from lines.
    QStringList GetStrings() const;
    void SetStrings(const QStringList& lines);

    // Writes the file atomically. Raises EIniFileError when it cannot be written.
    void UpdateFile(QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);

private:
    // A section or key name as a hash key: compared and hashed without regard to letter case, without
    // making a folded copy of the name.
    struct Name {
        QString text;
        friend bool operator==(const Name& a, const Name& b)
        {
            return a.text.compare(b.text, Qt::CaseInsensitive) == 0;
        }
        friend size_t qHash(const Name& n, size_t seed) noexcept { return Hash(n.text, seed); }
        static size_t Hash(const QString& name, size_t seed) noexcept;
    };

    struct Line {
        QString key;     // empty for a line that is not "key=value"
        QString value;   // the value, or the whole line when there is no key
        bool hasKey = false;
        bool fromFile = false;  // read from the file and not changed since
        // The bytes read, without the LF (a CR before it stays), when writing the text again would not
        // give them back (a Latin-1 line, another line end, blanks around the key); null otherwise.
        QByteArray raw;
    };
    struct Section {
        QString name;
        bool fromFile = false;  // the header line is written back as `raw`
        QByteArray raw;
        std::vector<Line> lines;
        QHash<Name, size_t> keys;  // key name -> its first line; only for a long section
        void IndexKeys();
    };
    using SectionIt = std::list<Section>::iterator;

    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    Section& AddSection(const QString& name);
    static const Line* FindKey(const Section& s, const QString& key);
    void Load();
    // One line of text; `bytes` are the line's bytes in the file, null for a line that is not from it;
    // `exact`: the text written again as UTF-8 with the file's line end gives those bytes.
    void AppendLine(const QString& text, const QByteArrayView* bytes, bool exact, Section*& current);
    void FinishSections();
    QByteArray FileBytes() const;
    // A line read from the file and not changed since, as it was read (without the LF).
    QByteArray FromFileBytes(const Line& l) const;

    QString m_fileName;
    std::vector<Line> m_preamble;  // lines before the first section
    // Sections in file order; a name may occur more than once (the first one counts, and is the one
    // the index holds).
    std::list<Section> m_sections;
    QHash<Name, SectionIt> m_index;
    bool m_duplicates = false;   // some section name occurs more than once
    // What Clear dropped of the lines read from the file: a line written again with the same value
    // takes its bytes from here. Keyed by section name, then key name.
    struct Original {
        QString name;
        QByteArray header;  // null when the header line was not from the file
        QHash<Name, std::pair<QString, QByteArray>> values;
    };
    QHash<Name, Original> m_original;
    bool m_bom = false;   // the file began with a UTF-8 byte-order mark; it is written again
    bool m_crlf = false;  // new lines end with CR LF, as the file's first line did
};
