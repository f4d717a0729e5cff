/*
 * Writes a database's metadata, and on request its rows, as a script onto a QIODevice. Catalogue
 * queries go through Read, inside a read-only snapshot transaction that Start opens and Finish
 * commits, and come back whole as text in a TRows. Extract orders the sections so that each object
 * follows what it needs: header and lookups, then filters, functions, collations, domains, tables,
 * generators, exceptions, stubs, package headers and views, then data, keys and checks, then PSQL
 * bodies and triggers under a switched terminator, then grants and the descriptions held back in
 * m_lateComments. IsSelected over the sorted ObjectList picks objects, and the Abort flag set
 * through the progress handler ends each section early.
 */
#include "tools/ExtractClass.h"

#include <QHash>
#include <QSet>
#include <ibase.h>
#include <algorithm>

#include "core/DBList.h"
#include "core/SQLUtils.h"
#include "model/ModelSupport.h"
#include "model/SQLObject.h"
#include "model/SQLTrigger.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBCharset.h"
#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"
#include "tools/DoubleLiteral.h"

namespace {

// The line end of the script; also used inside view column lists and after a source that ends in a
// line comment.
const QString CRLF = QStringLiteral("\r\n");

// Trims only trailing spaces, the padding of CHAR catalogue values: "AB  " gives "AB", while tabs
// and line breaks stay.
QString RTrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// Example: O'Brien becomes 'O''Brien'.
QString Literal(QString s)
{
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// A value's literal. Control characters go as ASCII_CHAR joins, never raw inside the quotes: the
// script's own lines end with CR LF and an editor may make every line end alike, a runner that reads
// the script line by line gives back a CR LF inside a literal as LF alone, and a NUL ends the text
// where an editor or a runner takes it as a C string. A tab stays as it is.
QString ValueLiteral(const QString& s)
{
    // Each control character splits the text: parts holds the quoted pieces and codes the
    // characters between them, so parts always has one entry more than codes.
    QStringList parts;
    QList<ushort> codes;
    qsizetype from = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const ushort c = s.at(i).unicode();
        // Example: "A\r\nB" becomes 'A'||ASCII_CHAR(13)||''||ASCII_CHAR(10)||'B', with an empty
        // piece between two adjacent control characters.
        if (c >= 0x20 || c == '\t')
            continue;
        parts << Literal(s.mid(from, i - from));
        codes << c;
        from = i + 1;
    }
    // Text without control characters is one plain literal.
    if (parts.isEmpty())
        return Literal(s);
    parts << Literal(s.mid(from));
    QString out = parts.first();
    for (qsizetype i = 0; i < codes.size(); ++i)
        out += QStringLiteral("||ASCII_CHAR(%1)||").arg(codes.at(i)) + parts.at(i + 1);
    return out;
}

bool IsTextType(int type, int subType)
{
    // Type 261 counts only with sub type 1; the other three codes count whatever their sub type.
    return type == 14 || type == 37 || type == 40 || (type == 261 && subType == 1);
}

bool IsSystemName(const QString& name)
{
    // WriteGrants uses this to skip grants on objects with these prefixes.
    return name.startsWith(QLatin1String("RDB$")) || name.startsWith(QLatin1String("MON$"))
           || name.startsWith(QLatin1String("SEC$"));
}

// The frame line Box writes above and below each section title.
const char* const kSectionLine = "/***********************************/";

} // namespace

// Every row of a small catalogue query, read once: values as text (trailing blanks removed), NULL
// kept apart. Column lookup by the upper-case name or alias.
struct TExtractMetadata::TRows {
    // Maps the upper-case column name to its position; with two columns of one name the first
    // wins.
    QHash<QString, int> index;
    QList<QList<QVariant>> data;

    int Count() const { return int(data.size()); }
    // An unknown name throws the same EIBError as a failing database call, so it ends the
    // extraction like one.
    int Col(const char* name) const
    {
        const auto it = index.constFind(QString::fromLatin1(name).toUpper());
        if (it == index.constEnd())
            throw EIBError(QStringLiteral("Column \"%1\" not found").arg(QLatin1String(name)));
        return *it;
    }
    // A NULL reads as an empty text in S and as 0 in I, so callers test Null where an empty text
    // or 0 is a real value.
    bool Null(int row, const char* name) const { return data[row][Col(name)].isNull(); }
    QString S(int row, const char* name) const { return RTrim(data[row][Col(name)].toString()); }
    // The text as stored (sources keep their trailing blanks; only the end is trimmed of line breaks
    // and blanks by the callers that want it).
    QString Raw(int row, const char* name) const { return data[row][Col(name)].toString(); }
    qint64 I(int row, const char* name) const { return data[row][Col(name)].toLongLong(); }
};

// The device is written by WriteLine and rewound by Extract, so it must outlive every extraction
// and allow seek.
TExtractMetadata::TExtractMetadata(QIODevice* output) : m_out(output) {}

TExtractMetadata::~TExtractMetadata()
{
    // An open transaction is committed and, when that fails, rolled back; errors are swallowed
    // because a destructor must not throw.
    if (m_tr && m_tr->Active()) {
        try {
            m_tr->Commit();
        } catch (const EIBError&) {
            try {
                m_tr->Rollback();
            } catch (const EIBError&) {
            }
        }
    }
}

void TExtractMetadata::SetSource(TIBDatabase* db, const TExtractSource& source)
{
    m_db = db;
    m_source = source;
    // Each source gets a new transaction: read-only, concurrency (one snapshot for every query
    // until Finish) and nowait (a lock conflict fails at once instead of waiting).
    m_tr = std::make_unique<TIBTransaction>(db);
    m_tr->SetParams({QStringLiteral("read"), QStringLiteral("concurrency"), QStringLiteral("nowait")});
}

void TExtractMetadata::SetDBIndex(int index)
{
    // The alias, path, user and character set come from the registered list at that index, and the
    // database object is the list's own.
    DBIndex = index;
    TDBList* list = DBList();
    TExtractSource s;
    s.Alias = list->GetAlias(index);
    s.ConnectionString = list->GetDBPath(index);
    s.UserName = list->GetUserName(index);
    s.Charset = list->GetCharset(index);
    SetSource(list->GetDatabase(index), s);
}

void TExtractMetadata::Start()
{
    // Throws when no database is set or it is not connected, before any query is run.
    if (!m_db || !m_db->Connected())
        throw EIBError(QStringLiteral("The database to extract is not connected"));
    // A transaction already open is reused, so a second Start before Finish shares the first one's
    // snapshot.
    if (!m_tr->Active())
        m_tr->StartTransaction();
}

void TExtractMetadata::Finish()
{
    // A second Finish finds no active transaction and does nothing.
    if (m_tr && m_tr->Active())
        m_tr->Commit();
}

TExtractMetadata::TRows TExtractMetadata::Read(const QString& sql, const QStringList& params)
{
    TIBSQL q(m_db);
    q.SetTransaction(m_tr.get());
    // Names, descriptions, sources, defaults, checks and messages come as their stored bytes: through a
    // registration of another set one character it has no place for would fail the whole extraction.
    q.SetSQL(model::StoredBytesQuery(sql));
    // Parameters are bound by position, each as a string.
    for (int i = 0; i < params.size(); ++i)
        q.Params()[i].SetAsString(params[i]);
    q.ExecQuery();
    TRows rows;
    // Every row is read before the query closes, so TRows stays usable after the transaction is
    // committed.
    const int n = q.FieldCount();
    for (int i = 0; i < n; ++i) {
        const QString name = q.Field(i).Name().toUpper();
        if (!rows.index.contains(name))
            rows.index.insert(name, i);
    }
    while (!q.Eof()) {
        QList<QVariant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            // A text read as bytes (or NULL, which may stand for a long text in the column beside it) is
            // decoded from what is stored; every other value keeps the text the connection gives.
            TIBXSQLVAR& f = q.Field(i);
            const bool stored = f.IsNull() || (!f.IsBlob() && f.CharsetId() == 1);
            row.append(stored ? model::CatalogueValue(q, i) : QVariant(f.AsString()));
        }
        rows.data.append(std::move(row));
        q.Next();
    }
    q.Close();
    return rows;
}

// One hook for every extractor: WriteTableRows calls it with the table and its count of rows
// written after each INSERT.
std::function<void(const QString&, qint64)> TExtractMetadata::RowWrittenHook;

// The handler may set Abort; the result is false from then on until Extract clears Abort, and
// without a handler only an Abort set before stops.
bool TExtractMetadata::Progress(int max, int position)
{
    if (OnProgress)
        OnProgress(max, position, Abort);
    return !Abort;
}

bool TExtractMetadata::SectionProgress(int start, int range, int count, int done)
{
    // Maps item done of count onto start..start+range of 100. Example: start 10, range 20, count
    // 4, done 3 gives 10 + int(5*3 + 0.5) = 25; count 0 gives start.
    const int pos = count > 0 ? start + int(double(range) / count * done + 0.5) : start;
    return Progress(100, pos);
}

// ---- object list -------------------------------------------------------------------------------

void TExtractMetadata::LoadObjectList()
{
    // Runs in a transaction of its own; the list is sorted afterwards because IndexOfSelected
    // searches it by halves.
    Start();
    ObjectList = ReadObjects(true);
    Finish();
    SortObjectList();
}

// Every user object of the database, kind by kind (progress after each kind when asked).
QList<TExtractObject> TExtractMetadata::ReadObjects(bool progress)
{
    QList<TExtractObject> objects;
    struct Step {
        QString sql;
        int kind;
    };
    // Eight kinds, read in this order; relation types 4 and 5 are the temporary tables WriteTables
    // recognises, listed here though WriteData reads types 0 and 2 only.
    const Step steps[] = {
        {"select rdb$relation_name from rdb$relations where rdb$view_blr is null"
         " and coalesce(rdb$system_flag,0)=0 and coalesce(rdb$relation_type,0) in (0,2,4,5)", ekTable},
        {"select rdb$relation_name from rdb$relations where rdb$view_blr is not null"
         " and coalesce(rdb$system_flag,0)=0", ekView},
        {"select rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag,0)=0"
         " and rdb$package_name is null", ekProcedure},
        {"select t.rdb$trigger_name from rdb$triggers t where " + UserTriggerCondition(QStringLiteral("t")), ekTrigger},
        {"select rdb$field_name from rdb$fields where rdb$field_name not starting with 'RDB$'"
         " and coalesce(rdb$system_flag,0)=0", ekDomain},
        {"select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag,0)=0", ekGenerator},
        {"select rdb$function_name from rdb$functions where coalesce(rdb$system_flag,0)=0"
         " and rdb$package_name is null", ekFunction},
        {"select rdb$exception_name from rdb$exceptions where coalesce(rdb$system_flag,0)=0", ekException},
    };
    int done = 0;
    for (const Step& step : steps) {
        const TRows rows = Read(step.sql);
        for (int r = 0; r < rows.Count(); ++r)
            objects.append({RTrim(rows.data[r][0].toString()), step.kind});
        ++done;
        if (progress && OnLoadProgress) {
            bool ignored = false;
            // Reports 10 of 80 after each kind, 80 after the eighth; the abort flag is ignored
            // here, so loading the list cannot be stopped.
            OnLoadProgress(80, done * 10, ignored);
        }
    }
    return objects;
}

// Objects that belong to no kind of the list (packages, filters, mappings, DDL privileges) are
// written only with the whole database.
bool TExtractMetadata::WholeDatabaseSelected()
{
    // Reads the catalogue afresh and needs every object to be selected; a database without user
    // objects counts as whole.
    for (const TExtractObject& o : ReadObjects(false))
        if (!IsSelected(o.Name, o.Kind))
            return false;
    return true;
}

