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
// Text is UTF-8; a file that is not valid UTF-8 is read as Latin-1, so nothing of it is lost.
#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "MessageError.h"

// Text of a configuration or data file: UTF-8, or Latin-1 when the bytes are not valid UTF-8 (files
// written by older versions), so that no byte is lost.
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
    void Clear();

    // The whole content as lines, and replacing it from lines.
    QStringList GetStrings() const;
    void SetStrings(const QStringList& lines);

    // Writes the file atomically. Raises EIniFileError when it cannot be written.
    void UpdateFile(QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);

private:
    struct Line {
        QString key;     // empty for a line that is not "key=value"
        QString value;   // the value, or the whole line when there is no key
        bool hasKey = false;
    };
    struct Section {
        QString name;
        QList<Line> lines;
    };

    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    Section& AddSection(const QString& name);
    static const Line* FindKey(const Section& s, const QString& key);
    void Load();

    QString m_fileName;
    QStringList m_preamble;  // lines before the first section
    QList<Section> m_sections;
};
