#pragma once
// Identifier quoting and SQL text helpers shared by every SQL generator and many windows, and the
// process-wide SQL dialect that quoting follows.
//
// Positions are 1-based with 0 for "none", as the callers' algorithms count them.
#include <QString>
#include <QStringList>

class TIBDataSet;

// The SQL dialect used for quoting and by the DDL builders: 3 at start; set by the data module and by
// the windows that switch databases.
extern int CurrentSQLDialect;
// Position of "Blob" in the type list last filled by FillFieldTypeList (9 or 11).
extern int BlobTypeIndex;

// Which kind of name is being quoted.
//  Typed:  a name a person typed (an editor's name field, a script). The option NoQuotes decides
//          whether a mixed-case plain name keeps its case (quoted) or is left for the server to
//          upper-case (bare).
//  Stored: a name read from the system tables; it names an existing object exactly, so in dialect 3 it
//          is quoted whenever it is not a plain upper-case identifier, whatever NoQuotes says
//          (otherwise dropping the table "Foo" would drop FOO).
enum class TNameKind { Typed, Stored };

// A letter A-Z/a-z, then letters, digits, "_" or "$". The empty text counts as plain.
bool IsValidIdentifier(const QString& name);
// The name for SQL text: only in dialect 3 (CurrentSQLDialect) is it put in double quotes, with inner
// double quotes doubled, when the rule of its kind asks for it or when it is a keyword (a typed keyword
// left to the server's upper-casing is quoted in upper case, so it still names the same object).
QString QuoteIdentifier(const QString& name, TNameKind kind = TNameKind::Typed);
// The same under a given dialect instead of CurrentSQLDialect (for work off the GUI thread).
QString QuoteIdentifier(const QString& name, TNameKind kind, int dialect);
// The debugger's variant: quoted in dialect 3 when it is not plain, or when it has lower-case letters
// and its quoted form occurs in the statement text.
QString QuoteIdentifierIfQuotedIn(const QString& name, const QString& statementText);
// Inverse of quoting: a name that begins with a double quote loses its enclosing quotes and has its
// doubled quotes undoubled; any other name is returned unchanged.
QString UnquoteIdentifier(const QString& name);
// Keywords of the current server kind (the data module sets them with its syntax list; until then the
// Firebird list). In dialect 3 a name that is one of them is quoted whatever its kind and NoQuotes say:
// `drop table ORDER` is refused as "Token unknown" where `drop table "ORDER"` names the same table.
void SetQuotingKeywords(const QString& keywordLines);
bool IsQuotingKeyword(const QString& upperName);
// QuoteIdentifier of each name, joined with "," (no blanks).
QString JoinQuotedNames(const QStringList& names, TNameKind kind = TNameKind::Typed);

// Connection strings. Forms understood:
//   "/path" or "C:\path" or "path"     local (server name "Local Server")
//   "host:path", "host/port:path"       TCP
//   "[ipv6]:path", "[ipv6]/port:path"   TCP to an IPv6 address
//   "inet://host[:port]/path" (also inet4://, inet6://)   TCP; the server name becomes "HOST" or
//                                       "HOST/PORT", the path what follows the host's "/"
//   "xnet://path"                       local
//   "wnet://host/path", "\\host\path"   named pipe
inline constexpr const char* LocalServerName = "Local Server";
// Protocol codes of the data-access layer's services.
enum TServerProtocol : int { spTCP = 0, spSPX = 1, spNamedPipe = 2, spLocal = 3 };

QString ExtractServerName(const QString& connectionString);
QString ExtractDatabasePath(const QString& connectionString);
int GetServerProtocol(const QString& serverName, const QString& connectionString);

// The SQL type text of a system-table type code (RDB$FIELD_TYPE) with its precision, sub-type,
// character length and scale (negative, as stored). Keywords pass through the preferred keyword case
// (TKeywords::KeywordCase; callers acquire the list around their use). Type 16 with sub-type 0 and scale 0 is BIGINT in dialect 3 and 23 is
// BOOLEAN, so that a recreated Firebird 3 column keeps its type.
QString FieldTypeToSQL(int dialect, int fieldType, int precision, int subType, int length, int scale);

// Position of `word` in `text`, in any letter case, outside /* */ comments and as a whole word; 0 when
// none.
int FindWordOutsideComments(const QString& word, const QString& text);
// Every character of `chars` that stands outside double-quoted parts replaced by `replacement`.
QString ReplaceCharsOutsideQuotes(const QString& text, const QString& chars, QChar replacement);
// Every TAB replaced by blanks up to the next multiple of `tabWidth` (columns counted in the output,
// from the start of each line).
void ExpandTabs(QString& text, int tabWidth);

// The first direct child of a tree node whose caption (column 0) equals `text` exactly; nullptr when
// there is none or no node. Works on any item type with childCount(), child(i) and text(column).
template <class Node>
Node* FindChildNode(Node* node, const QString& text)
{
    if (!node)
        return nullptr;
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text)
            return node->child(i);
    return nullptr;
}
// The object name in an explorer caption: cut two characters before "Comment", then before "[Table:",
// trimmed each time.
QString ExtractObjectName(const QString& caption);

// The display format a grid column of that SQL type (SQL_* of the client library) gets from the
// GridFormatSettings options: integers IntegerFormat, floating and scaled numbers FloatFormat, dates
// and times DateFormat, everything else none.
QString DisplayFormatForType(int sqlType, int scale);
// Which of those formats a column of that SQL type takes (None for every other type and for 0).
enum class TDisplayFormatKind { None, Integer, Float, Date };
TDisplayFormatKind DisplayFormatKind(int sqlType, int scale);
// The display format of each column of the dataset.
QStringList ApplyDisplayFormats(const TIBDataSet& dataset);

// A text kept on one line: every line break (CR LF, a bare LF or a lone CR) stored as the bytes 4 and 3;
// decoding gives CR LF.
QString EncodeLineBreaks(const QString& text);
QString DecodeLineBreaks(const QString& text);

// The type names the editors offer; sets BlobTypeIndex. Dialect 1: Integer .. Date, Blob (9), Boolean;
// dialect 3: Integer .. Date, Time, TimeStamp, Blob (11), Bigint, Boolean.
void FillFieldTypeList(int dialect, QStringList& list);
// The default values the editors offer.
void FillDefaultValueList(int dialect, QStringList& list);

// The explorer's object summary "main text" #5 "owner" #5 "description": the first part, and the
// third (the description).
QString DescriptionFirstPart(const QString& summary);
QString DescriptionThirdPart(const QString& summary);

// Object kinds (0 table ... 7 exception, 8 other) and the explorer's images.
int ObjectTypeFromImage(int imageIndex);
int ImageFromObjectType(int objectKind);

// True for the tables of the server's own catalogue (compared without regard to case).
bool IsSystemTable(const QString& tableName);

// A DDL text turned into its ALTER form: the first word CREATE (a whole word, in any letter case)
// becomes ALTER; a leading closed /* */ comment stays in front; without CREATE, "ALTER " goes in front.
QString MakeAlterStatement(const QString& ddl);
// The text without the characters " * / : < > ? \ and |.
QString MakeValidFileName(const QString& text);