void TExtractMetadata::SortObjectList()
{
    // Case-insensitive by name, then by kind; IndexOfSelected's lower_bound relies on exactly this
    // order.
    std::stable_sort(ObjectList.begin(), ObjectList.end(), [](const TExtractObject& a, const TExtractObject& b) {
        const int c = a.Name.compare(b.Name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.Kind < b.Kind;
    });
}

int TExtractMetadata::IndexOfSelected(const QString& name, int kind) const
{
    // Binary search for the first entry of that name, then the entries of the same name.
    auto it = std::lower_bound(ObjectList.begin(), ObjectList.end(), name,
                               [](const TExtractObject& o, const QString& n) {
                                   return o.Name.compare(n, Qt::CaseInsensitive) < 0;
                               });
    // Example: "Abc" and "ABC" fall in one case-insensitive run; only an entry equal in case and
    // of the same kind matches.
    for (; it != ObjectList.end() && it->Name.compare(name, Qt::CaseInsensitive) == 0; ++it)
        if (it->Kind == kind && it->Name == name)
            return int(it - ObjectList.begin());
    return -1;
}

bool TExtractMetadata::AnySelected(int kind) const
{
    // A linear scan, called once per section when Extract plans them.
    for (const TExtractObject& o : ObjectList)
        if (o.Kind == kind)
            return true;
    return false;
}

// ---- writing helpers ---------------------------------------------------------------------------

void TExtractMetadata::WriteLine(const QString& text)
{
    // Encoded in the database connection's character set, UTF-8 without a database; every line
    // ends with CR LF.
    QByteArray bytes = m_db ? m_db->Encode(text) : text.toUtf8();
    bytes.append("\r\n");
    m_out->write(bytes);
}

void TExtractMetadata::WriteLines(const QStringList& lines)
{
    for (const QString& l : lines)
        WriteLine(l);
}

QString TExtractMetadata::Q(const QString& name) const
{
    // Quoted as the dialect needs, after trailing blanks are cut.
    return QuoteIdentifier(RTrim(name), TNameKind::Stored, m_dialect);
}

QString TExtractMetadata::K(const QString& text) const
{
    // Applies the keyword case copied in by Extract, so it is empty before the first Extract.
    return m_keywords.KeywordCaseText(text);
}

QString TExtractMetadata::CleanComment(const QString& text)
{
    QString s = text;
    // Removing one marker may join "*" and "/" into a new one: repeat until none is left.
    for (;;) {
        const qsizetype n = s.size();
        s.remove(QStringLiteral("/*"));
        s.remove(QStringLiteral("*/"));
        if (s.size() == n)
            return s;
    }
}

QString TExtractMetadata::Comment(const QString& target, const QString& name, const QString& description)
{
    // Empty descriptions give neither a comment nor a COMMENT ON statement.
    if (description.isEmpty())
        return QString();
    // Inline only when CommentCarries accepts the text; otherwise it goes to the Descriptions
    // section at the end.
    if (CommentCarries(description, false))
        return QStringLiteral("/* ") + description + QStringLiteral("  */");
    DescribeLater(target, name, description);
    return QString();
}

void TExtractMetadata::DescribeLater(const QString& target, const QString& name, const QString& description) const
{
    // A const method that still appends to m_lateComments. Example: target SEQUENCE, name G,
    // description x gives COMMENT ON SEQUENCE G IS 'x'; an empty name, as for DATABASE, leaves the
    // name out.
    if (!description.isEmpty())
        m_lateComments << K(QStringLiteral("COMMENT ON ")) + K(target) + (name.isEmpty() ? QString() : QLatin1Char(' ') + name) + K(QStringLiteral(" IS "))
                              + Literal(description);
}

// Descriptions a comment could not carry, and those of objects that take no comment.
void TExtractMetadata::WriteLateComments()
{
    if (m_lateComments.isEmpty())
        return;
    // Nothing is written, not even the box, when no description was held back.
    Box(QStringLiteral("/*            Descriptions         */"));
    for (const QString& statement : m_lateComments)
        WriteLine(statement + T());
    // Cleared so a later Extract on this object does not repeat them.
    m_lateComments.clear();
    WriteLine();
}

// A source whose last line holds a "--" comment would swallow what follows it on that line.
// Sources keep their own line ends: the server stores them as written.
QString TExtractMetadata::EndSource(const QString& source)
{
    // Example: a default "0 -- zero" gets a CR LF so the terminator lands on the next line; with
    // no line break the whole source is the last line.
    const qsizetype lastBreak = source.lastIndexOf(QLatin1Char('\n'));
    if (source.mid(lastBreak + 1).contains(QLatin1String("--")))
        return source + CRLF;
    return source;
}

void TExtractMetadata::WriteDropAndComment(const char* dropWords, const QString& name, const QString& description,
                                           const char* target)
{
    // The DROP comes before the comment, so the comment stands right above the statement it
    // describes.
    if (ExtractOptions & eoDrop) {
        WriteLine(K(QString::fromLatin1(dropWords)) + Q(name) + T());
        WriteLine();
    }
    if (const QString c = Comment(QString::fromLatin1(target), Q(name), description); !c.isEmpty())
        WriteLine(c);
}

void TExtractMetadata::Box(const QString& title)
{
    // A blank line follows every box.
    WriteLine(QLatin1String(kSectionLine));
    WriteLine(title);
    WriteLine(QLatin1String(kSectionLine));
    WriteLine();
}

void TExtractMetadata::SetTerm(const QString& term, bool unchanged)
{
    // In single-terminator mode the header's one SET TERM stands for the whole script.
    if (m_single)
        return;
    // The statement ends with the terminator in force so far. Example: from ";" to "^" gives SET
    // TERM ^ ;, and the way back gives SET TERM ; ^.
    const QString line = QStringLiteral("SET TERM ") + term + QLatin1Char(' ') + m_term;
    // unchanged writes the line as it is, without the keyword case.
    WriteLine(unchanged ? line : K(line));
    m_term = term;
}

bool TExtractMetadata::KeepName(const QString& constraintName) const
{
    // Without eoSystemNames a constraint whose name contains INTEG is written without a name, and
    // the server names it when the script runs.
    return (ExtractOptions & eoSystemNames) || !constraintName.contains(QLatin1String("INTEG"));
}

QString TExtractMetadata::CharsetName(int charsetId) const
{
    // Filled by LoadLookups; an unknown id gives an empty name.
    return m_charsets.value(charsetId);
}

QString TExtractMetadata::CollationName(int charsetId, int collationId) const
{
    // Key as built in LoadLookups: set 4, collation 3 gives (4<<16)|3 = 262147.
    return m_collations.value((qint64(charsetId) << 16) | collationId);
}

QString TExtractMetadata::TypeText(const TRows& r, int row, bool withSubType, bool charLength) const
{
    const int type = int(r.I(row, "RDB$FIELD_TYPE"));
    int subType = int(r.I(row, "RDB$FIELD_SUB_TYPE"));
    int length = int(r.I(row, "RDB$FIELD_LENGTH"));
    // With charLength a positive character count replaces the byte length, so a VARCHAR is written
    // in characters.
    if (charLength && !r.Null(row, "RDB$CHARACTER_LENGTH") && r.I(row, "RDB$CHARACTER_LENGTH") > 0)
        length = int(r.I(row, "RDB$CHARACTER_LENGTH"));
    // -1 stands for a NULL precision.
    const int precision = r.Null(row, "RDB$FIELD_PRECISION") ? -1 : int(r.I(row, "RDB$FIELD_PRECISION"));
    // External function arguments pass false here, so a BLOB's sub type is replaced before
    // FieldTypeToSQL.
    if (type == 261 && !withSubType)
        subType = -1000000;
    return FieldTypeToSQL(m_dialect, type, precision, subType, length, int(r.I(row, "RDB$FIELD_SCALE")));
}

QString TExtractMetadata::ArrayBounds(const QString& fieldName) const
{
    // Read is not const, so the const method casts to call it.
    TExtractMetadata* self = const_cast<TExtractMetadata*>(this);
    const TRows d = self->Read(QStringLiteral("select rdb$lower_bound, rdb$upper_bound from rdb$field_dimensions"
                                              " where rdb$field_name=? order by rdb$dimension"),
                               {fieldName});
    // Empty when the field has no dimension rows. Example: dimensions 1..10 and 0..5 give
    // [1:10,0:5].
    if (d.Count() == 0)
        return QString();
    QStringList pairs;
    for (int i = 0; i < d.Count(); ++i)
        pairs << QStringLiteral("%1:%2").arg(d.I(i, "RDB$LOWER_BOUND")).arg(d.I(i, "RDB$UPPER_BOUND"));
    return QLatin1Char('[') + pairs.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The declaration of a procedure parameter or a function argument after its name: a column's type, a
// domain, or its own type; then COLLATE, NOT NULL and DEFAULT. A return value takes the type only.
QString TExtractMetadata::ParamType(const TRows& r, int row, bool isReturn) const
{
    QString text;
    const QString source = r.S(row, "RDB$FIELD_SOURCE");
    // A parameter has its own type when it names no source, or an RDB$ source whose domain is not
    // system flag 1; otherwise the domain is named.
    const bool ownType = source.isEmpty()
                         || (source.startsWith(QLatin1String("RDB$")) && r.I(row, "DOMAIN_SYSTEM_FLAG") != 1);
    // A parameter tied to a column is written as TYPE OF COLUMN, before anything else is looked
    // at.
    if (!r.Null(row, "COLUMN_RELATION") && !r.Null(row, "COLUMN_NAME")) {
        text = K(QStringLiteral("TYPE OF COLUMN ")) + Q(r.S(row, "COLUMN_RELATION")) + QLatin1Char('.')
               + Q(r.S(row, "COLUMN_NAME"));
    } else if (!ownType) {
        // Mechanism 1 writes TYPE OF before the domain; otherwise the domain name stands alone.
        text = (r.I(row, "RDB$PARAMETER_MECHANISM") == 1 ? K(QStringLiteral("TYPE OF ")) : QString()) + Q(source);
    } else {
        const int type = int(r.I(row, "RDB$FIELD_TYPE"));
        const int subType = int(r.I(row, "RDB$FIELD_SUB_TYPE"));
        text = TypeText(r, row, true, true);
        // A segment length of 80, 0 or NULL is left out.
        if (type == 261 && !r.Null(row, "RDB$SEGMENT_LENGTH") && r.I(row, "RDB$SEGMENT_LENGTH") != 80
            && r.I(row, "RDB$SEGMENT_LENGTH") > 0)
            text += QLatin1Char(' ') + K(QStringLiteral("SEGMENT SIZE ")) + r.S(row, "RDB$SEGMENT_LENGTH");
        if (IsTextType(type, subType) && !r.Null(row, "RDB$CHARACTER_SET_ID")) {
            const int cs = int(r.I(row, "RDB$CHARACTER_SET_ID"));
            // DBCharsetID is set by WriteHeader, so that must run before any parameter is written;
            // only a set other than the database default is named.
            if (cs != DBCharsetID)
                text += QLatin1Char(' ') + K(QStringLiteral("CHARACTER SET ")) + CharsetName(cs);
            if (!r.Null(row, "RDB$COLLATION_ID") && r.I(row, "RDB$COLLATION_ID") != 0)
                text += QLatin1Char(' ') + K(QStringLiteral("COLLATE ")) + CollationName(cs, int(r.I(row, "RDB$COLLATION_ID")));
        }
    }
    // A function's return value is its type alone: no NOT NULL or DEFAULT follows.
    if (isReturn)
        return text;
    if (r.I(row, "RDB$NULL_FLAG") == 1)
        text += QLatin1Char(' ') + K(QStringLiteral("NOT NULL"));
    // The default is written as stored, including its DEFAULT word, trimmed at both ends.
    if (!r.Null(row, "RDB$DEFAULT_SOURCE"))
        text += QLatin1Char(' ') + EndSource(r.Raw(row, "RDB$DEFAULT_SOURCE").trimmed());
    return text;
}

// ---- header ------------------------------------------------------------------------------------

void TExtractMetadata::WriteHeader()
{
    // In single-terminator mode the very first line switches to it. Example: m_term "^" gives SET
    // TERM ^ ;.
    if (m_single)
        WriteLine(QStringLiteral("SET TERM ") + m_term + QStringLiteral(" ;"));
    // SET NAMES takes the registration's character set and is left out for an empty one or NONE.
    const QString charset = m_source.Charset.trimmed();
    if (!charset.isEmpty() && charset.compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0)
        WriteLine(QStringLiteral("SET NAMES ") + charset + T());
    // The script names the dialect it is written in, 1 as well as 3: a tool that runs it takes dialect 3
    // when it is not told, and would make a dialect-1 DATE (a date and a time) a date alone, store
    // NUMERIC(15,2) differently and refuse the rows whose DATE holds a time of day.
    if (m_dialect == 1 || m_dialect == 3)
        WriteLine(QStringLiteral("SET SQL DIALECT ") + QString::number(m_dialect) + T());

    QString text;
    // Spaces on both sides, so the keywords around a quoted value stay apart.
    auto quoted = [](const QString& s) { return QStringLiteral(" '") + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("' "); };
    // With both options set, CREATE DATABASE wins over CONNECT.
    if (ExtractOptions & eoCreate)
        text = K(QStringLiteral("CREATE DATABASE")) + quoted(m_source.ConnectionString);
    else if (ExtractOptions & eoConnect)
        text = K(QStringLiteral("CONNECT")) + quoted(m_source.ConnectionString);
    // The password is always written as an empty literal.
    if ((ExtractOptions & eoPasswords) && (ExtractOptions & (eoCreate | eoConnect)))
        text += K(QStringLiteral("USER")) + quoted(m_source.UserName) + K(QStringLiteral("PASSWORD")) + QStringLiteral(" ''");
    if (ExtractOptions & eoCreate) {
        // PAGE_SIZE comes from the live database, with CREATE only.
        TIBDatabaseInfo info(m_db);
        text += QStringLiteral(" PAGE_SIZE ") + QString::number(info.PageSize()) + QLatin1Char(' ');
    }

    // Sets DBCharset and DBCharsetID for every later section; without a row they are NONE and 0.
    const TRows db = Read(QStringLiteral("select c.rdb$character_set_name, c.rdb$character_set_id from rdb$database d"
                                         " join rdb$character_sets c on d.rdb$character_set_name=c.rdb$character_set_name"));
    DBCharset = db.Count() ? db.S(0, "RDB$CHARACTER_SET_NAME") : QStringLiteral("NONE");
    DBCharsetID = db.Count() ? int(db.I(0, "RDB$CHARACTER_SET_ID")) : 0;
    if ((ExtractOptions & eoCreate) && !DBCharset.isEmpty() && DBCharset != QLatin1String("NONE"))
        text += QLatin1Char(' ') + K(QStringLiteral("DEFAULT CHARACTER SET ")) + DBCharset;

    // eoNoConnect suppresses the statement, but the database character set above is still read.
    if (!text.isEmpty() && !(ExtractOptions & eoNoConnect)) {
        WriteLine(QStringLiteral("/* Create database : ") + CleanComment(m_source.Alias) + QStringLiteral("       */"));
        WriteLine(text + T());
        WriteLine();
    }
    // Secondary files follow CONNECT only: a script that creates the database gets none.
    if ((ExtractOptions & eoConnect) && !(ExtractOptions & (eoCreate | eoNoConnect)))
        WriteFiles();
}

void TExtractMetadata::WriteFiles()
{
    const TRows files = Read(QStringLiteral("select rdb$file_name, rdb$file_start, rdb$file_length from rdb$files"
                                            " where rdb$shadow_number=0 order by rdb$file_sequence"));
    if (files.Count())
        WriteLine(QStringLiteral("/* secondary database files  */"));
    for (int i = 0; i < files.Count(); ++i)
        WriteLine(K(QStringLiteral("ALTER DATABASE ADD FILE ")) + Literal(files.S(i, "RDB$FILE_NAME"))
                  + K(QStringLiteral(" STARTING ")) + files.S(i, "RDB$FILE_START") + K(QStringLiteral(" LENGTH "))
                  + files.S(i, "RDB$FILE_LENGTH") + T());
    // Ordered by shadow, then file, so each shadow's continuation files follow its first one.
    const TRows shadows = Read(QStringLiteral("select rdb$file_name, rdb$file_start, rdb$file_length, rdb$file_flags,"
                                              " rdb$shadow_number from rdb$files where rdb$shadow_number<>0"
                                              " order by rdb$shadow_number, rdb$file_sequence"));
    if (shadows.Count())
        WriteLine(QStringLiteral("/* Shadow files  */"));
    // Each shadow is one statement: its first file, then its continuation files; terminated once.
    QString statement;
    for (int i = 0; i < shadows.Count(); ++i) {
        // Example: shadow 1 with files a (start 0) and b (start 5000) gives one CREATE SHADOW 1
        // AUTO 'a' FILE 'b' STARTING 5000.
        if (shadows.I(i, "RDB$FILE_START") != 0 && !statement.isEmpty()) {
            statement += K(QStringLiteral(" FILE ")) + Literal(shadows.S(i, "RDB$FILE_NAME"))
                         + K(QStringLiteral(" STARTING ")) + shadows.S(i, "RDB$FILE_START");
            if (shadows.I(i, "RDB$FILE_LENGTH") != 0)
                statement += K(QStringLiteral(" LENGTH ")) + shadows.S(i, "RDB$FILE_LENGTH");
            continue;
        }
        // The statement gathered so far is written before the next shadow starts one of its own.
        if (!statement.isEmpty())
            WriteLine(statement + T());
        const int flags = int(shadows.I(i, "RDB$FILE_FLAGS"));
        // Bit 4 of the file flags chooses MANUAL over AUTO.
        statement = K(QStringLiteral("CREATE SHADOW ")) + shadows.S(i, "RDB$SHADOW_NUMBER")
                    + ((flags & 4) ? K(QStringLiteral(" MANUAL ")) : K(QStringLiteral(" AUTO "))) + Literal(shadows.S(i, "RDB$FILE_NAME"));
        if (shadows.I(i, "RDB$FILE_LENGTH") != 0)
            statement += K(QStringLiteral(" LENGTH ")) + shadows.S(i, "RDB$FILE_LENGTH");
    }
    if (!statement.isEmpty())
        WriteLine(statement + T());
}

void TExtractMetadata::LoadLookups()
{
    // Reloaded at every Extract, so names follow the database last extracted.
    m_charsets.clear();
    m_collations.clear();
    const TRows cs = Read(QStringLiteral("select rdb$character_set_id, rdb$character_set_name from rdb$character_sets"));
    for (int i = 0; i < cs.Count(); ++i)
        m_charsets.insert(int(cs.I(i, "RDB$CHARACTER_SET_ID")), cs.S(i, "RDB$CHARACTER_SET_NAME"));
    const TRows co = Read(QStringLiteral("select rdb$character_set_id, rdb$collation_id, rdb$collation_name from rdb$collations"));
    for (int i = 0; i < co.Count(); ++i)
        m_collations.insert((co.I(i, "RDB$CHARACTER_SET_ID") << 16) | co.I(i, "RDB$COLLATION_ID"),
                            co.S(i, "RDB$COLLATION_NAME"));
}

// ---- extraction --------------------------------------------------------------------------------

void TExtractMetadata::Extract(const QString& terminator, int dialect, const TKeywords& keywords)
{
    // An empty terminator falls back to ";".
    m_term = terminator.isEmpty() ? QStringLiteral(";") : terminator;
    // ";" cannot be the one terminator of a script with PSQL bodies (their statements end with it):
    // then the terminator is switched around them as without the option.
    m_single = (ExtractOptions & eoSingleTerminator) && m_term != QLatin1String(";");
    m_dialect = dialect;
    m_keywords = keywords;
    // Abort, warnings, column facts and held descriptions are reset, so one object can run several
    // extractions.
    Abort = false;
    Warnings.clear();
    m_tableColumns.clear();
    m_lateComments.clear();
    // The header runs in a transaction of its own; every Start–Finish pair below is a new
    // snapshot.
    Start();
    LoadLookups();
    // Decided before the header, as filters, packages, mappings and the database description
    // depend on it.
    m_whole = WholeDatabaseSelected();
    WriteHeader();
    Finish();

    if (ExtractOptions & (eoMetadata | eoMetadataAndData)) {
        // Reset so the stubs are written once in this extraction.
        ProcedureStubsWritten = false;
        Start();
        // The database's own description is held back for the final Descriptions section.
        if (m_whole) {
            const TRows d = Read(QStringLiteral("select rdb$description from rdb$database"));
            if (d.Count())
                DescribeLater(QStringLiteral("DATABASE"), QString(), d.Raw(0, "RDB$DESCRIPTION"));
        }
        struct Section {
            bool when;
            void (TExtractMetadata::*write)();
        };
        // Tables also pull in collations and generators: their columns may use the one and
        // identity columns rely on the other.
        const bool tables = AnySelected(ekTable);
        // Runs in this order, each section only when its condition holds; the stubs come before
        // the views, which may call procedures whose bodies come later.
        const Section first[] = {
            {m_whole, &TExtractMetadata::WriteFilters},
            {AnySelected(ekFunction), &TExtractMetadata::WriteExternalFunctions},
            {tables || AnySelected(ekDomain), &TExtractMetadata::WriteCollations},
            {AnySelected(ekDomain), &TExtractMetadata::WriteDomains},
            {tables, &TExtractMetadata::WriteTables},
            {AnySelected(ekGenerator) || tables, &TExtractMetadata::WriteGenerators},
            {AnySelected(ekException), &TExtractMetadata::WriteExceptions},
            {AnySelected(ekProcedure) || AnySelected(ekFunction), &TExtractMetadata::WriteStubs},
            {m_whole, &TExtractMetadata::WritePackageHeaders},
            {AnySelected(ekView), &TExtractMetadata::WriteViews},
        };
        // Each section is skipped once Abort is set, so a stop ends the sequence at the next
        // section.
        for (const Section& s : first)
            if (s.when && !Abort)
                (this->*s.write)();
        // Rows go in before the keys, checks and triggers: keys may form a cycle, triggers would
        // change what was read.
        if (!Abort && (ExtractOptions & eoMetadataAndData))
            WriteData();
        // The commit ends the data and tables before the constraints that refer to them.
        if (!Abort && tables) {
            WriteLine(QStringLiteral("COMMIT WORK") + T());
            WriteLine();
            // Foreign keys need eoKeys; checks are always written with tables.
            if (ExtractOptions & eoKeys)
                WriteForeignKeys();
            if (!Abort)
                WriteChecks();
        }
        if (!Abort) {
            // The PSQL bodies contain ";", so the terminator becomes "^" for them and ";" again
            // afterwards.
            WriteLine(K(QStringLiteral("COMMIT WORK")) + T());
            SetTerm(QStringLiteral("^"), false);
            // Package bodies come first, after the stubs they may call were created.
            const Section second[] = {
                {m_whole, &TExtractMetadata::WritePackageBodies},
                {AnySelected(ekProcedure), &TExtractMetadata::WriteProcedures},
                {AnySelected(ekFunction), &TExtractMetadata::WriteFunctions},
                {AnySelected(ekTrigger), &TExtractMetadata::WriteTriggers},
            };
            for (const Section& s : second)
                if (s.when && !Abort)
                    (this->*s.write)();
            if (!Abort) {
                WriteLine(K(QStringLiteral("COMMIT WORK")) + T());
                SetTerm(QStringLiteral(";"), false);
            }
        }
        // Ends the metadata transaction, whether or not a section aborted.
        Finish();
    }
    // Progress reaches 95 before the grants and 100 after the held-back descriptions.
    if (!Abort) {
        Progress(100, 95);
        // Grants need eoGrants and are never written in data-only mode.
        if ((ExtractOptions & eoGrants) && !(ExtractOptions & eoDataOnly) && !Abort) {
            Start();
            WriteGrants();
            Finish();
        }
        if (!Abort && (ExtractOptions & (eoMetadata | eoMetadataAndData)))
            WriteLateComments();
        if (!Abort)
            Progress(100, 100);
    }
    // Data-only mode writes the rows after the header alone.
    if (!Abort && (ExtractOptions & eoDataOnly)) {
        Start();
        WriteData();
        Finish();
    }
    // Covers a stop inside a section, which returns before its own Finish.
    Finish();
    // Rewound so that the caller reads the script from its start.
    m_out->seek(0);
}

// ---- external functions ------------------------------------------------------------------------

namespace {
// Ordered by name like the argument query, which RowsOf needs to walk both together.
const char* const kFunctionsSQL =
    "select rdb$function_name, rdb$function_source, rdb$description, rdb$module_name, rdb$entrypoint,"
    " rdb$return_argument, rdb$deterministic_flag, rdb$engine_name, rdb$legacy_flag from rdb$functions"
    " where coalesce(rdb$system_flag,0)=0 and rdb$package_name is null order by rdb$function_name";
// The argument's own type columns fill in where it names no domain, and the aliases give the
// parameter names that ParamType and ParameterLists read for procedures as well.
const char* const kArgumentsSQL =
    "select a.rdb$function_name, a.rdb$argument_position, a.rdb$mechanism, a.rdb$argument_name rdb$parameter_name,"
    " a.rdb$field_source, a.rdb$default_source, a.rdb$null_flag, a.rdb$argument_mechanism rdb$parameter_mechanism,"
    " a.rdb$collation_id, a.rdb$relation_name column_relation, a.rdb$field_name column_name, a.rdb$description,"
    " coalesce(f.rdb$field_type,a.rdb$field_type) rdb$field_type,"
    " coalesce(f.rdb$field_sub_type,a.rdb$field_sub_type) rdb$field_sub_type,"
    " coalesce(f.rdb$field_length,a.rdb$field_length) rdb$field_length,"
    " coalesce(f.rdb$field_scale,a.rdb$field_scale) rdb$field_scale,"
    " coalesce(f.rdb$field_precision,a.rdb$field_precision) rdb$field_precision,"
    " coalesce(f.rdb$character_length,a.rdb$character_length) rdb$character_length,"
    " coalesce(f.rdb$character_set_id,a.rdb$character_set_id) rdb$character_set_id, f.rdb$segment_length,"
    " f.rdb$system_flag domain_system_flag"
    " from rdb$function_arguments a left join rdb$fields f on f.rdb$field_name=a.rdb$field_source"
    " where a.rdb$package_name is null order by a.rdb$function_name, a.rdb$argument_position";
// Ordered by procedure, then parameter type, then number, so inputs come before outputs within
// each procedure.
const char* const kParametersSQL =
    "select p.rdb$procedure_name, p.rdb$parameter_name, p.rdb$parameter_type, p.rdb$field_source, p.rdb$description,"
    " p.rdb$default_source, p.rdb$null_flag, p.rdb$parameter_mechanism, p.rdb$collation_id,"
    " p.rdb$relation_name column_relation, p.rdb$field_name column_name, f.rdb$field_type, f.rdb$field_sub_type,"
    " f.rdb$field_length, f.rdb$field_scale, f.rdb$field_precision, f.rdb$character_length,"
    " f.rdb$character_set_id, f.rdb$segment_length, f.rdb$system_flag domain_system_flag"
    " from rdb$procedure_parameters p join rdb$fields f on f.rdb$field_name=p.rdb$field_source"
    " where p.rdb$package_name is null"
    " order by p.rdb$procedure_name, p.rdb$parameter_type, p.rdb$parameter_number";

// Rows [first, end) of a list sorted by its first column that belong to `name`; `at` walks forward.
std::pair<int, int> RowsOf(const QList<QList<QVariant>>& data, int& at, const QString& name)
{
    // Both lists must come in the same order as QString's comparison, or rows are passed over.
    // Example: names A and B over rows A, A, B give A [0,2) and B [2,3).
    while (at < data.size() && RTrim(data[at][0].toString()) < name)
        ++at;
    const int first = at;
    while (at < data.size() && RTrim(data[at][0].toString()) == name)
        ++at;
    return {first, at};
}
} // namespace

void TExtractMetadata::WriteExternalFunctions()
{
    const TRows fn = Read(QString::fromLatin1(kFunctionsSQL));
    const TRows args = Read(QString::fromLatin1(kArgumentsSQL));
    bool boxed = false;
    int at = 0;
    for (int i = 0; i < fn.Count() && !Abort; ++i) {
        const QString name = fn.S(i, "RDB$FUNCTION_NAME");
        // Called before the selection test, so at also moves past the rows of skipped functions.
        const auto [first, end] = RowsOf(args.data, at, name);
        // Only legacy-flag functions are external; PSQL functions are written by WriteStubs and
        // WriteFunctions.
        if (fn.I(i, "RDB$LEGACY_FLAG") != 1 || !IsSelected(name, ekFunction))
            continue;
        // Fills 0..5 of the progress bar.
        if (!SectionProgress(0, 5, fn.Count(), i))
            return;
        if (!boxed)
            Box(QStringLiteral("/*          External Functions     */"));
        boxed = true;
        WriteDropAndComment("DROP EXTERNAL FUNCTION ", name, fn.Raw(i, "RDB$DESCRIPTION"), "EXTERNAL FUNCTION");
        const int returnArg = int(fn.I(i, "RDB$RETURN_ARGUMENT"));
        QStringList list;
        QString returns;
        for (int a = first; a < end; ++a) {
            QString type = TypeText(args, a, false, false);
            const int type0 = int(args.I(a, "RDB$FIELD_TYPE"));
            // A character set of 0 is not named.
            if (IsTextType(type0, 0) && !args.Null(a, "RDB$CHARACTER_SET_ID")
                && args.I(a, "RDB$CHARACTER_SET_ID") != 0)
                type += QLatin1Char(' ') + K(QStringLiteral("CHARACTER SET ")) + CharsetName(int(args.I(a, "RDB$CHARACTER_SET_ID")));
            const int mechanism = int(args.I(a, "RDB$MECHANISM"));
            const int position = int(args.I(a, "RDB$ARGUMENT_POSITION"));
            // Return by value: the row of position 0 becomes the RETURNS type; a negative
            // mechanism adds FREE_IT and 2 or -2 adds BY DESCRIPTOR.
            if (position == returnArg && returnArg == 0) {
                returns = type;
                if (mechanism == 0)
                    returns += QLatin1Char(' ') + K(QStringLiteral("BY VALUE"));
                else if (std::abs(mechanism) == 2)
                    returns += QLatin1Char(' ') + K(QStringLiteral("BY DESCRIPTOR"));
                if (mechanism < 0)
                    returns += QLatin1Char(' ') + K(QStringLiteral("FREE_IT"));
                continue;
            }
            // The argument mechanisms: 0 by value, 2 by descriptor, 5 NULL; other values add
            // nothing.
            if (mechanism == 0)
                type += QLatin1Char(' ') + K(QStringLiteral("BY VALUE"));
            else if (mechanism == 2)
                type += QLatin1Char(' ') + K(QStringLiteral("BY DESCRIPTOR"));
            else if (mechanism == 5)
                type += QLatin1Char(' ') + K(QStringLiteral("NULL"));
            list << type;
        }
        // A non-zero return argument turns RETURNS into PARAMETER n, and that argument stays in
        // the list above.
        if (returnArg != 0)
            returns = K(QStringLiteral("PARAMETER ")) + QString::number(returnArg);
        WriteLine(K(QStringLiteral("DECLARE EXTERNAL FUNCTION ")) + Q(name));
        if (!list.isEmpty())
            WriteLine(QStringLiteral("   ") + list.join(QStringLiteral(", ")));
        WriteLine(QStringLiteral("   ") + K(QStringLiteral("RETURNS ")) + returns);
        WriteLine(QStringLiteral("   ") + K(QStringLiteral("ENTRY_POINT ")) + Literal(fn.S(i, "RDB$ENTRYPOINT")));
        WriteLine(QStringLiteral("   ") + K(QStringLiteral("MODULE_NAME ")) + Literal(fn.S(i, "RDB$MODULE_NAME")) + T());
        WriteLine();
    }
    if (boxed)
        WriteLine();
}

// ---- collations and domains --------------------------------------------------------------------

void TExtractMetadata::WriteCollations()
{
    const TRows co = Read(QStringLiteral(
        "select c.rdb$collation_name, c.rdb$base_collation_name, c.rdb$collation_attributes, c.rdb$specific_attributes,"
        " c.rdb$description,"
        " s.rdb$character_set_name from rdb$collations c join rdb$character_sets s"
        " on s.rdb$character_set_id=c.rdb$character_set_id where coalesce(c.rdb$system_flag,0)=0"
        " order by c.rdb$collation_name"));
    for (int i = 0; i < co.Count(); ++i) {
        QString line = K(QStringLiteral("CREATE COLLATION ")) + Q(co.S(i, "RDB$COLLATION_NAME")) + K(QStringLiteral(" FOR "))
                       + Q(co.S(i, "RDB$CHARACTER_SET_NAME"));
        if (!co.Null(i, "RDB$BASE_COLLATION_NAME"))
            line += K(QStringLiteral(" FROM ")) + Q(co.S(i, "RDB$BASE_COLLATION_NAME"));
        // Each of the three low bits chooses one of a pair of words, so every collation states all
        // three.
        const int attributes = int(co.I(i, "RDB$COLLATION_ATTRIBUTES"));
        line += (attributes & 1) ? K(QStringLiteral(" PAD SPACE")) : K(QStringLiteral(" NO PAD"));
        line += (attributes & 2) ? K(QStringLiteral(" CASE INSENSITIVE")) : K(QStringLiteral(" CASE SENSITIVE"));
        line += (attributes & 4) ? K(QStringLiteral(" ACCENT INSENSITIVE")) : K(QStringLiteral(" ACCENT SENSITIVE"));
        // Tested on the trimmed text but written raw.
        if (!co.S(i, "RDB$SPECIFIC_ATTRIBUTES").isEmpty())
            line += QLatin1Char(' ') + Literal(co.Raw(i, "RDB$SPECIFIC_ATTRIBUTES"));
        WriteLine(line + T());
        WriteLine();
    }
    // A character set's default collation: columns and domains without COLLATE take it.
    const TRows cs = Read(QStringLiteral(
        "select rdb$character_set_name, rdb$default_collate_name, rdb$description from rdb$character_sets"
        " where rdb$default_collate_name<>rdb$character_set_name or rdb$description is not null"
        " order by rdb$character_set_name"));
    // Only sets whose default collation differs from their own name, or that have a description,
    // are read.
    for (int i = 0; i < cs.Count(); ++i) {
        const QString name = Q(cs.S(i, "RDB$CHARACTER_SET_NAME"));
        if (cs.S(i, "RDB$DEFAULT_COLLATE_NAME") != cs.S(i, "RDB$CHARACTER_SET_NAME")) {
            WriteLine(K(QStringLiteral("ALTER CHARACTER SET ")) + name + K(QStringLiteral(" SET DEFAULT COLLATION "))
                      + Q(cs.S(i, "RDB$DEFAULT_COLLATE_NAME")) + T());
            WriteLine();
        }
        DescribeLater(QStringLiteral("CHARACTER SET"), name, cs.Raw(i, "RDB$DESCRIPTION"));
    }
    // Collation descriptions are held back until the collations exist.
    for (int i = 0; i < co.Count(); ++i)
        DescribeLater(QStringLiteral("COLLATION"), Q(co.S(i, "RDB$COLLATION_NAME")), co.Raw(i, "RDB$DESCRIPTION"));
}

void TExtractMetadata::WriteDomains()
{
    const TRows d = Read(QStringLiteral(
        "select rdb$field_name, rdb$field_type, rdb$field_sub_type, rdb$field_length, rdb$field_scale,"
        " rdb$field_precision, rdb$character_length, rdb$segment_length, rdb$character_set_id, rdb$collation_id,"
        " rdb$default_source, rdb$null_flag, rdb$validation_source, rdb$description, rdb$dimensions"
        " from rdb$fields where rdb$field_name not starting with 'RDB$' and coalesce(rdb$system_flag,0)=0"
        " order by rdb$field_name"));
    Box(QStringLiteral("/*              Domains            */"));
    for (int i = 0; i < d.Count(); ++i) {
        // Fills 5..10 of the progress bar; a stop returns with the domains written so far.
        if (!SectionProgress(5, 5, d.Count(), i))
            return;
        const QString name = d.S(i, "RDB$FIELD_NAME");
        if (!IsSelected(name, ekDomain))
            continue;
        WriteDropAndComment("DROP DOMAIN ", name, d.Raw(i, "RDB$DESCRIPTION"), "DOMAIN");
        const int type = int(d.I(i, "RDB$FIELD_TYPE"));
        const int subType = int(d.I(i, "RDB$FIELD_SUB_TYPE"));
        QString line = K(QStringLiteral("CREATE DOMAIN ")) + Q(name) + QStringLiteral(" AS ") + TypeText(d, i, true, true);
        // A BLOB domain always states its segment size.
        if (type == 261)
            line += QLatin1Char(' ') + K(QStringLiteral("SEGMENT SIZE ")) + QString::number(d.I(i, "RDB$SEGMENT_LENGTH"));
        // RDB$DIMENSIONS set means an array domain, whose bounds follow the type.
        if (!d.Null(i, "RDB$DIMENSIONS"))
            line += ArrayBounds(name);
        const int cs = int(d.I(i, "RDB$CHARACTER_SET_ID"));
        const QString csName = CharsetName(cs);
        // NONE is named only when the database default is not NONE as well.
        if (IsTextType(type, subType) && !d.Null(i, "RDB$CHARACTER_SET_ID") && !csName.isEmpty()
            && (csName != QLatin1String("NONE") || DBCharset != QLatin1String("NONE")))
            line += K(QStringLiteral(" CHARACTER SET ")) + csName;
        if (!d.Null(i, "RDB$DEFAULT_SOURCE"))
            line += QLatin1Char(' ') + EndSource(d.Raw(i, "RDB$DEFAULT_SOURCE").trimmed());
        if (d.I(i, "RDB$NULL_FLAG") == 1)
            line += K(QStringLiteral(" NOT NULL"));
        // Everything before CHECK is dropped. Example: "  check (value > 0)" becomes "check (value
        // > 0)".
        if (!d.Null(i, "RDB$VALIDATION_SOURCE")) {
            const QString v = d.Raw(i, "RDB$VALIDATION_SOURCE");
            const qsizetype at = v.indexOf(QLatin1String("CHECK"), 0, Qt::CaseInsensitive);
            line += QLatin1Char(' ') + EndSource((at >= 0 ? v.mid(at) : v).trimmed());
        }
        // COLLATE needs a non-zero character set and a non-zero collation.
        if (IsTextType(type, subType) && cs != 0 && d.I(i, "RDB$COLLATION_ID") != 0)
            line += K(QStringLiteral(" COLLATE ")) + CollationName(cs, int(d.I(i, "RDB$COLLATION_ID")));
        WriteLine(line + T());
        WriteLine();
    }
}

// ---- tables ------------------------------------------------------------------------------------

void TExtractMetadata::WriteTables()
{
    // All four reads are ordered by relation name, so RowsOf can walk them side by side with the
    // tables.
    const TRows rel = Read(QStringLiteral(
        "select rdb$relation_name, rdb$description, rdb$external_file, rdb$relation_type from rdb$relations"
        " where rdb$view_blr is null and coalesce(rdb$system_flag,0)=0 order by rdb$relation_name"));
    const TRows col = Read(QStringLiteral(
        "select rf.rdb$relation_name, rf.rdb$field_name, rf.rdb$field_source, rf.rdb$null_flag, rf.rdb$default_source,"
        " rf.rdb$description, rf.rdb$collation_id, rf.rdb$identity_type, f.rdb$field_type, f.rdb$field_sub_type,"
        " f.rdb$field_length, f.rdb$field_scale, f.rdb$field_precision, f.rdb$character_length, f.rdb$segment_length,"
        " f.rdb$character_set_id, f.rdb$computed_source, f.rdb$null_flag domain_null_flag,"
        " f.rdb$collation_id domain_collation_id, f.rdb$dimensions, f.rdb$system_flag domain_system_flag"
        " from rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name=rf.rdb$relation_name"
        " join rdb$fields f on f.rdb$field_name=rf.rdb$field_source"
        " where r.rdb$view_blr is null and coalesce(r.rdb$system_flag,0)=0"
        " order by rf.rdb$relation_name, rf.rdb$field_position"));
    const TRows keys = Read(QStringLiteral(
        "select rc.rdb$relation_name, rc.rdb$constraint_name, rc.rdb$constraint_type, rc.rdb$index_name,"
        " i.rdb$index_type from rdb$relation_constraints rc join rdb$indices i on i.rdb$index_name=rc.rdb$index_name"
        " where rc.rdb$constraint_type in ('PRIMARY KEY','UNIQUE')"
        " order by rc.rdb$relation_name, rc.rdb$constraint_type, rc.rdb$constraint_name"));
    // Indexes behind a constraint are left out; the key lines name them instead.
    const TRows idx = Read(QStringLiteral(
        "select i.rdb$relation_name, i.rdb$index_name, i.rdb$unique_flag, i.rdb$index_type, i.rdb$expression_source,"
        " i.rdb$index_inactive, i.rdb$description from rdb$indices i where coalesce(i.rdb$system_flag,0)=0"
        " and not exists(select 1 from rdb$relation_constraints c where c.rdb$index_name=i.rdb$index_name)"
        " order by i.rdb$relation_name, i.rdb$index_name"));
    // Fills m_segments, which the keys here and WriteForeignKeys read later.
    ReadIndexSegments();

    Box(QStringLiteral("/*              Tables             */"));
    // Lines are gathered and written at the end, so a stopped section writes no table at all.
    QStringList out;
    int colAt = 0, keyAt = 0, idxAt = 0;
    for (int t = 0; t < rel.Count(); ++t) {
        if (!SectionProgress(10, 20, rel.Count(), t))
            return;   // a stopped section writes nothing of what it collected
        const QString table = rel.S(t, "RDB$RELATION_NAME");
        // The three walks advance before the selection test, so rows of unselected tables are
        // passed over.
        const auto [c0, c1] = RowsOf(col.data, colAt, table);
        const auto [k0, k1] = RowsOf(keys.data, keyAt, table);
        const auto [i0, i1] = RowsOf(idx.data, idxAt, table);
        if (!IsSelected(table, ekTable))
            continue;
        const int relationType = int(rel.I(t, "RDB$RELATION_TYPE"));
        if (ExtractOptions & eoDrop)
            out << K(QStringLiteral("DROP TABLE ")) + Q(table) + T() << QString();
        // Relation types 4 and 5 are temporary tables; their descriptions always go to the
        // Descriptions section.
        const bool temporary = relationType == 4 || relationType == 5;
        // The script engine takes comments of CREATE TABLE only, not of CREATE GLOBAL TEMPORARY TABLE.
        m_inlineColumnComments = !temporary;
        if (temporary)
            DescribeLater(QStringLiteral("TABLE"), Q(table), rel.Raw(t, "RDB$DESCRIPTION"));
        else if (const QString c = Comment(QStringLiteral("TABLE"), Q(table), rel.Raw(t, "RDB$DESCRIPTION")); !c.isEmpty())
            out << c;
        out << CreateTableLine(rel, t, table, temporary) + QStringLiteral(" (");
        for (int c = c0; c < c1; ++c)
            out << ColumnLine(col, c, c + 1 < c1);
        // Keys follow the columns inside the brackets.
        AppendTableKeys(out, keys, k0, k1);
        // Type 4 keeps rows on commit and type 5 deletes them.
        out << QStringLiteral(")") + (relationType == 4 ? K(QStringLiteral(" ON COMMIT PRESERVE ROWS")) : relationType == 5 ? K(QStringLiteral(" ON COMMIT DELETE ROWS")) : QString()) + T();
        out << QString();
        if (!(ExtractOptions & eoIndices))
            continue;
        AppendTableIndices(out, idx, i0, i1, table);
    }
    // Written only after every table was collected, so a stop leaves none of them half written.
    WriteLines(out);
    // Kept for WriteData, which otherwise reads the columns itself.
    RememberTableColumns(col);
}

// The fields of each index, in order, for the keys and indices written with the tables.
void TExtractMetadata::ReadIndexSegments()
{
    const TRows seg = Read(QStringLiteral(
        "select rdb$index_name, rdb$field_name from rdb$index_segments order by rdb$index_name, rdb$field_position"));
    m_segments.clear();
    for (int i = 0; i < seg.Count(); ++i)
        m_segments[seg.S(i, "RDB$INDEX_NAME")].append(seg.S(i, "RDB$FIELD_NAME"));
}

// CREATE [GLOBAL TEMPORARY] TABLE name [EXTERNAL FILE 'file'], up to its bracket.
QString TExtractMetadata::CreateTableLine(const TRows& rel, int t, const QString& table, bool temporary) const
{
    QString open = K(temporary ? QStringLiteral("CREATE GLOBAL TEMPORARY TABLE ") : QStringLiteral("CREATE TABLE ")) + Q(table);
    if (!rel.Null(t, "RDB$EXTERNAL_FILE")) {
        QString file = rel.S(t, "RDB$EXTERNAL_FILE");
        // Surrounding double quotes are removed before the name is quoted as a literal.
        if (file.startsWith(QLatin1Char('"')) && file.endsWith(QLatin1Char('"')) && file.size() > 1)
            file = file.mid(1, file.size() - 2);
        open += K(QStringLiteral(" EXTERNAL FILE ")) + Literal(file);
    }
    return open;
}

// The table's primary key and unique constraints, as items of its CREATE TABLE.
void TExtractMetadata::AppendTableKeys(QStringList& out, const TRows& keys, int k0, int k1) const
{
    for (int k = k0; k < k1; ++k) {
        const bool primary = keys.S(k, "RDB$CONSTRAINT_TYPE") == QLatin1String("PRIMARY KEY");
        // Primary keys need eoKeys; unique constraints are always written.
        if (primary && !(ExtractOptions & eoKeys))
            continue;
        const QString name = keys.S(k, "RDB$CONSTRAINT_NAME");
        const QString index = keys.S(k, "RDB$INDEX_NAME");
        QString line = QStringLiteral("      ");
        if (KeepName(name))
            line += K(QStringLiteral("CONSTRAINT ")) + Q(name) + QLatin1Char(' ');
        line += K(primary ? QStringLiteral("PRIMARY KEY (") : QStringLiteral("UNIQUE (")) + QuotedList(m_segments.value(index), QStringLiteral(",")) + QLatin1Char(')');
        const bool descending = keys.I(k, "RDB$INDEX_TYPE") == 1;
        // USING INDEX is written when the index name differs from the constraint's and is not an
        // RDB$ name, or when the index is descending.
        if ((index != name && !index.startsWith(QLatin1String("RDB$"))) || descending)
            line += K(descending ? QStringLiteral(" USING DESCENDING INDEX ") : QStringLiteral(" USING INDEX ")) + Q(index);
        // The item before this one, the last column or the previous key, gets its comma here,
        // since ColumnLine leaves the last column without one.
        out.last() += QLatin1Char(',');
        out << line;
    }
}

// The table's own indices (those of no constraint) after its CREATE TABLE.
void TExtractMetadata::AppendTableIndices(QStringList& out, const TRows& idx, int i0, int i1, const QString& table) const
{
    for (int i = i0; i < i1; ++i) {
        const QString index = idx.S(i, "RDB$INDEX_NAME");
        QString line = K(QStringLiteral("CREATE "));
        if (idx.I(i, "RDB$UNIQUE_FLAG") == 1)
            line += K(QStringLiteral("UNIQUE "));
        if (idx.I(i, "RDB$INDEX_TYPE") == 1)
            line += K(QStringLiteral("DESCENDING "));
        line += K(QStringLiteral("INDEX ")) + Q(index) + K(QStringLiteral(" ON ")) + Q(table);
        // An expression index writes its expression in brackets instead of a field list.
        if (!idx.Null(i, "RDB$EXPRESSION_SOURCE")) {
            QString e = idx.Raw(i, "RDB$EXPRESSION_SOURCE").trimmed();
            if (!e.startsWith(QLatin1Char('(')))
                e = QLatin1Char('(') + e + QLatin1Char(')');
            line += K(QStringLiteral(" COMPUTED BY ")) + EndSource(e);
        } else {
            line += QLatin1Char('(') + QuotedList(m_segments.value(index), QStringLiteral(", ")) + QLatin1Char(')');
        }
        out << line + T() << QString();
        DescribeLater(QStringLiteral("INDEX"), Q(index), idx.Raw(i, "RDB$DESCRIPTION"));
        // An inactive index is created and then switched off by a statement of its own.
        if (idx.I(i, "RDB$INDEX_INACTIVE") == 1)
            out << K(QStringLiteral("ALTER INDEX ")) + Q(index) + K(QStringLiteral(" INACTIVE")) + T() << QString();
    }
}

// What the data section needs to know of each table's columns.
void TExtractMetadata::RememberTableColumns(const TRows& col)
{
    // Grouped by table in field position order; WriteTableData relies on that order for its column
    // list.
    m_tableColumns.clear();
    for (int c = 0; c < col.Count(); ++c) {
        TColumnFacts f;
        f.Name = col.S(c, "RDB$FIELD_NAME");
        // Computed columns are skipped and array columns listed as left out when the data is
        // written.
        f.Skipped = !col.Null(c, "RDB$COMPUTED_SOURCE");
        f.Array = !col.Null(c, "RDB$DIMENSIONS");
        f.Identity = !col.Null(c, "RDB$IDENTITY_TYPE");
        f.Type = int(col.I(c, "RDB$FIELD_TYPE"));
        f.SubType = int(col.I(c, "RDB$FIELD_SUB_TYPE"));
        f.Length = int(col.I(c, "RDB$FIELD_LENGTH"));
        // -1 marks a NULL character set.
        f.Charset = col.Null(c, "RDB$CHARACTER_SET_ID") ? -1 : int(col.I(c, "RDB$CHARACTER_SET_ID"));
        m_tableColumns[col.S(c, "RDB$RELATION_NAME")].append(f);
    }
}

QString TExtractMetadata::QuotedList(const QStringList& names, const QString& separator) const
{
    QStringList q;
    for (const QString& n : names)
        q << Q(n);
    return q.join(separator);
}

QString TExtractMetadata::ColumnLine(const TRows& col, int c, bool more)
{
    const QString source = col.S(c, "RDB$FIELD_SOURCE");
    QString line = QStringLiteral("       ") + Q(col.S(c, "RDB$FIELD_NAME")) + QLatin1Char(' ');
    const int type = int(col.I(c, "RDB$FIELD_TYPE"));
    const int subType = int(col.I(c, "RDB$FIELD_SUB_TYPE"));
    // A computed column is written by its expression; type, default and NOT NULL are not written.
    if (!col.Null(c, "RDB$COMPUTED_SOURCE")) {
        QString e = col.Raw(c, "RDB$COMPUTED_SOURCE").trimmed();
        line += K(QStringLiteral("COMPUTED BY ")) + EndSource(e);
    } else {
        // A column on a system domain (RDB$RELATION_NAME) names the domain as a user domain would.
        const bool ownType = source.startsWith(QLatin1String("RDB$")) && col.I(c, "DOMAIN_SYSTEM_FLAG") != 1;
        // Own type: type, segment size, array bounds and character set are written inline.
        if (ownType) {
            line += TypeText(col, c, true, true);
            if (type == 261 && col.I(c, "RDB$SEGMENT_LENGTH") != 80 && !col.Null(c, "RDB$SEGMENT_LENGTH"))
                line += QLatin1Char(' ') + K(QStringLiteral("SEGMENT SIZE ")) + col.S(c, "RDB$SEGMENT_LENGTH");
            if (!col.Null(c, "RDB$DIMENSIONS"))
                line += ArrayBounds(source);
            if (IsTextType(type, subType) && !col.Null(c, "RDB$CHARACTER_SET_ID")) {
                const int cs = int(col.I(c, "RDB$CHARACTER_SET_ID"));
                // The set is named only when it differs from the database default and has a known
                // name.
                if (cs != DBCharsetID && !CharsetName(cs).isEmpty())
                    line += K(QStringLiteral(" CHARACTER SET ")) + CharsetName(cs);
            }
        } else {
            // A user domain is named as the type.
            line += Q(source);
        }
        // Identity type 0 is GENERATED ALWAYS, any other is BY DEFAULT.
        if (!col.Null(c, "RDB$IDENTITY_TYPE"))
            line += K(col.I(c, "RDB$IDENTITY_TYPE") == 0 ? QStringLiteral(" GENERATED ALWAYS AS IDENTITY")
                                                         : QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY"));
        if (!col.Null(c, "RDB$DEFAULT_SOURCE"))
            line += QLatin1Char(' ') + EndSource(col.Raw(c, "RDB$DEFAULT_SOURCE").trimmed());
        // The column's own NOT NULL, also on a domain that is NOT NULL itself: the column keeps it
        // when the domain changes.
        if (col.I(c, "RDB$NULL_FLAG") == 1)
            line += K(QStringLiteral(" NOT NULL"));
        if (IsTextType(type, subType) && !col.Null(c, "RDB$COLLATION_ID") && col.I(c, "RDB$CHARACTER_SET_ID") > 0) {
            const qint64 collation = col.I(c, "RDB$COLLATION_ID");
            // COLLATE is written when the collation differs from the domain's, or from 0 where
            // neither an own type nor the domain sets one.
            const bool differs = ownType ? collation != 0
                                         : (col.Null(c, "DOMAIN_COLLATION_ID") ? collation != 0
                                                                               : collation != col.I(c, "DOMAIN_COLLATION_ID"));
            if (differs)
                line += K(QStringLiteral(" COLLATE ")) + CollationName(int(col.I(c, "RDB$CHARACTER_SET_ID")), int(collation));
        }
    }
    // The comment stands before the comma, inside the column's own item, as on a last column that keys
    // follow: there the script engine and the script parser give it to this column whatever it says.
    const QString description = col.Raw(c, "RDB$DESCRIPTION");
    // Temporary tables never get inline comments, as m_inlineColumnComments is false for them.
    if (m_inlineColumnComments && CommentCarries(description, true))
        line += QStringLiteral("          /*") + description + QStringLiteral("*/");
    else
        DescribeLater(QStringLiteral("COLUMN"), Q(col.S(c, "RDB$RELATION_NAME")) + QLatin1Char('.') + Q(col.S(c, "RDB$FIELD_NAME")),
                      description);
    // The comma comes after the inline comment, so the comment stays inside this column's item.
    if (more)
        line += QLatin1Char(',');
    return line;
}

void TExtractMetadata::WriteForeignKeys()
{
    const TRows fk = Read(QStringLiteral(
        "select rc.rdb$constraint_name, rc.rdb$relation_name, i.rdb$index_name, i.rdb$foreign_key,"
        " ref.rdb$update_rule, ref.rdb$delete_rule, ri.rdb$relation_name ref_relation"
        " from rdb$relation_constraints rc join rdb$indices i on i.rdb$index_name=rc.rdb$index_name"
        " join rdb$ref_constraints ref on ref.rdb$constraint_name=rc.rdb$constraint_name"
        " join rdb$indices ri on ri.rdb$index_name=i.rdb$foreign_key"
        " where rc.rdb$constraint_type='FOREIGN KEY' order by rc.rdb$constraint_name"));
    WriteLine(QStringLiteral("/**-------------------------*/"));
    WriteLine(QStringLiteral("/*  Foreign Key Definitions  */"));
    WriteLine(QStringLiteral("/**-------------------------*/"));
    // Ordered by constraint name, independent of table order, because every table already exists
    // when these run.
    for (int i = 0; i < fk.Count(); ++i) {
        const QString table = fk.S(i, "RDB$RELATION_NAME");
        if (!IsSelected(table, ekTable))
            continue;
        const QString name = fk.S(i, "RDB$CONSTRAINT_NAME");
        QString line = K(QStringLiteral("ALTER TABLE ")) + Q(table) + K(QStringLiteral(" ADD "));
        if (KeepName(name))
            line += K(QStringLiteral("CONSTRAINT ")) + Q(name) + QLatin1Char(' ');
        // The columns come from the foreign key's index and the referenced ones from the index it
        // points at, both taken from m_segments.
        line += K(QStringLiteral("FOREIGN KEY (")) + QuotedList(m_segments.value(fk.S(i, "RDB$INDEX_NAME")), QStringLiteral(","))
                + K(QStringLiteral(") REFERENCES ")) + Q(fk.S(i, "REF_RELATION")) + QLatin1Char('(')
                + QuotedList(m_segments.value(fk.S(i, "RDB$FOREIGN_KEY")), QStringLiteral(",")) + QLatin1Char(')');
        const QString update = fk.S(i, "RDB$UPDATE_RULE").trimmed();
        const QString del = fk.S(i, "RDB$DELETE_RULE").trimmed();
        // NO ACTION and RESTRICT are left out; any other rule is written in the keyword case.
        if (!update.isEmpty() && update != QLatin1String("NO ACTION") && update != QLatin1String("RESTRICT"))
            line += K(QStringLiteral(" ON UPDATE ")) + K(update);
        if (!del.isEmpty() && del != QLatin1String("NO ACTION") && del != QLatin1String("RESTRICT"))
            line += K(QStringLiteral(" ON DELETE ")) + K(del);
        WriteLine(line + T());
    }
    WriteLine();
}

void TExtractMetadata::WriteChecks()
{
    // The check text is taken from the source of its type-1 trigger.
    const TRows ch = Read(QStringLiteral(
        "select rc.rdb$relation_name, rc.rdb$constraint_name, t.rdb$trigger_source"
        " from rdb$relation_constraints rc join rdb$check_constraints cc on cc.rdb$constraint_name=rc.rdb$constraint_name"
        " join rdb$triggers t on t.rdb$trigger_name=cc.rdb$trigger_name"
        " where rc.rdb$constraint_type='CHECK' and t.rdb$trigger_type=1"
        " order by rc.rdb$constraint_name"));
    WriteLine(QStringLiteral("/*  Check Constraints  */"));
    for (int i = 0; i < ch.Count(); ++i) {
        const QString table = ch.S(i, "RDB$RELATION_NAME");
        if (!IsSelected(table, ekTable))
            continue;
        const QString name = ch.S(i, "RDB$CONSTRAINT_NAME");
        QString line = K(QStringLiteral("ALTER TABLE ")) + Q(table);
        // Without a kept name only ADD is written, followed by the check.
        line += KeepName(name) ? K(QStringLiteral(" ADD CONSTRAINT ")) + Q(name) + QLatin1Char(' ') : K(QStringLiteral(" ADD  "));
        const QString source = ch.Raw(i, "RDB$TRIGGER_SOURCE");
        // Everything before CHECK in the trigger source is dropped.
        const qsizetype at = source.indexOf(QLatin1String("CHECK"), 0, Qt::CaseInsensitive);
        line += EndSource((at >= 0 ? source.mid(at) : source).trimmed());
        WriteLine(line + T());
        WriteLine();
    }
}

// ---- generators, views, exceptions -------------------------------------------------------------

void TExtractMetadata::WriteGenerators()
{
    const TRows g = Read(QStringLiteral("select rdb$generator_name, rdb$initial_value, rdb$generator_increment, rdb$description"
                                        " from rdb$generators where coalesce(rdb$system_flag,0)=0"
                                        " order by rdb$generator_name"));
    QStringList names, options;
    for (int i = 0; i < g.Count(); ++i)
        if (IsSelected(g.S(i, "RDB$GENERATOR_NAME"), ekGenerator)) {
            names << g.S(i, "RDB$GENERATOR_NAME");
            QString o;
            // START WITH only for a non-zero initial value, INCREMENT BY only for a step other
            // than 1.
            if (g.I(i, "RDB$INITIAL_VALUE") != 0)
                o += K(QStringLiteral(" START WITH ")) + g.S(i, "RDB$INITIAL_VALUE");
            if (!g.Null(i, "RDB$GENERATOR_INCREMENT") && g.I(i, "RDB$GENERATOR_INCREMENT") != 1)
                o += K(QStringLiteral(" INCREMENT BY ")) + g.S(i, "RDB$GENERATOR_INCREMENT");
            options << o;
            DescribeLater(QStringLiteral("SEQUENCE"), Q(names.last()), g.Raw(i, "RDB$DESCRIPTION"));
        }
    // gen_id with 0 returns the current value without moving it, inside the extraction's snapshot.
    auto valueOf = [&](const QString& quotedName) {
        TIBSQL q(m_db);
        q.SetTransaction(m_tr.get());
        q.SetSQL(QStringLiteral("select gen_id(") + quotedName + QStringLiteral(",0) from rdb$database"));
        q.ExecQuery();
        const QString v = q.Field(0).AsString();
        q.Close();
        return v;
    };
    if (!names.isEmpty()) {
        Box(QStringLiteral("/*             Generators          */"));
        for (int i = 0; i < names.size(); ++i) {
            // Fills 30..33 for the creations and 33..35 for the values.
            if (!SectionProgress(30, 3, int(names.size()), i))
                return;
            WriteLine(K(QStringLiteral("CREATE GENERATOR ")) + Q(names[i]) + options[i] + T());
        }
        if (ExtractOptions & eoGeneratorValues) {
            WriteLine();
            for (int i = 0; i < names.size(); ++i) {
                if (!SectionProgress(33, 2, int(names.size()), i))
                    return;
                WriteLine(K(QStringLiteral("SET GENERATOR ")) + Q(names[i]) + K(QStringLiteral(" TO ")) + valueOf(Q(names[i])) + T());
            }
        }
        WriteLine();
    }
    // Identity columns keep their counters.
    if (ExtractOptions & eoGeneratorValues) {
        // Identity columns get RESTART WITH their generator's current value, under
        // eoGeneratorValues only.
        const TRows id = Read(QStringLiteral(
            "select rf.rdb$relation_name, rf.rdb$field_name, rf.rdb$generator_name from rdb$relation_fields rf"
            " where rf.rdb$identity_type is not null order by rf.rdb$relation_name, rf.rdb$field_position"));
        for (int i = 0; i < id.Count(); ++i) {
            const QString table = id.S(i, "RDB$RELATION_NAME");
            if (!IsSelected(table, ekTable) || id.Null(i, "RDB$GENERATOR_NAME"))
                continue;
            // The generator name is quoted as in dialect 3 whatever the script's dialect.
            WriteLine(K(QStringLiteral("ALTER TABLE ")) + Q(table) + K(QStringLiteral(" ALTER COLUMN ")) + Q(id.S(i, "RDB$FIELD_NAME"))
                      + K(QStringLiteral(" RESTART WITH ")) + valueOf(QuoteIdentifier(id.S(i, "RDB$GENERATOR_NAME"), TNameKind::Stored, 3)) + T());
        }
        if (id.Count())
            WriteLine();
    }
}

void TExtractMetadata::WriteViews()
{
    // In the order they were made (a dependency order already, and the one the server's own tools
    // show), moved after the views they read where a view was altered later.
    const TRows v = Read(QStringLiteral("select rdb$relation_name, rdb$view_source, rdb$description from rdb$relations"
                                        " where rdb$view_blr is not null and coalesce(rdb$system_flag,0)=0"
                                        " order by rdb$relation_id"));
    const TRows cols = Read(QStringLiteral(
        "select rf.rdb$relation_name, rf.rdb$field_name from rdb$relation_fields rf join rdb$relations r"
        " on r.rdb$relation_name=rf.rdb$relation_name where r.rdb$view_blr is not null"
        " and coalesce(r.rdb$system_flag,0)=0 order by rf.rdb$relation_name, rf.rdb$field_position"));
    const TRows deps = Read(QStringLiteral(
        "select distinct rdb$dependent_name, rdb$depended_on_name from rdb$dependencies"
        " where rdb$dependent_type=1 and rdb$depended_on_type in (0,1)"));
    QHash<QString, int> row;
    for (int i = 0; i < v.Count(); ++i)
        row.insert(v.S(i, "RDB$RELATION_NAME"), i);
    QHash<QString, QStringList> uses;
    for (int i = 0; i < deps.Count(); ++i)
        if (row.contains(deps.S(i, "RDB$DEPENDED_ON_NAME")))
            uses[deps.S(i, "RDB$DEPENDENT_NAME")] << deps.S(i, "RDB$DEPENDED_ON_NAME");
    QHash<QString, QStringList> columns;
    for (int i = 0; i < cols.Count(); ++i)
        columns[cols.S(i, "RDB$RELATION_NAME")] << cols.S(i, "RDB$FIELD_NAME");

    // Each view after the views it reads (names in order otherwise).
    QStringList order;
    QSet<QString> placed, visiting;
    // A depth-first walk puts each view after the views it reads; visiting stops a cycle from
    // recursing forever. Example: V2 reads V1, which was made later, so V1 is written first.
    std::function<void(const QString&)> place = [&](const QString& name) {
        if (placed.contains(name) || visiting.contains(name))
            return;
        visiting.insert(name);
        const QStringList used = uses.value(name);
        for (const QString& u : used)
            place(u);
        visiting.remove(name);
        placed.insert(name);
        order << name;
    };
    for (int i = 0; i < v.Count(); ++i)
        place(v.S(i, "RDB$RELATION_NAME"));

    Box(QStringLiteral("/*              Views              */"));
    for (int n = 0; n < order.size(); ++n) {
        // Fills 35..55 of the progress bar.
        if (!SectionProgress(35, 20, int(order.size()), n))
            return;
        const QString name = order[n];
        if (!IsSelected(name, ekView))
            continue;
        const int i = row.value(name);
        WriteDropAndComment("DROP VIEW ", name, v.Raw(i, "RDB$DESCRIPTION"), "VIEW");
        QString list;
        int width = 0;
        // A line break follows a name once the names on the line pass 80 characters.
        for (const QString& c : columns.value(name)) {
            const QString q = Q(c);
            list += q + QLatin1Char(',');
            width += int(q.size());
            if (width > 80) {
                list += CRLF;
                width = 0;
            }
        }
        // The break and the comma after the last name are removed.
        if (list.endsWith(CRLF))
            list.chop(2);
        if (list.endsWith(QLatin1Char(',')))
            list.chop(1);
        WriteLine(K(QStringLiteral("CREATE VIEW ")) + Q(name) + QStringLiteral(" (") + list + QLatin1Char(')'));
        WriteLine(K(QStringLiteral("AS")));
        // The source as stored, byte for byte: the server keeps what follows AS.
        WriteLine(EndSource(v.Raw(i, "RDB$VIEW_SOURCE").trimmed()) + T());
        WriteLine();
    }
}

void TExtractMetadata::WriteExceptions()
{
    const TRows e = Read(QStringLiteral("select rdb$exception_name, rdb$message, rdb$description from rdb$exceptions"
                                        " where coalesce(rdb$system_flag,0)=0 order by rdb$exception_name"));
    Box(QStringLiteral("/*             Exceptions          */"));
    for (int i = 0; i < e.Count(); ++i) {
        if (!SectionProgress(55, 5, e.Count(), i))
            return;
        const QString name = e.S(i, "RDB$EXCEPTION_NAME");
        if (!IsSelected(name, ekException))
            continue;
        if (ExtractOptions & eoDrop)
            WriteLine(K(QStringLiteral("DROP EXCEPTION ")) + Q(name) + T());
        if (const QString c = Comment(QStringLiteral("EXCEPTION"), Q(name), e.Raw(i, "RDB$DESCRIPTION")); !c.isEmpty())
            WriteLine(c);
        // The message is taken trimmed of trailing blanks and quoted.
        WriteLine(K(QStringLiteral("CREATE EXCEPTION ")) + Q(name) + QLatin1Char(' ') + Literal(e.S(i, "RDB$MESSAGE")) + T());
    }
    WriteLine();
}

// ---- procedures and PSQL functions -------------------------------------------------------------

// Parameter lists of one routine: inputs and outputs, each parameter with its comment.
void TExtractMetadata::ParameterLists(const TRows& p, int first, int end, bool isFunction, QString& inputs,
                                      QString& outputs, bool describe) const
{
    QStringList in, out;
    for (int a = first; a < end; ++a) {
        // A function's row without a parameter name is its return value.
        const bool isReturn = isFunction && p.Null(a, "RDB$PARAMETER_NAME");
        if (isReturn) {
            outputs = ParamType(p, a, true);
            continue;
        }
        QString text = Q(p.S(a, "RDB$PARAMETER_NAME")) + QLatin1Char(' ') + ParamType(p, a, false);
        const QString description = p.Raw(a, "RDB$DESCRIPTION");
        // The script engine takes parameter comments of procedures only.
        if (!isFunction && CommentCarries(description, true))
            text += QStringLiteral(" /*") + description + QStringLiteral("*/");
        else if (describe)
            DescribeLater(isFunction ? QStringLiteral("FUNCTION PARAMETER") : QStringLiteral("PARAMETER"),
                          Q(p.S(a, isFunction ? "RDB$FUNCTION_NAME" : "RDB$PROCEDURE_NAME")) + QLatin1Char('.')
                              + Q(p.S(a, "RDB$PARAMETER_NAME")),
                          description);
        // Procedure parameter type 1 is an output.
        if (!isFunction && p.I(a, "RDB$PARAMETER_TYPE") == 1)
            out << text;
        else
            in << text;
    }
    inputs = in.join(QStringLiteral(", "));
    if (!isFunction)
        outputs = out.join(QStringLiteral(", "));
}

void TExtractMetadata::WriteStubs()
{
    // Once per extraction, even if the first list asks for it.
    if (ProcedureStubsWritten)
        return;
    ProcedureStubsWritten = true;
    const QString saved = m_term;
    // Stubs always switch to "^" and back, outside the PSQL section's switch.
    SetTerm(QStringLiteral("^"), true);
    const TRows procs = Read(QStringLiteral("select rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag,0)=0"
                                            " and rdb$package_name is null order by rdb$procedure_name"));
    const TRows params = Read(QString::fromLatin1(kParametersSQL));
    int at = 0;
    for (int i = 0; i < procs.Count(); ++i) {
        const QString name = procs.S(i, "RDB$PROCEDURE_NAME");
        const auto [first, end] = RowsOf(params.data, at, name);
        if (!IsSelected(name, ekProcedure))
            continue;
        QString inputs, outputs;
        ParameterLists(params, first, end, false, inputs, outputs, false);
        QString line = K(QStringLiteral("CREATE PROCEDURE ")) + Q(name);
        if (!inputs.isEmpty())
            line += QLatin1Char('(') + inputs + QLatin1Char(')');
        if (!outputs.isEmpty())
            line += QLatin1Char(' ') + K(QStringLiteral("RETURNS")) + QStringLiteral(" (") + outputs + QLatin1Char(')');
        // Outputs need SUSPEND in the stub body; ALTER PROCEDURE replaces the body later.
        line += QLatin1Char(' ') + K(outputs.isEmpty() ? QStringLiteral("AS BEGIN EXIT; END ") : QStringLiteral("AS BEGIN SUSPEND; END "));
        WriteLine(line + T());
    }
    const TRows fn = Read(QString::fromLatin1(kFunctionsSQL));
    const TRows args = Read(QString::fromLatin1(kArgumentsSQL));
    at = 0;
    for (int i = 0; i < fn.Count(); ++i) {
        const QString name = fn.S(i, "RDB$FUNCTION_NAME");
        const auto [first, end] = RowsOf(args.data, at, name);
        // PSQL functions only: not legacy and with a source.
        if (fn.I(i, "RDB$LEGACY_FLAG") == 1 || fn.Null(i, "RDB$FUNCTION_SOURCE") || !IsSelected(name, ekFunction))
            continue;
        QString inputs, returns;
        ParameterLists(args, first, end, true, inputs, returns, false);
        QString line = K(QStringLiteral("CREATE FUNCTION ")) + Q(name);
        if (!inputs.isEmpty())
            line += QLatin1Char('(') + inputs + QLatin1Char(')');
        line += QLatin1Char(' ') + K(QStringLiteral("RETURNS ")) + returns + QLatin1Char(' ')
                + K(QStringLiteral("AS BEGIN RETURN NULL; END "));
        WriteLine(line + T());
    }
    // The terminator goes back to what it was before.
    SetTerm(saved, true);
    WriteLine();
}

void TExtractMetadata::WriteProcedures()
{
    const TRows procs = Read(QStringLiteral("select rdb$procedure_name, rdb$procedure_source, rdb$description from rdb$procedures"
                                            " where coalesce(rdb$system_flag,0)=0 and rdb$package_name is null"
                                            " order by rdb$procedure_name"));
    const TRows params = Read(QString::fromLatin1(kParametersSQL));
    Box(QStringLiteral("/*        Stored Procedures        */"));
    int at = 0;
    for (int i = 0; i < procs.Count(); ++i) {
        // Fills 60..70 of the progress bar.
        if (!SectionProgress(60, 10, procs.Count(), i))
            return;
        const QString name = procs.S(i, "RDB$PROCEDURE_NAME");
        const auto [first, end] = RowsOf(params.data, at, name);
        if (!IsSelected(name, ekProcedure))
            continue;
        if (const QString c = Comment(QStringLiteral("PROCEDURE"), Q(name), procs.Raw(i, "RDB$DESCRIPTION")); !c.isEmpty())
            WriteLine(c);
        QString inputs, outputs;
        ParameterLists(params, first, end, false, inputs, outputs, true);
        // ALTER, as the stub of the same name already exists.
        QString line = K(QStringLiteral("ALTER PROCEDURE ")) + Q(name);
        if (!inputs.isEmpty())
            line += QLatin1Char('(') + inputs + QLatin1Char(')');
        WriteLine(line);
        if (!outputs.isEmpty())
            WriteLine(K(QStringLiteral("RETURNS")) + QStringLiteral(" (") + outputs + QLatin1Char(')'));
        WriteLine(K(QStringLiteral("AS")));
        // The body as stored, without trimming.
        WriteLine(procs.Raw(i, "RDB$PROCEDURE_SOURCE"));
        // The terminator stands alone, with a space on each side.
        WriteLine(QLatin1Char(' ') + T() + QLatin1Char(' '));
        WriteLine();
    }
}

void TExtractMetadata::WriteFunctions()
{
    const TRows fn = Read(QString::fromLatin1(kFunctionsSQL));
    const TRows args = Read(QString::fromLatin1(kArgumentsSQL));
    bool boxed = false;
    int at = 0;
    for (int i = 0; i < fn.Count(); ++i) {
        const QString name = fn.S(i, "RDB$FUNCTION_NAME");
        const auto [first, end] = RowsOf(args.data, at, name);
        if (fn.I(i, "RDB$LEGACY_FLAG") == 1 || fn.Null(i, "RDB$FUNCTION_SOURCE") || !IsSelected(name, ekFunction))
            continue;
        if (!boxed)
            Box(QStringLiteral("/*            Functions            */"));
        boxed = true;
        // The script engine takes no comment for a PSQL function.
        DescribeLater(QStringLiteral("FUNCTION"), Q(name), fn.Raw(i, "RDB$DESCRIPTION"));
        QString inputs, returns;
        ParameterLists(args, first, end, true, inputs, returns, true);
        QString line = K(QStringLiteral("ALTER FUNCTION ")) + Q(name);
        if (!inputs.isEmpty())
            line += QLatin1Char('(') + inputs + QLatin1Char(')');
        WriteLine(line);
        // DETERMINISTIC follows RETURNS when the flag is 1.
        WriteLine(K(QStringLiteral("RETURNS ")) + returns
                  + (fn.I(i, "RDB$DETERMINISTIC_FLAG") == 1 ? K(QStringLiteral(" DETERMINISTIC")) : QString()));
        WriteLine(K(QStringLiteral("AS")));
        WriteLine(fn.Raw(i, "RDB$FUNCTION_SOURCE"));
        WriteLine(QLatin1Char(' ') + T() + QLatin1Char(' '));
        WriteLine();
    }
}

// ---- triggers and packages ---------------------------------------------------------------------

void TExtractMetadata::WriteTriggers()
{
    // Triggers without source are left out.
    const TRows t = Read(QStringLiteral(
        "select t.rdb$trigger_name, t.rdb$relation_name, t.rdb$trigger_sequence, t.rdb$trigger_type,"
        " t.rdb$trigger_source, t.rdb$trigger_inactive, t.rdb$description from rdb$triggers t"
        " where t.rdb$trigger_source is not null and ")
        + UserTriggerCondition(QStringLiteral("t")) + QStringLiteral(
        " order by t.rdb$trigger_name"));
    Box(QStringLiteral("/*              Triggers           */"));
    for (int i = 0; i < t.Count(); ++i) {
        if (!SectionProgress(80, 15, t.Count(), i))
            return;
        const QString name = t.S(i, "RDB$TRIGGER_NAME");
        if (!IsSelected(name, ekTrigger))
            continue;
        WriteDropAndComment("DROP TRIGGER ", name, t.Raw(i, "RDB$DESCRIPTION"), "TRIGGER");
        // The probe only turns the type number into its phrase.
        TSQLTrigger probe;
        probe.TriggerStyle = 255;
        probe.SetTriggerType(t.I(i, "RDB$TRIGGER_TYPE"));
        QString phrase;
        TSQLTrigger::TriggerTypeText(&probe, phrase);
        phrase = phrase.simplified();
        QString head = K(QStringLiteral("CREATE TRIGGER ")) + Q(name);
        // FOR table only for a table trigger, not for a database trigger.
        if (!t.Null(i, "RDB$RELATION_NAME") && probe.DBTriggerType == 0)
            head += K(QStringLiteral(" FOR ")) + Q(t.S(i, "RDB$RELATION_NAME"));
        WriteLine(head);
        QString state = K(t.I(i, "RDB$TRIGGER_INACTIVE") == 1 ? QStringLiteral("INACTIVE") : QStringLiteral("ACTIVE"));
        if (!phrase.isEmpty())
            state += QLatin1Char(' ') + K(phrase);
        WriteLine(state + K(QStringLiteral(" POSITION ")) + t.S(i, "RDB$TRIGGER_SEQUENCE"));
        WriteLine(t.Raw(i, "RDB$TRIGGER_SOURCE"));
        WriteLine(QLatin1Char(' ') + T() + QLatin1Char(' '));
        WriteLine();
    }
}

// Package headers and bodies as stored. Headers come before the views and PSQL that call them;
// bodies after the procedure and function stubs they may call.
TExtractMetadata::TRows TExtractMetadata::ReadPackages()
{
    try {
        return Read(QStringLiteral("select rdb$package_name, rdb$package_header_source, rdb$package_body_source,"
                                   " rdb$description from rdb$packages where coalesce(rdb$system_flag,0)=0"
                                   " order by rdb$package_name"));
    } catch (const EIBError&) {
        // An empty TRows stands for no packages, so both package sections write nothing.
        return TRows();   // a server without packages
    }
}

void TExtractMetadata::WritePackageHeaders()
{
    const TRows p = ReadPackages();
    if (!p.Count())
        return;
    const QString saved = m_term;
    // Headers are written before the PSQL section, so they switch to "^" themselves.
    SetTerm(QStringLiteral("^"), true);
    Box(QStringLiteral("/*         Package Headers         */"));
    for (int i = 0; i < p.Count(); ++i) {
        const QString name = Q(p.S(i, "RDB$PACKAGE_NAME"));
        DescribeLater(QStringLiteral("PACKAGE"), name, p.Raw(i, "RDB$DESCRIPTION"));
        WriteLine(K(QStringLiteral("CREATE PACKAGE ")) + name + K(QStringLiteral(" AS")));
        WriteLine(EndSource(p.Raw(i, "RDB$PACKAGE_HEADER_SOURCE")) + T());
        WriteLine();
    }
    SetTerm(saved, true);
    WriteLine();
}

void TExtractMetadata::WritePackageBodies()
{
    const TRows p = ReadPackages();
    bool boxed = false;
    for (int i = 0; i < p.Count(); ++i) {
        // A package without a body gets only its header.
        if (p.Null(i, "RDB$PACKAGE_BODY_SOURCE"))
            continue;
        // Bodies run in Extract's "^" section, so they write no SET TERM.
        if (!boxed)
            Box(QStringLiteral("/*          Package Bodies         */"));
        boxed = true;
        WriteLine(K(QStringLiteral("CREATE PACKAGE BODY ")) + Q(p.S(i, "RDB$PACKAGE_NAME")) + K(QStringLiteral(" AS")));
        WriteLine(EndSource(p.Raw(i, "RDB$PACKAGE_BODY_SOURCE")) + T());
        WriteLine();
    }
}

void TExtractMetadata::WriteFilters()
{
    const TRows f = Read(QStringLiteral("select rdb$function_name, rdb$input_sub_type, rdb$output_sub_type, rdb$entrypoint,"
                                        " rdb$module_name, rdb$description from rdb$filters"
                                        " where coalesce(rdb$system_flag,0)=0 order by rdb$function_name"));
    // No box when there are no filters.
    if (!f.Count())
        return;
    Box(QStringLiteral("/*           BLOB Filters          */"));
    for (int i = 0; i < f.Count(); ++i) {
        const QString name = Q(f.S(i, "RDB$FUNCTION_NAME"));
        WriteLine(K(QStringLiteral("DECLARE FILTER ")) + name + K(QStringLiteral(" INPUT_TYPE ")) + f.S(i, "RDB$INPUT_SUB_TYPE")
                  + K(QStringLiteral(" OUTPUT_TYPE ")) + f.S(i, "RDB$OUTPUT_SUB_TYPE"));
        WriteLine(QStringLiteral("   ") + K(QStringLiteral("ENTRY_POINT ")) + Literal(f.S(i, "RDB$ENTRYPOINT")) + QLatin1Char(' ')
                  + K(QStringLiteral("MODULE_NAME ")) + Literal(f.S(i, "RDB$MODULE_NAME")) + T());
        WriteLine();
        DescribeLater(QStringLiteral("FILTER"), name, f.Raw(i, "RDB$DESCRIPTION"));
    }
}

// The database's own mappings (global ones live in the security database and are not written).
void TExtractMetadata::WriteMappings()
{
    TRows m;
    try {
        m = Read(QStringLiteral("select rdb$map_name, rdb$map_using, rdb$map_plugin, rdb$map_db, rdb$map_from_type,"
                                " rdb$map_from, rdb$map_to_type, rdb$map_to from rdb$auth_mapping"
                                " where coalesce(rdb$system_flag,0)=0 order by rdb$map_name"));
    } catch (const EIBError&) {
        // Also returns when the mappings table cannot be read.
        return;   // a server without mappings
    }
    if (!m.Count())
        return;
    WriteLine();
    for (int i = 0; i < m.Count(); ++i) {
        const QString name = Q(m.S(i, "RDB$MAP_NAME"));
        const QString use = m.S(i, "RDB$MAP_USING");
        QString line = K(QStringLiteral("CREATE MAPPING ")) + name + K(QStringLiteral(" USING "));
        // Using letters P, S and M; anything else gives '*'.
        if (use == QLatin1String("P") && !m.Null(i, "RDB$MAP_PLUGIN"))
            line += K(QStringLiteral("PLUGIN ")) + Q(m.S(i, "RDB$MAP_PLUGIN"));
        else if (use == QLatin1String("P"))
            line += K(QStringLiteral("ANY PLUGIN"));
        else if (use == QLatin1String("S"))
            line += K(QStringLiteral("ANY PLUGIN SERVERWIDE"));
        else if (use == QLatin1String("M"))
            line += K(QStringLiteral("MAPPING"));
        else
            line += QStringLiteral("'*'");
        if (!m.Null(i, "RDB$MAP_DB"))
            line += K(QStringLiteral(" IN ")) + Q(m.S(i, "RDB$MAP_DB"));
        // The source type is a word such as USER, which is a keyword: always in double quotes.
        const QString fromType = QLatin1Char('"') + m.S(i, "RDB$MAP_FROM_TYPE").replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        const QString from = m.S(i, "RDB$MAP_FROM");
        // A source of "*" means ANY source of that type.
        line += K(QStringLiteral(" FROM ")) + (from == QLatin1String("*") ? K(QStringLiteral("ANY ")) + fromType : fromType + QLatin1Char(' ') + Q(from));
        // Target type 1 is a role, anything else a user.
        line += K(m.I(i, "RDB$MAP_TO_TYPE") == 1 ? QStringLiteral(" TO ROLE") : QStringLiteral(" TO USER"));
        if (!m.Null(i, "RDB$MAP_TO"))
            line += QLatin1Char(' ') + Q(m.S(i, "RDB$MAP_TO"));
        WriteLine(line + T());
    }
}

// ---- roles and grants --------------------------------------------------------------------------

namespace {

// Object types of RDB$USER_PRIVILEGES and the word that names an object of the type in GRANT.
QString ObjectTypeWord(int type)
{
    switch (type) {
    case 1: return QStringLiteral("VIEW ");
    case 2: return QStringLiteral("TRIGGER ");
    case 5: return QStringLiteral("PROCEDURE ");
    case 7: return QStringLiteral("EXCEPTION ");
    case 13: return QStringLiteral("ROLE ");
    case 14: return QStringLiteral("SEQUENCE ");
    case 15: return QStringLiteral("FUNCTION ");
    case 18: return QStringLiteral("PACKAGE ");
    // A type without a word gives an empty prefix, so such objects and grantees are named bare.
    default: return QString();
    }
}

// The object class of a DDL privilege ("SQL$TABLES" -> "TABLE").
QString DDLObjectWord(const QString& name)
{
    // An unknown name gives an empty word, which WriteGrants reads as no DDL privilege.
    static const QHash<QString, QString> words = {
        {QStringLiteral("SQL$TABLES"), QStringLiteral("TABLE")},      {QStringLiteral("SQL$VIEWS"), QStringLiteral("VIEW")},
        {QStringLiteral("SQL$PROCEDURES"), QStringLiteral("PROCEDURE")}, {QStringLiteral("SQL$FUNCTIONS"), QStringLiteral("FUNCTION")},
        {QStringLiteral("SQL$PACKAGES"), QStringLiteral("PACKAGE")},  {QStringLiteral("SQL$GENERATORS"), QStringLiteral("SEQUENCE")},
        {QStringLiteral("SQL$DOMAINS"), QStringLiteral("DOMAIN")},    {QStringLiteral("SQL$EXCEPTIONS"), QStringLiteral("EXCEPTION")},
        {QStringLiteral("SQL$ROLES"), QStringLiteral("ROLE")},        {QStringLiteral("SQL$CHARSETS"), QStringLiteral("CHARACTER SET")},
        {QStringLiteral("SQL$COLLATIONS"), QStringLiteral("COLLATION")}, {QStringLiteral("SQL$FILTERS"), QStringLiteral("FILTER")},
    };
    return words.value(name);
}

} // namespace

// The extractor's kind of a privilege's object or grantee type, or -1 for none of its kinds.
int TExtractMetadata::KindOfPrivilegeObject(int type, const QString& name) const
{
    switch (type) {
    // Type 0 is the relation type: a view when selected as one, else a table.
    case 0: return IsSelected(name, ekView) ? ekView : ekTable;
    case 1: return ekView;
    case 2: return ekTrigger;
    case 5: return ekProcedure;
    case 7: return ekException;
    case 14: return ekGenerator;
    case 15: return ekFunction;
    default: return -1;
    }
}

void TExtractMetadata::WriteGrants()
{
    // Each line with the role it makes a member of (empty for a privilege): with a selection the
    // roles written are known only after every grant was read.
    QList<std::pair<QString, QString>> lines;
    QSet<QString> usedRoles;
    // SYSDBA and self-granted rows are left out; the order puts rows that differ only in privilege
    // next to each other.
    const TRows g = Read(QStringLiteral(
        "select rdb$user, rdb$user_type, rdb$relation_name, rdb$object_type, rdb$grant_option, rdb$field_name,"
        " rdb$privilege from rdb$user_privileges where rdb$user<>'SYSDBA' and rdb$user<>coalesce(rdb$grantor,'')"
        " order by rdb$object_type, rdb$relation_name, rdb$user, rdb$user_type, rdb$grant_option, rdb$field_name"));
    // With a selection, only the grants on selected objects, to grantees that exist in the script.
    auto selected = [&](int type, const QString& name) {
        // With the whole database every grant counts; otherwise the object must be of a known kind
        // and selected.
        const int kind = KindOfPrivilegeObject(type, name);
        return m_whole || (kind >= 0 && IsSelected(name, kind));
    };
    // Records the roles named as grantees, which decides which roles are created later.
    auto grantee = [&](int row, bool namesRole = true) {
        const QString user = g.S(row, "RDB$USER");
        const int type = int(g.I(row, "RDB$USER_TYPE"));
        if (type == 13 && namesRole)
            usedRoles.insert(user);
        // PUBLIC is written without a type word.
        if (type == 8 && user == QLatin1String("PUBLIC"))
            return user;
        return K(ObjectTypeWord(type)) + Q(user);
    };
    int i = 0;
    while (i < g.Count()) {
        if (Abort)
            return;
        int end = i + 1;
        // Compares the first six columns, everything but the privilege. Example: SELECT and INSERT
        // from one user on T give letters IS and one GRANT INSERT,SELECT ON T TO U.
        auto same = [&](int a, int b) {
            return g.data[a][0] == g.data[b][0] && g.data[a][1] == g.data[b][1] && g.data[a][2] == g.data[b][2]
                   && g.data[a][3] == g.data[b][3] && g.data[a][4] == g.data[b][4] && g.data[a][5] == g.data[b][5];
        };
        while (end < g.Count() && same(i, end))
            ++end;
        const QString object = g.S(i, "RDB$RELATION_NAME");
        const int objectType = int(g.I(i, "RDB$OBJECT_TYPE"));
        const int userType = int(g.I(i, "RDB$USER_TYPE"));
        const int option = int(g.I(i, "RDB$GRANT_OPTION"));
        const QString field = g.S(i, "RDB$FIELD_NAME");
        const int first = i;
        i = end;
        QString letters;
        for (int r = first; r < end; ++r)
            letters += g.S(r, "RDB$PRIVILEGE");
        // Sorted so the privileges come in one fixed order, whatever the row order.
        std::sort(letters.begin(), letters.end());
        const QString withOption = option == 1 ? K(QStringLiteral(" WITH GRANT OPTION"))
                                   : option == 2 ? K(QStringLiteral(" WITH ADMIN OPTION")) : QString();
        // Membership rows are written only on a role object; the role is stored so the line can be
        // dropped if the role is not created.
        if (letters.contains(QLatin1Char('M'))) {
            // Role membership, RDB$ADMIN included: a role is no object of the selection, so its
            // members follow the role wherever the script creates it.
            if (objectType == 13)
                lines.append({K(QStringLiteral("GRANT ")) + Q(object) + K(QStringLiteral(" TO ")) + grantee(first, false) + withOption + T(), object});
            continue;
        }
        // With a selection, the grantee must be selected too, except user type 8 and roles.
        if (!m_whole && (!selected(objectType, object) || (userType != 8 && userType != 13 && !selected(userType, g.S(first, "RDB$USER")))))
            continue;
        // DDL privileges: C, L and O become CREATE, ALTER ANY and DROP ANY of the class.
        if (const QString ddl = DDLObjectWord(object); !ddl.isEmpty()) {
            for (const QChar l : letters) {
                const char* verb = l == QLatin1Char('C') ? "CREATE " : l == QLatin1Char('L') ? "ALTER ANY " : l == QLatin1Char('O') ? "DROP ANY " : nullptr;
                if (verb)
                    lines.append({K(QStringLiteral("GRANT ")) + K(QString::fromLatin1(verb) + ddl) + K(QStringLiteral(" TO ")) + grantee(first) + withOption + T(), QString()});
            }
            continue;
        }
        // System objects are skipped after the DDL classes, whose names begin with SQL$.
        if (IsSystemName(object))
            continue;
        QStringList privileges;
        bool execute = false, usage = false;
        for (const QChar l : letters) {
            switch (l.toLatin1()) {
            case 'D': privileges << K(QStringLiteral("DELETE")); break;
            case 'I': privileges << K(QStringLiteral("INSERT")); break;
            case 'S': privileges << K(QStringLiteral("SELECT")); break;
            // A field name makes UPDATE and REFERENCES column privileges.
            case 'U': privileges << K(QStringLiteral("UPDATE")) + (field.isEmpty() ? QString() : QStringLiteral(" (") + Q(field) + QLatin1Char(')')); break;
            case 'R': privileges << K(QStringLiteral("REFERENCES")) + (field.isEmpty() ? QString() : QStringLiteral(" (") + Q(field) + QLatin1Char(')')); break;
            case 'X': execute = true; break;
            case 'G': usage = true; break;
            default: break;
            }
        }
        QString target;
        // EXECUTE wins over USAGE, which wins over table privileges; a grant fitting none is
        // dropped.
        if (execute && (objectType == 5 || objectType == 15 || objectType == 18))
            target = K(QStringLiteral("EXECUTE ON ") + ObjectTypeWord(objectType)) + Q(object);
        else if (usage && (objectType == 7 || objectType == 14))
            target = K(QStringLiteral("USAGE ON ") + ObjectTypeWord(objectType)) + Q(object);
        else if (!privileges.isEmpty() && (objectType == 0 || objectType == 1))
            target = privileges.join(QLatin1Char(',')) + K(QStringLiteral(" ON ")) + Q(object);
        if (target.isEmpty())
            continue;
        lines.append({K(QStringLiteral("GRANT ")) + target + K(QStringLiteral(" TO ")) + grantee(first) + withOption + T(), QString()});
    }

    // The roles: all of them with the whole database, else those the grants name.
    try {
        // The roles are written before the grants that name them.
        const TRows roles = Read(QStringLiteral("select rdb$role_name, rdb$description from rdb$roles"
                                                " where coalesce(rdb$system_flag,0)=0 order by rdb$role_name"));
        WriteLine();
        WriteLine(QStringLiteral("/* Grant role for this database */"));
        WriteLine();
        for (int r = 0; r < roles.Count(); ++r) {
            const QString role = roles.S(r, "RDB$ROLE_NAME");
            // With a selection, only the roles named by a grant are created.
            if (!m_whole && !usedRoles.contains(role))
                continue;
            WriteLine(K(QStringLiteral("CREATE ROLE ")) + Q(role) + T());
            DescribeLater(QStringLiteral("ROLE"), Q(role), roles.Raw(r, "RDB$DESCRIPTION"));
        }
    } catch (const EIBError&) {
        // a server without roles
    }
    // Mappings only with the whole database.
    if (m_whole)
        WriteMappings();
    WriteLine();
    WriteLine(QStringLiteral("/* Grant permissions for this database */"));
    // Roles used are known only now, so the membership lines are filtered last.
    for (const auto& [line, role] : lines)
        if (role.isEmpty() || m_whole || usedRoles.contains(role))
            WriteLine(line);
    WriteLine();
    WriteLine(K(QStringLiteral("COMMIT WORK")) + T());
}

// ---- table data --------------------------------------------------------------------------------

namespace {

// "2003-01-05" -> "1/5/2003".
QString DateText(const QString& iso)
{
    const QStringList p = iso.split(QLatin1Char('-'));
    // A text not split in three is returned as it is.
    if (p.size() != 3)
        return iso;
    return QStringLiteral("%1/%2/%3").arg(p[1].toInt()).arg(p[2].toInt()).arg(p[0]);
}

} // namespace

// A character value: a literal of its text when writing that text back stores `bytes` (`exact`), else
// the bytes in hexadecimal, which the server keeps as they are; a BLOB (of type `subType`) of any
// length, built from pieces when it is longer than one literal may be.
QString TExtractMetadata::CharacterLiteral(const QString& text, const QByteArray& bytes, bool exact, bool blob, int subType) const
{
    // A non-BLOB is a single literal, its text when exact and its bytes in hex otherwise.
    if (!blob)
        return exact ? ValueLiteral(text) : HexLiteral(bytes);
    // A literal holds at most 64 KB: longer values are joined from pieces of 16 KB (or 8000
    // characters, at most 32 KB in UTF-8) to a BLOB.
    QStringList pieces;
    if (exact) {
        for (qsizetype at = 0; at < text.size();) {
            // Example: a piece whose 8000th character is a high surrogate is cut at 7999, so no
            // character is split.
            qsizetype n = qMin<qsizetype>(8000, text.size() - at);
            if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate())
                --n;
            pieces << ValueLiteral(text.mid(at, n));
            at += n;
        }
    } else {
        // 16000 bytes make 32000 hex digits per piece.
        for (qsizetype at = 0; at < bytes.size(); at += 16000)
            pieces << HexLiteral(bytes.mid(at, 16000));
    }
    // An empty value gives '' even as a BLOB.
    if (pieces.isEmpty())
        return QStringLiteral("''");
    if (pieces.size() == 1)
        return pieces.first();
    // Bytes are joined as a binary BLOB: a text BLOB made of them would take the connection's
    // character set, which refuses bytes that are not its own ("Malformed string").
    const int joined = exact ? subType : (subType == 1 ? 0 : subType);
    // Example with three pieces: CAST(piece1 AS BLOB SUB_TYPE n)||piece2||piece3, the cast making
    // the join a BLOB.
    return K(QStringLiteral("CAST(")) + pieces.first() + K(QStringLiteral(" AS BLOB SUB_TYPE ")) + QString::number(joined)
           + QLatin1Char(')') + QStringLiteral("||") + pieces.mid(1).join(QStringLiteral("||"));
}

// A character value the connection gives as the column holds it (the same character set, NONE or
// OCTETS, or a connection of NONE): its text when that gives the bytes back (not so for 8-bit text in
// a column of character set NONE), else the bytes.
QString TExtractMetadata::TextValue(TIBXSQLVAR& f) const
{
    // The bytes are read once, for both the text and the hex form.
    const QByteArray bytes = f.AsBytes();
    const bool blob = f.SQLType() == SQL_BLOB;
    bool exact = false;
    QString text;
    // Character set id 1 and non-text BLOBs leave exact false, so they always go as bytes.
    if (f.CharsetId() != 1 && !(blob && f.SQLSubtype() != 1)) {
        text = f.TextOf(bytes, &exact);
        // CHAR padding is trimmed from the text.
        if (f.SQLType() == SQL_TEXT)
            text = RTrim(text);
    }
    return CharacterLiteral(text, bytes, exact, blob, f.SQLSubtype());
}

// A character value of a column whose character set differs from the connection's, read as stored
// (StoredBytes): the server is not asked to convert it, which fails for a character the connection's
// set lacks and gives a byte the column's set leaves undefined as U+0000. Its text is written when the
// connection's set holds it and writing it back stores the same bytes, else the bytes.
QString TExtractMetadata::StoredValue(TIBXSQLVAR& stored, const TColumnFacts& c) const
{
    const QByteArray raw = stored.AsBytes();
    const QString from = IBCharset::NameOfId(c.Charset);
    QString text;
    bool exact = false;
    // Without a converter for the column's set the bytes go in hex.
    if (IBCharset::HasConverter(from)) {
        text = IBCharset::Decode(raw, from);
        if (c.Type == 14)
            text = RTrim(text);
        // Both the column's own set and the connection's must give the bytes back for the text to
        // be written.
        exact = StoredAs(text, raw, c.Charset) && LiteralKeeps(text, c.Charset);
    }
    return CharacterLiteral(text, raw, exact, c.Type == 261, c.SubType);
}

// Whether a literal of `text` in the connection's character set reaches a column of `charset` as our
// converters say. Where they may differ from the server's own tables the bytes go instead: code points
// a set leaves undefined (C1 controls, the replacement character) and, in the multi-byte sets of East
// Asia, everything past ASCII.
bool TExtractMetadata::LiteralKeeps(const QString& text, int charset) const
{
    const QString to = IBCharset::NameOfId(m_connectionCharset);
    if (!IBCharset::HasConverter(to) || IBCharset::FirstUnencodable(text, to) >= 0)
        return false;
    // Ids 3 and 4 are left out of the multi-byte test.
    const auto eastAsian = [](int id) { return id != 3 && id != 4 && IBCharset::MaxBytesPerChar(id) > 1; };
    const bool asciiOnly = eastAsian(charset) || eastAsian(m_connectionCharset);
    // Example: a text with U+0085 gives false, and so does é under an East Asian set.
    return std::none_of(text.begin(), text.end(), [asciiOnly](QChar ch) {
        const char16_t u = ch.unicode();
        return (u >= 0x80 && u <= 0x9F) || u == 0xFFFD || (asciiOnly && u >= 0x80);
    });
}

// Whether `text`, written back through the connection, stores `raw` in a column of the character
// set `charset` (a CHAR's padding aside).
bool TExtractMetadata::StoredAs(const QString& text, const QByteArray& raw, int charset)
{
    // Trailing spaces are ignored on both sides.
    QByteArray held = raw;
    while (held.endsWith(' '))
        held.chop(1);
    // The set is known by id, so the name comes from IBCharset.
    const QString name = IBCharset::NameOfId(charset);
    if (!name.isEmpty() && IBCharset::IsKnown(name)) {
        QByteArray back = IBCharset::Encode(text, name);
        while (back.endsWith(' '))
            back.chop(1);
        return back == held;
    }
    // A set the converters do not know: at least no character may have become U+0000.
    return text.count(QChar(0)) == held.count('\0');
}

QString TExtractMetadata::HexLiteral(const QByteArray& bytes)
{
    // Example: bytes 00 AB give X'00AB'.
    return QStringLiteral("X'") + QString::fromLatin1(bytes.toHex().toUpper()) + QLatin1Char('\'');
}

void TExtractMetadata::WriteData()
{
    // Relation types 0 and 2 only; temporary tables get no rows.
    const TRows t = Read(QStringLiteral("select rdb$relation_name from rdb$relations where rdb$view_blr is null"
                                        " and coalesce(rdb$system_flag,0)=0 and coalesce(rdb$relation_type,0) in (0,2)"
                                        " order by rdb$relation_name"));
    // Data-only mode did not run WriteTables, so the columns are read here, for every relation.
    if (m_tableColumns.isEmpty())
        RememberTableColumns(Read(QStringLiteral(
            "select rf.rdb$relation_name, rf.rdb$field_name, f.rdb$field_type, f.rdb$field_sub_type, f.rdb$field_length,"
            " f.rdb$character_set_id, f.rdb$computed_source, f.rdb$dimensions, rf.rdb$identity_type"
            " from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name=rf.rdb$field_source"
            " order by rf.rdb$relation_name, rf.rdb$field_position")));
    // -1 when the connection's set has no name in IBCharset.
    m_connectionCharset = -1;
    const QString connection = m_db->CharacterSet().trimmed().toUpper();
    for (int id = 0; id < 256 && m_connectionCharset < 0; ++id)
        if (IBCharset::NameOfId(id) == connection)
            m_connectionCharset = id;
    // Progress counts tables, not rows.
    m_dataTables = t.Count();
    for (int i = 0; i < t.Count(); ++i) {
        m_dataTable = i;
        if (!Progress(m_dataTables, m_dataTable))
            return;
        const QString table = t.S(i, "RDB$RELATION_NAME");
        if (IsSelected(table, ekTable))
            WriteTableData(table);
    }
}

QString TExtractMetadata::StoredBytes(const TColumnFacts& f) const
{
    // Under NONE every column comes as stored; OCTETS and NONE columns always do; the two sets of
    // Unicode convert into each other without loss.
    const int cs = f.Charset, to = m_connectionCharset;
    // Example: a column of set 4 through a connection of set 3 is read by name; a column of set 5
    // through set 4 is cast.
    if (to <= 0 || cs <= 1 || cs == to || ((cs == 3 || cs == 4) && (to == 3 || to == 4)))
        return QString();
    // The CAST keeps the column's bytes, with a length of at least 1.
    if (f.Type == 14 || f.Type == 37)
        return QStringLiteral("CAST(%1 AS VARCHAR(%2) CHARACTER SET OCTETS)").arg(Q(f.Name)).arg(qMax(1, f.Length));
    // Binary BLOBs and other types are read by name.
    if (f.Type == 261 && f.SubType == 1)
        // A BLOB is converted when it is opened, after its type was cast: joining it to nothing makes
        // a new BLOB of type binary, given as stored.
        return QStringLiteral("CAST(%1 AS BLOB SUB_TYPE BINARY)||X''").arg(Q(f.Name));
    return QString();
}

void TExtractMetadata::WriteTableData(const QString& table)
{
    // The columns written, each read by name or, when the server would convert it, as stored.
    QStringList names, left, reads;
    QList<std::optional<TColumnFacts>> asStored;
    for (const TColumnFacts& f : m_tableColumns.value(table)) {
        // Computed columns are not written.
        if (f.Skipped)
            continue;
        // Arrays are listed in a comment instead.
        if (f.Array) {
            left << f.Name;
            continue;
        }
        names << f.Name;
        const QString expression = StoredBytes(f);
        reads << (expression.isEmpty() ? Q(f.Name) : expression);
        // Aligned with names and reads, one entry per column of the select.
        asStored << (expression.isEmpty() ? std::nullopt : std::optional<TColumnFacts>(f));
    }
    WriteLine(QStringLiteral("/*  Table Data: ") + CleanComment(table) + QStringLiteral("    */"));
    if (!left.isEmpty())
        WriteLine(QStringLiteral("/*  Array columns left out (SQL cannot insert arrays): ") + CleanComment(left.join(QStringLiteral(", "))) + QStringLiteral("  */"));
    // A table of computed and array columns only gets its comment lines.
    if (names.isEmpty()) {
        WriteLine();
        return;
    }
    const QString head = K(QStringLiteral("INSERT INTO ")) + Q(table) + QLatin1Char('(') + QuotedList(names, QStringLiteral(",")) + QStringLiteral(") ")
                         + K(QStringLiteral("VALUES")) + QLatin1Char('(');
    // The columns read in the select match the INSERT's column list one for one.
    const QString select = K(QStringLiteral("select ")) + reads.join(QLatin1Char(',')) + K(QStringLiteral(" from ")) + Q(table);
    TIBSQL q(m_db);
    q.SetTransaction(m_tr.get());
    q.SetParamCheck(false);
    // Every row is fetched by the loop, the first too: a row that cannot be given is not taken for a
    // select that fails.
    q.SetGoToFirstRecordOnExecute(false);
    try {
        q.SetSQL(select);
        q.ExecQuery();
    } catch (const EIBError&) {
        return;
    }
    const bool finished = WriteTableRows(q, table, select, head, asStored);
    q.Close();
    // A stopped table gets no COMMIT.
    if (!finished)
        return;
    WriteLine();
    WriteLine(K(QStringLiteral("COMMIT WORK")) + T());
}

// The INSERT statements of the rows of the open select. A row that cannot be read is named in the
// script and in Warnings, and the rows after it are still written. False when the user stopped.
bool TExtractMetadata::WriteTableRows(TIBSQL& q, const QString& table, const QString& select, const QString& head,
                                      const QList<std::optional<TColumnFacts>>& asStored)
{
    qint64 position = 0;   // rows the select has passed, written or not
    qint64 written = 0;
    for (;;) {
        // A table may hold millions of rows: Stop is looked at every row, not at the next table.
        // The position is the same as the table's, so the window is not called for it.
        if (!Progress(m_dataTables, m_dataTable))
            return false;
        // A failed fetch is counted as a row passed, so the new cursor skips it.
        bool fetched = false;
        try {
            fetched = q.Next();
        } catch (const EIBError& e) {
            NameUnreadRow(table, QString::number(++position), e);
            // A failed fetch ends the cursor: a new one passes over the rows already seen, which the
            // transaction's snapshot gives in the same order.
            try {
                q.Close();
                // Example: rows 1 to 3 read and the fetch of 4 fails: position 4, so the new
                // select skips 4 rows and resumes at row 5.
                q.SetSQL(select + QStringLiteral(" offset %1 rows").arg(position));
                q.ExecQuery();
            } catch (const EIBError& again) {
                NameUnreadRow(table, QStringLiteral("%1 and after").arg(position + 1), again);
                // A second failure ends this table without counting as a stop.
                return true;
            }
            continue;
        }
        // The end of the rows ends the table normally.
        if (!fetched)
            return true;
        ++position;
        QStringList values;
        try {
            values = RowValues(q, asStored);
        } catch (const EIBError& e) {
            // A row whose values cannot be read is named and passed over, and the next row
            // follows.
            NameUnreadRow(table, QString::number(position), e);
            continue;
        }
        WriteLine(head + values.join(QLatin1Char(',')) + QLatin1Char(')') + T());
        ++written;
        // Called after every row written, with the count so far.
        if (RowWrittenHook)
            RowWrittenHook(table, written);
    }
}

void TExtractMetadata::NameUnreadRow(const QString& table, const QString& row, const EIBError& e)
{
    // The server message is flattened onto one line for the comment and the warnings.
    const QString what = QStringLiteral("Table %1, row %2: %3").arg(table, row, e.Message().replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
    WriteLine(QStringLiteral("/* Can't extract row */"));
    WriteLine(QStringLiteral("/* ") + CleanComment(what) + QStringLiteral(" */"));
    Warnings << what;
}

// The values of the current row, in the order of the columns written.
QStringList TExtractMetadata::RowValues(TIBSQL& q, const QList<std::optional<TColumnFacts>>& asStored) const
{
    const QString null = K(QStringLiteral("NULL"));
    QStringList values;
    for (int c = 0; c < asStored.size(); ++c) {
        // Field c is column c of the select, the same order as asStored.
        TIBXSQLVAR& f = q.Field(c);
        if (f.IsNull()) {
            values << null;
            continue;
        }
        switch (f.SQLType()) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
        case SQL_QUAD:
            values << f.AsString();
            break;
        case SQL_FLOAT:
            // A FLOAT is written with FloatLiteral's text.
            values << FloatLiteral(float(f.AsDouble()));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            values << DoubleLiteral(f.AsDouble());
            break;
        case SQL_BOOLEAN:
            values << K(f.AsBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            break;
        // Example: 2003-01-05 00:00:00 gives '1/5/2003'; 2003-01-05 12:30:00.5000 gives '1/5/2003
        // 12:30:00.5000'.
        case SQL_TIMESTAMP: {
            const QString s = f.AsString();   // "YYYY-MM-DD HH:MM:SS[.ffff]"
            const QString date = DateText(s.left(s.indexOf(QLatin1Char(' '))));
            const QString time = s.mid(s.indexOf(QLatin1Char(' ')) + 1);
            values << QLatin1Char('\'') + date + (time == QLatin1String("00:00:00") ? QString() : QLatin1Char(' ') + time) + QLatin1Char('\'');
            break;
        }
        case SQL_TYPE_DATE:
            values << QLatin1Char('\'') + DateText(f.AsString()) + QLatin1Char('\'');
            break;
        case SQL_TYPE_TIME:
            values << QLatin1Char('\'') + f.AsString() + QLatin1Char('\'');
            break;
        default:
            // Character types: StoredValue for columns read as bytes, TextValue for the rest.
            values << (asStored[c] ? StoredValue(f, *asStored[c]) : TextValue(f));
        }
    }
    return values;
}
