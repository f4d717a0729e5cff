#pragma once
// The debugger's initial values: one row per input parameter of the debugged procedure, with the editor
// kind its type needs, the value the user entered and its Null flag, and the file ".kestrin_debugs"
// that keeps them per database alias and procedure for the next session.
//
// The window builds its "Initial value" page from the rows and writes its editors back into them; this
// class holds everything else, so it works and is tested without a display.
//
// The file lives in the user's configuration folder (it holds procedure inputs, and the program's folder
// is shared by all users and usually read-only); "conf/.kestrin_debugs" beside the executable is only
// read when the user has no file yet. It is written whole and atomically. Sections are the alias, "\"
// and the lower-cased procedure name; keys the variable names as stored; values "null", the editor's
// text (line breaks encoded so that a value stays on its line), or the day number of date-like values.
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class TInOutVar;
class TMemIniFile;

enum class TInitEditor : unsigned char {
    Text,       // character types: a memo
    DateTime,   // "date" in dialect 1, "timestamp" in dialect 3: a date and a time editor
    Date,       // "date" in dialect 3
    Time,       // "time" in dialect 3
    Number      // everything else: a TCEdit
};

struct TInitRow {
    QString Name;      // the variable's stored name
    QString VarType;
    TInitEditor Editor = TInitEditor::Number;
    bool IsNull = true;
    QString Text = QStringLiteral("0");   // Text and Number rows
    QString DateText;                     // Date and DateTime rows, as the date editor shows it
    QString TimeText;                     // Time and DateTime rows, as the time editor shows it
};

// The editor kind of a type in a dialect.
TInitEditor InitEditorFor(const QString& varType, int dialect);

// The texts the date and time editors show and read: four-digit years.
QString DateEditText(const QDate& date);
QString TimeEditText(qint64 ticks);   // the server's 1/10,000 s: a fraction when there is one
std::optional<QDate> ReadDateText(const QString& text);
std::optional<qint64> ReadTimeText(const QString& text);
// The message shown when leaving an editor with a text that is no date or no time; empty when it reads.
QString CheckDateText(const QString& text);
QString CheckTimeText(const QString& text);

// Whether a TCEdit takes a key: the text the key would produce must read as a number or the start of one
// (a sign, digits, one decimal point or comma).
bool NumberEditAccepts(const QString& resultingText);

class TDebugInitValues {
public:
    QList<TInitRow> Rows;
    // Errors met while reading saved values (a saved value that cannot be shown is dropped).
    QStringList LoadErrors;

    // "<user config>/.kestrin_debugs" (where it is written), and the file it is read from: the user's
    // when it exists, otherwise "conf/.kestrin_debugs" beside the executable when that exists.
    static QString UserFileName();
    static QString ReadFileName();
    static QString SectionName(const QString& alias, const QString& procedureName);

    // One row per input variable, filled with the values saved under the section (none: "null").
    void Build(const TInOutVar& vars, int dialect, const QString& alias, const QString& procedureName);
    void Build(const TInOutVar& vars, int dialect, const TMemIniFile& file, const QString& section);

    // The value of a row as the store keeps it (text, number, or day number); raises EDebugConvertError
    // when a date or time does not read.
    QString ValueOf(const TInitRow& row) const;

    // Every variable NULL, then each row's variable from the row. A row whose date or time does not
    // read gives "Error input data for variable " + name (error box) and false: no session may start
    // on a value the user did not mean.
    bool Take(TInOutVar& vars) const;

    // Writes every row under the section and the whole file. Raises EIniFileError when it cannot.
    void Save(const QString& alias, const QString& procedureName) const;
    void Save(TMemIniFile& file, const QString& section) const;
};
