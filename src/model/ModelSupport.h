#pragma once
// What the definitions share below their own classes: the quoting rule for names read from the system
// tables, the type formatter, the data module's shared statement objects, the transaction and keyword
// rules every loader follows, and thin access to the node tree and the stream helpers.
//
// Loaders and builders in src/model go through these functions only, so the rules are written once.
#include <QString>
#include <QStringList>
#include <QHash>
#include <QList>
#include <QVariant>
#include <memory>
#include <vector>

class TIBSQL;
class TIBXSQLVAR;
class TIBDataSet;
class TIBTransaction;
class TIBDatabase;
class TqelXMLNode;
class QIODevice;

namespace model {

// Names in definitions name existing objects: quoted whenever they are not a plain upper-case
// identifier (in dialect 3), whatever the NoQuotes option says.
QString Q(const QString& name);
QString JoinQ(const QStringList& names);
bool IsPlainIdentifier(const QString& name);
// "INTEG_" followed by digits: a constraint name the server generated.
bool IsSystemConstraintName(const QString& name);

int SQLDialect();
QString DBCharset();
QString TypeText(int dialect, int fieldType, int precision, int subType, int length, int scale);

// The data module's shared objects of the current database.
TIBSQL& DMQuery();
TIBDataSet& DMDataSet();
TIBTransaction& DMTransaction();
int DMCurrentIndex();
// The default collation of each character set as the data module lists it (empty when unknown).
QString ListedDefaultCollation(const QString& charsetUpper);
void LogStatement(const QString& statement, const QString& terminator);
// Runs a DDL script through the script engine on the data module's connection and transaction: the
// first failing statement's error propagates; the engine commits at the end of the run.
void RunScript(const QString& text);

// Starts the data module's transaction unless the caller owns it (or it is already running); Commit()
// commits what it started; leaving the scope without Commit() rolls back what it started.
class LoadTransaction {
public:
    explicit LoadTransaction(bool callerOwns);
    ~LoadTransaction();
    void Commit();
    LoadTransaction(const LoadTransaction&) = delete;
    LoadTransaction& operator=(const LoadTransaction&) = delete;

private:
    bool m_started = false;
};

// Holds the keyword-case list for the duration of a load.
class KeywordsHold {
public:
    KeywordsHold();
    ~KeywordsHold();
    KeywordsHold(const KeywordsHold&) = delete;
    KeywordsHold& operator=(const KeywordsHold&) = delete;
};

// True when the server's system table has the column (newer servers add columns), asked on the data
// module's query in its transaction.
bool HasSystemColumn(const QString& table, const QString& column);

// The columns of RDB$FIELDS a domain is read from, each qualified by `alias` and named, so that its texts
// can be read as their stored bytes (StoredBytesQuery); RDB$FIELD_PRECISION only when the server has it.
QString DomainColumns(const QString& alias, bool precision);

// "[l1:u1,l2:u2]": the bounds of an array domain (RDB$FIELD_SOURCE of a column), in dimension order,
// read on the data module's query.
QString LoadArrayBounds(const QString& fieldSource);

// Raises EIBError "<what> <name> not found".
[[noreturn]] void RaiseNotFound(const QString& what, const QString& name);

// Dataset helpers on the current row: text with trailing blanks removed, integer (0 for NULL).
QString DsText(const TIBDataSet& ds, const QString& field);
QString DsRawText(const TIBDataSet& ds, const QString& field);
int DsInt(const TIBDataSet& ds, const QString& field);
bool DsIsNull(const TIBDataSet& ds, const QString& field);
bool DsHasField(const TIBDataSet& ds, const QString& field);
QString QText(TIBSQL& q, const QString& field);
// Read through CatalogueValue: a column of a StoredBytesQuery comes decoded from its stored bytes.
QString QRawText(TIBSQL& q, const QString& field);
int QInt(TIBSQL& q, const QString& field);
bool QIsNull(TIBSQL& q, const QString& field);

// System tables keep names and the text of objects (descriptions, sources, defaults, checks, exception
// messages) in UNICODE_FSS. Through a connection of another character set the server converts them to that
// set, and one character the set has no place for fails the whole read ("Cannot transliterate character
// between character sets"). Catalogue queries read them as their stored bytes instead and decode them as
// UTF-8, whatever the registration's set; the user's own rows keep coming through the connection's set.
//
// The query with each item of its top-level select list that is one of those columns, written plainly
// (qualified or not, with or without an alias), read as bytes under the name it had. Other items, "*",
// and a statement with UNION (whose parts must agree in type) are left as written.
QString StoredBytesQuery(const QString& sql);
// A value of a catalogue query as text: bytes asked for as such (OCTETS, a binary blob) are decoded as
// UTF-8, anything else is what the connection gives.
QVariant CatalogueValue(TIBXSQLVAR& field);
// The same for a column of a query run through StoredBytesQuery, with a text too long to be read as bytes
// taken from the column beside it.
QVariant CatalogueValue(TIBSQL& query, int column);

// A query result read whole on the data module's query: rows by number, columns by name (any letter
// case). Loaders read through it, so that one object's rows and every object's rows (read once, then
// split by owner) go through the same code.
class TRowSet {
public:
    // Runs the SQL (read through StoredBytesQuery) with the named text parameters; blob columns are read
    // as text.
    static TRowSet Run(const QString& sql, const QList<QPair<QString, QString>>& params = {});
    int Count() const { return int(m_rows.size()); }
    bool Has(const QString& column) const { return m_columns->contains(column.toLower()); }
    QString Raw(int row, const QString& column) const;   // empty for NULL
    QString Text(int row, const QString& column) const;  // trailing blanks removed
    int Int(int row, const QString& column) const;        // 0 for NULL
    qint64 Int64(int row, const QString& column) const;
    bool IsNull(int row, const QString& column) const;
    // The rows split by the text (trailing blanks removed) of one column, each part in result order.
    QHash<QString, TRowSet> SplitBy(const QString& column) const;

private:
    const QVariant& Value(int row, const QString& column) const;
    std::shared_ptr<QHash<QString, int>> m_columns = std::make_shared<QHash<QString, int>>();
    QList<QList<QVariant>> m_rows;
};

// The objects of a loader that reads every object's rows at once: one per owner of the split rows
// (TRowSet::SplitBy), in name order, each named and then filled by fill(object, name).
template <class T, class Fill>
std::vector<std::unique_ptr<T>> LoadEachByName(const QHash<QString, TRowSet>& owners, Fill fill)
{
    QStringList names = owners.keys();
    names.sort();
    std::vector<std::unique_ptr<T>> result;
    result.reserve(names.size());
    for (const QString& name : names) {
        auto object = std::make_unique<T>();
        object->SetName(name);
        fill(*object, name);
        result.push_back(std::move(object));
    }
    return result;
}

QString TrimRight(const QString& s);
// Every CR LF and every lone LF (and lone CR) made CR LF.
QString ToCRLF(const QString& s);
// A default as stored ("DEFAULT 0", "default 'x'") without its keyword, trimmed.
QString StripDefault(const QString& stored);
// A stored text (a default, a computed or check source, a parameter default) as it is written into a
// statement: unchanged, with a line break after it when its last line ends in a "--" comment, which
// would otherwise swallow the "," or ")" or ";" that follows.
QString StoredText(const QString& stored);
// The condition of a stored CHECK clause ("check (value > 0) -- note"): the text inside the
// parentheses that follow CHECK, line breaks made CR LF; empty when there is no CHECK.
QString StoredCheckCondition(const QString& stored);
// A stored clause (trimmed) while `taken` is still what take() gives of it; empty when there is none
// or the definition was edited since.
QString KeptClause(const QString& stored, const QString& taken, QString (*take)(const QString&));
// The clauses of a column or domain. A definition keeps the stored clause (rdb$default_source,
// rdb$validation_source) beside what was taken from it: while that is unchanged the clause is written
// byte for byte as stored; an edited or built definition gets the clause written from its parts.
QString DefaultClause(const QString& storedClause, const QString& defaultSource);
QString CheckClause(const QString& storedClause, const QString& condition);
// Lines of a text split at CR, LF or CR LF.
QStringList SplitLines(const QString& s);

// Index of the first occurrence of the word (any letter case) as a whole word outside comments, string
// literals and quoted names; -1 when none.
int FindKeyword(const QString& text, const QString& word);

// Node tree.
TqelXMLNode* XAdd(TqelXMLNode* parent, const QString& name, const QVariant& value = QVariant(),
                  bool textFlag = false);
void XAttr(TqelXMLNode* node, const QString& name, const QVariant& value);
TqelXMLNode* XFind(TqelXMLNode* node, const QString& name);
TqelXMLNode* XFirst(TqelXMLNode* node);
TqelXMLNode* XNext(TqelXMLNode* node);
QString XValue(TqelXMLNode* node);
QString XChildValue(TqelXMLNode* node, const QString& name);
QVariant XAttrValue(TqelXMLNode* node, const QString& name, const QVariant& def = QVariant());
QString XAttrText(TqelXMLNode* node, const QString& name, const QString& def = QString());
int XAttrInt(TqelXMLNode* node, const QString& name, int def = 0);
bool XAttrBool(TqelXMLNode* node, const QString& name, bool def = false);
void XSaveStrings(TqelXMLNode* node, const QStringList& list);
void XLoadStrings(TqelXMLNode* node, QStringList& list);

// Stream helpers.
QString SReadString(QIODevice* s);
int SReadInt(QIODevice* s);
// An item count: negative, or more than the bytes that remain (every item takes at least one),
// raises EStreamError before anything is allocated.
int SReadCount(QIODevice* s);
void SReadStrings(QIODevice* s, QStringList& list);

} // namespace model
