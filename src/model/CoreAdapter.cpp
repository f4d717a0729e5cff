// Stand-ins until the quoting unit, the type formatter and the macro recorder of the core layer are
// merged; then each function forwards to them.
#include "model/CoreAdapter.h"

#include "core/Keywords.h"

// This value is process-wide and can be changed: QuoteStoredName and SQLDialect read it on each
// call, so a change applies to the next name quoted.
int CurrentSQLDialect = 3;

namespace core {

bool IsPlainIdentifier(const QString& name)
{
    // An empty name counts as plain, so QuoteStoredName returns it unquoted in dialect 3 as well.
    if (name.isEmpty())
        return true;
    const QChar f = name[0];
    if (!((f >= 'A' && f <= 'Z') || (f >= 'a' && f <= 'z')))
        return false;
    // Only ASCII letters, digits, _ and $ count, so a name with an accented letter is quoted.
    for (QChar c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
            return false;
    return true;
}

QString QuoteStoredName(const QString& name)
{
    // The other dialects have no quoted identifiers, so names pass through unchanged.
    if (CurrentSQLDialect != 3)
        return name;
    // A lower-case or mixed-case name must be quoted to keep its case: Name becomes "Name" while
    // NAME stays bare. Embedded double quotes are doubled, so a"b becomes "a""b".
    if (IsPlainIdentifier(name) && name == name.toUpper())
        return name;
    QString q = name;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

int SQLDialect() { return CurrentSQLDialect; }

QString TypeToSQL(int dialect, int type, int precision, int subType, int length, int scale)
{
    auto K = [](const char* w) { return Keywords().KeywordCase(QString::fromLatin1(w)); };
    // Stored scales are zero or negative, so the minus gives the positive digit count: scale -2
    // yields "2".
    const QString s = QString::number(-scale);
    auto num = [&](int defP) {
        // With no stored precision the type's default is used. For example, type 8 with scale -2
        // and precision 0 gives Numeric(9,2), or Decimal(9,2) when subType is 2.
        const int p = precision > 0 ? precision : defP;
        return (subType == 2 ? K("Decimal") : K("Numeric")) + "(" + QString::number(p) + "," + s + ")";
    };
    switch (type) {
    case 7: return scale == 0 ? K("Smallint") : num(4);
    case 8: return scale == 0 ? K("Integer") : num(9);
    case 9: return scale == 0 ? K("Integer") : num(9);
    case 10: return K("Float");
    case 11: return K("Numeric");
    case 12: return K("Date");
    case 13: return K("Time");
    case 14: return K("Char") + "(" + QString::number(length) + ")";
    case 16:
        if (dialect == 3 && subType == 0 && scale == 0)
            return "BIGINT";
        return num(15);
    case 17: return "Boolean";
    case 23: return "BOOLEAN";
    case 27: return scale == 0 ? K("Double") + " " + K("precision") : K("Numeric") + "(15," + s + ")";
    case 35: return dialect == 1 ? K("Date") : K("TIMESTAMP");
    case 37: return K("Varchar") + "(" + QString::number(length) + ")";
    case 40: return K("CSTRING") + "(" + QString::number(length) + ")";
    case 261:
        // With subType -1000000 the text is just Blob, with no SUB_TYPE clause.
        if (subType == -1000000)
            return K("Blob");
        return K("Blob") + " " + K("SUB_TYPE") + " " + QString::number(subType);
    default: return K("Integer");
    }
}

void LogStatement(int, const QString&, const QString&) {}

} // namespace core

// Stand-in for the script engine's run until it is merged: the table script holds only statements
// ended by ";" and comments.
#include "model/ModelSupport.h"
#include "model/ScriptRunner.h"
#include "platform/ibx/IBSQL.h"

void RunDuplicateScript(const QString& Text)
{
    // Splits Text into statements at semicolons that lie outside quotes and block comments, runs
    // each non-empty statement on the data module's query, and commits with retention after each
    // one.
    TIBSQL& q = model::DMQuery();
    QString rest = Text;
    QString statement;
    bool inComment = false, inString = false;
    for (int i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        statement += c;
        if (inComment) {
            if (c == '*' && i + 1 < rest.size() && rest[i + 1] == '/') {
                statement += '/';
                ++i;
                inComment = false;
            }
        } else if (inString) {
            // A doubled quote inside a literal closes and then reopens the string state, so the
            // quotes still pair up.
            if (c == '\'')
                inString = false;
        } else if (c == '/' && i + 1 < rest.size() && rest[i + 1] == '*') {
            inComment = true;
        } else if (c == '\'') {
            inString = true;
        } else if (c == ';') {
            statement.chop(1);
            QString s = statement.trimmed();
            // Statements made only of comments are not run. The loop strips several leading
            // comments, and an unclosed comment empties the text.
            while (s.startsWith("/*")) {
                const int e = s.indexOf("*/");
                s = e < 0 ? QString() : s.mid(e + 2).trimmed();
            }
            if (!s.isEmpty()) {
                q.Close();
                // Parameter checking is off while the statement runs so that colons in the script
                // are not read as parameters; it is switched back on afterwards.
                q.SetParamCheck(false);
                q.SetSQL(statement);
                q.ExecQuery();
                q.Close();
                q.SetParamCheck(true);
                // Each statement is committed before the next one runs, so later statements see
                // what earlier ones created.
                model::DMTransaction().CommitRetaining();
            }
            // Text after the last semicolon never reaches this branch and is not run.
            statement.clear();
        }
    }
}
