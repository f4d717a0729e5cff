/*
 * Gives the metadata loaders common services: quoting names, the data module's shared query,
 * dataset and transaction, a transaction guard, and text helpers for stored default and check
 * clauses. TRowSet::Run rewrites a query with StoredBytesQuery so that the catalogue's text
 * columns come back as octets, then decodes each value through CatalogueValue; a text too long for
 * a string comes back whole in a sibling column ending in $WHOLE. The guard, the row sets, the
 * field readers and RunScript all go through the shared data-module objects, so they require the
 * data module to exist. Thin wrappers over the XML node tree and the stream readers follow.
 */
#include "model/ModelSupport.h"

#include <QRegularExpression>
#include <QSet>

#include "core/DataM.h"
#include "core/Keywords.h"
#include "core/Logger.h"
#include "core/SQLUtils.h"
#include "core/StreamProcs.h"
#include "core/qelXMLTree.h"
#include "model/ScriptText.h"
#include "script/KSNScript.h"
#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"

namespace model {

QString Q(const QString& name) { return QuoteIdentifier(name, TNameKind::Stored); }

QString JoinQ(const QStringList& names)
{
    QStringList q;
    q.reserve(names.size());
    for (const QString& n : names)
        q.append(Q(n));
    return q.join(',');
}

bool IsPlainIdentifier(const QString& name) { return IsValidIdentifier(name); }

// Matches names such as INTEG_12; INTEG_ alone, or INTEG_1A, does not match.
bool IsSystemConstraintName(const QString& name)
{
    static const QRegularExpression re("^INTEG_[0-9]+$");
    return re.match(name).hasMatch();
}

int SQLDialect() { return CurrentSQLDialect; }

QString DBCharset() { return CurrentDBCharset; }

QString TypeText(int dialect, int fieldType, int precision, int subType, int length, int scale)
{
    return FieldTypeToSQL(dialect, fieldType, precision, subType, length, scale);
}

// Each accessor below goes through this check, so a missing data module raises an error instead of
// dereferencing null.
static TDM& RequireDM()
{
    TDM* dm = DM();
    if (!dm)
        throw EIBError("The data module does not exist");
    return *dm;
}

TIBSQL& DMQuery() { return *RequireDM().Query; }
TIBDataSet& DMDataSet() { return *RequireDM().IBDs; }
TIBTransaction& DMTransaction() { return *RequireDM().IBTran; }
// -1 when the data module does not exist.
int DMCurrentIndex() { return DM() ? DM()->CurrentIndex() : -1; }

QString ListedDefaultCollation(const QString& charsetUpper)
{
    return DM() ? DM()->DefaultCollation(charsetUpper) : QString();
}

void LogStatement(const QString& statement, const QString& terminator)
{
    if (TActionLogger* logger = ActionLogger())
        logger->LogStatement(DMCurrentIndex(), statement, terminator);
}

// m_started records whether this guard started the transaction; only then do Commit and the
// destructor end it.
LoadTransaction::LoadTransaction(bool callerOwns)
{
    TIBTransaction& tr = DMTransaction();
    // A transaction someone else started (and will end) is used as it is.
    if (!callerOwns && !tr.Active()) {
        tr.StartTransaction();
        m_started = true;
    }
}

// Reached without Commit, the started transaction is rolled back; errors are swallowed because a
// destructor must not throw.
LoadTransaction::~LoadTransaction()
{
    if (!m_started)
        return;
    // The load failed: nothing it read may stay half-done in the shared transaction.
    try {
        DMTransaction().Rollback();
    } catch (...) {
    }
}

void LoadTransaction::Commit()
{
    // m_started is cleared before committing, so even when the commit throws the destructor does
    // not roll back.
    if (m_started) {
        m_started = false;
        // A script run inside (a table's copy) may already have committed it.
        if (DMTransaction().Active())
            DMTransaction().Commit();
    }
}

KeywordsHold::KeywordsHold() { Keywords().Acquire(); }
KeywordsHold::~KeywordsHold() { Keywords().Release(); }

// With alias "f" the result starts "f.rdb$field_name,f.rdb$field_type", and precision adds
// f.rdb$field_precision as the last column.
QString DomainColumns(const QString& alias, bool precision)
{
    QStringList columns{"rdb$field_name",      "rdb$field_type",     "rdb$field_sub_type",   "rdb$field_length",
                        "rdb$character_length", "rdb$field_scale",   "rdb$segment_length",   "rdb$null_flag",
                        "rdb$character_set_id", "rdb$collation_id",  "rdb$dimensions",       "rdb$default_source",
                        "rdb$computed_source",  "rdb$validation_source", "rdb$description"};
    if (precision)
        columns << QStringLiteral("rdb$field_precision");
    for (QString& c : columns)
        c.prepend(alias + QLatin1Char('.'));
    return columns.join(QLatin1Char(','));
}

bool HasSystemColumn(const QString& table, const QString& column)
{
    TIBSQL& q = DMQuery();
    // The shared query is closed before and after use, because other loaders reuse it.
    q.Close();
    q.SetSQL("select count(*) from rdb$relation_fields where rdb$relation_name=:T and rdb$field_name=:F");
    q.ParamByName("T").SetAsString(table);
    q.ParamByName("F").SetAsString(column);
    q.ExecQuery();
    const bool has = !q.Eof() && q.Field(0).AsInteger() > 0;
    q.Close();
    return has;
}

// Two dimensions with bounds 1..10 and 0..5 give "[1:10,0:5]"; a field with no dimension rows
// gives "[]".
QString LoadArrayBounds(const QString& fieldSource)
{
    TIBSQL& q = DMQuery();
    q.Close();
    q.SetSQL("select rdb$lower_bound, rdb$upper_bound from rdb$field_dimensions where rdb$field_name=:FName "
             "order by rdb$dimension");
    q.ParamByName("FName").SetAsString(fieldSource);
    q.ExecQuery();
    QStringList dims;
    for (; !q.Eof(); q.Next())
        dims.append(QString::number(QInt(q, "rdb$lower_bound")) + ":" + QString::number(QInt(q, "rdb$upper_bound")));
    q.Close();
    return "[" + dims.join(',') + "]";
}

void RaiseNotFound(const QString& what, const QString& name)
{
    throw EIBError(QStringLiteral("%1 %2 not found").arg(what, name));
}

// Only trailing white space is removed, such as the padding of catalogue CHAR columns; leading
// space is kept.
QString TrimRight(const QString& s)
{
    int n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// "a\rb\nc\r\nd" becomes "a\r\nb\r\nc\r\nd": a lone CR or LF each turn into a CRLF, and an
// existing CRLF is not doubled.
QString ToCRLF(const QString& s)
{
    QString r;
    r.reserve(s.size() + s.size() / 16);
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == '\r') {
            r += "\r\n";
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            r += "\r\n";
        } else {
            r += c;
        }
    }
    return r;
}

QString StripDefault(const QString& stored)
{
    QString d = stored.trimmed();
    // The first DEFAULT is searched for case-insensitively anywhere, and 7 is its length: "
    // default 0 " gives "0", and a text without the keyword is only trimmed.
    const int at = d.toUpper().indexOf("DEFAULT");
    if (at >= 0)
        d = d.mid(at + 7).trimmed();
    return d;
}

QString StoredText(const QString& stored)
{
    bool openLineComment = false;
    // The stop predicate never fires, so the whole text is scanned; a reported range that starts
    // with '-' and reaches the end is an open line comment, and the appended CRLF keeps text that
    // follows it, such as CheckClause's closing bracket, out of the comment.
    scripttext::ScanSql(stored, 0, [](int) { return false; }, [&](int begin, int end) {
        openLineComment = end >= stored.size() && stored[begin] == u'-';
    });
    return openLineComment ? stored + "\r\n" : stored;
}

QString StoredCheckCondition(const QString& stored)
{
    // The scanner skips to the first non-space character after CHECK; "CHECK (VALUE > 0)" gives
    // "VALUE > 0", and without a matching bracket the rest after "(" is taken.
    const int at = FindKeyword(stored, "CHECK");
    if (at < 0)
        return QString();
    const int open = scripttext::ScanSql(stored, at + 5, [&](int i) { return !stored[i].isSpace(); });
    if (open < 0)
        return QString();
    if (stored[open] != u'(')
        return ToCRLF(stored.mid(open).trimmed());
    const int close = scripttext::MatchingBracket(stored, open);
    return ToCRLF(close < 0 ? stored.mid(open + 1) : stored.mid(open + 1, close - open - 1));
}

QString KeptClause(const QString& stored, const QString& taken, QString (*take)(const QString&))
{
    const QString clause = stored.trimmed();
    // The stored clause is kept verbatim, with its own layout and comments, only while extracting
    // from it still gives the current source; otherwise the empty result makes the callers rebuild
    // the clause.
    return !clause.isEmpty() && take(stored) == taken ? clause : QString();
}

QString DefaultClause(const QString& storedClause, const QString& defaultSource)
{
    const QString kept = KeptClause(storedClause, defaultSource, StripDefault);
    return kept.isEmpty() ? " DEFAULT " + StoredText(defaultSource) : " " + StoredText(kept);
}

QString CheckClause(const QString& storedClause, const QString& condition)
{
    const QString kept = KeptClause(storedClause, condition, StoredCheckCondition);
    return kept.isEmpty() ? " CHECK (" + StoredText(condition) + ")" : " " + StoredText(kept);
}

// "a\r\nb\n" gives ["a","b"] with no empty last item, "a\n\nb" gives ["a","","b"], and an empty
// text gives no lines.
QStringList SplitLines(const QString& s)
{
    QStringList out;
    if (s.isEmpty())
        return out;
    int start = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            out.append(s.mid(start, i - start));
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < s.size())
        out.append(s.mid(start));
    return out;
}

namespace {

// The most bytes a string can hold.
constexpr int kLongestString = 32765;
// The name of the column beside a text read as bytes that gives it whole when it is longer than a string.
constexpr const char* kWhole = "$WHOLE";

// UNICODE_FSS text blobs of the system tables.
const QSet<QString>& StoredTextBlobs()
{
    static const QSet<QString> names{
        "RDB$DESCRIPTION",       "RDB$PROCEDURE_SOURCE",  "RDB$TRIGGER_SOURCE",        "RDB$VIEW_SOURCE",
        "RDB$VALIDATION_SOURCE", "RDB$DEFAULT_SOURCE",    "RDB$COMPUTED_SOURCE",       "RDB$EXPRESSION_SOURCE",
        "RDB$FUNCTION_SOURCE",   "RDB$PACKAGE_HEADER_SOURCE", "RDB$PACKAGE_BODY_SOURCE"};
    return names;
}

// UNICODE_FSS strings of the system tables with the bytes they can hold: names (31 characters of up to
// three bytes) and exception messages (1021 characters).
int StoredTextBytes(const QString& column)
{
    static const QSet<QString> names{
        "RDB$RELATION_NAME",  "RDB$FIELD_NAME",     "RDB$FIELD_SOURCE",       "RDB$PROCEDURE_NAME",
        "RDB$PARAMETER_NAME", "RDB$TRIGGER_NAME",   "RDB$EXCEPTION_NAME",     "RDB$GENERATOR_NAME",
        "RDB$INDEX_NAME",     "RDB$CONSTRAINT_NAME", "RDB$FUNCTION_NAME",     "RDB$ARGUMENT_NAME",
        "RDB$OWNER_NAME",     "RDB$PACKAGE_NAME",   "RDB$ROLE_NAME",          "RDB$BASE_FIELD",
        "RDB$FOREIGN_KEY",    "RDB$CONST_NAME_UQ",  "RDB$VIEW_NAME",          "RDB$CHARACTER_SET_NAME",
        "RDB$COLLATION_NAME", "RDB$DEFAULT_COLLATE_NAME"};
    // 3 * 1021 = 3063 bytes for messages and 3 * 31 = 93 for names; 0 marks a column that is not
    // rewritten.
    if (column == QLatin1String("RDB$MESSAGE"))
        return 3 * 1021;
    return names.contains(column) ? 3 * 31 : 0;
}

// The items of the top-level select list: [begin, end) of each, and where the list ends (at FROM).
QList<QPair<int, int>> SelectListItems(const QString& sql)
{
    static const QRegularExpression select(QStringLiteral("^\\s*select\\b"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = select.match(sql);
    if (!m.hasMatch())
        return {};
    QList<QPair<int, int>> items;
    // The scan starts after "select"; depth keeps commas and FROM inside brackets from ending an
    // item. "select a, f(b,c) x from t" gives "a" and " f(b,c) x ", and a list with no FROM gives
    // nothing, so the query is left alone.
    int depth = 0, start = m.capturedEnd(), end = -1;
    auto isWord = [&](int i) { return i >= 0 && i < sql.size() && (sql[i].isLetterOrNumber() || sql[i] == u'_' || sql[i] == u'$'); };
    scripttext::ScanSql(sql, start, [&](int i) {
        const QChar c = sql[i];
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (depth == 0 && c == u',') {
            items.append({start, i});
            start = i + 1;
        } else if (depth == 0 && !isWord(i - 1) && sql.mid(i, 4).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0
                   && !isWord(i + 4)) {
            end = i;
            return true;
        }
        return false;
    });
    if (end < 0)
        return {};
    items.append({start, end});
    return items;
}

} // namespace

QString StoredBytesQuery(const QString& sql)
{
    static const QRegularExpression unionWord(QStringLiteral("\\bunion\\b"), QRegularExpression::CaseInsensitiveOption);
    // A query containing UNION is returned unchanged.
    if (unionWord.match(sql).hasMatch())
        return sql;
    // A column (maybe qualified) and maybe an alias, with nothing else in the item.
    static const QRegularExpression plain(
        QStringLiteral("^\\s*((?:[A-Za-z_][A-Za-z0-9_$]*\\.)?([A-Za-z][A-Za-z0-9_$]*))(?:\\s+(?:as\\s+)?([A-Za-z][A-Za-z0-9_$]*))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    const QList<QPair<int, int>> items = SelectListItems(sql);
    // From the last item back, so that the places of the earlier ones hold.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const QString item = sql.mid(it->first, it->second - it->first);
        const QRegularExpressionMatch m = plain.match(item);
        if (!m.hasMatch() || m.captured(3).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0)
            continue;
        const QString column = m.captured(2).toUpper();
        // Without an alias the column name as written becomes the alias, so readers find the value
        // under the same name as before.
        QString alias = m.captured(3).isEmpty() ? m.captured(2) : m.captured(3);
        QString bytes;
        // A blob cast to a binary blob is still converted when it is read, and so is every blob a row sends,
        // whatever else the row holds of it; a string of OCTETS is not. A text longer than a string can be
        // comes whole through the connection's set as before, in a column of its own that is NULL otherwise.
        if (StoredTextBlobs().contains(column)) {
            // For r.rdb$description d the item becomes a cast of up to 32765 octets named d when
            // the text fits, else null, followed by the uncast blob named d$WHOLE when it does not
            // fit.
            bytes = QStringLiteral("iif(octet_length(%1) <= %2, cast(%1 as varchar(%2) character set octets), null) %3, "
                                   "iif(octet_length(%1) > %2, %1, null)")
                        .arg(m.captured(1))
                        .arg(kLongestString)
                        .arg(alias);
            alias += QLatin1String(kWhole);
        } else if (const int size = StoredTextBytes(column); size > 0)
            bytes = QStringLiteral("cast(%1 as varchar(%2) character set octets)").arg(m.captured(1)).arg(size);
        else
            continue;
        // Spaces around the replacement keep it from joining the neighbouring words.
        out.replace(it->first, it->second - it->first, QLatin1Char(' ') + bytes + QLatin1Char(' ') + alias + QLatin1Char(' '));
    }
    return out;
}

QVariant CatalogueValue(TIBSQL& q, int column)
{
    TIBXSQLVAR& f = q.Field(column);
    // The $WHOLE column itself reads as null; a null main column takes its text from its $WHOLE
    // sibling, so a long text appears under the original name.
    if (f.Name().endsWith(QLatin1String(kWhole), Qt::CaseInsensitive))
        return QVariant();
    if (f.IsNull()) {
        TIBXSQLVAR* whole = q.Fields().FindByName(f.Name() + QLatin1String(kWhole));
        return whole && !whole->IsNull() ? QVariant(whole->AsString()) : QVariant();
    }
    return CatalogueValue(f);
}

QVariant CatalogueValue(TIBXSQLVAR& f)
{
    if (f.IsNull())
        return QVariant();
    // OCTETS is character set 1; a blob of any subtype but text holds bytes.
    const bool bytes = f.IsBlob() ? f.SQLSubtype() != 1 : f.CharsetId() == 1;
    if (bytes)
        return QString::fromUtf8(f.AsBytes());
    return f.IsBlob() ? QVariant(f.AsString()) : f.AsVariant();
}

TRowSet TRowSet::Run(const QString& sql, const QList<QPair<QString, QString>>& params)
{
    TRowSet set;
    TIBSQL& q = DMQuery();
    q.Close();
    q.SetSQL(StoredBytesQuery(sql));
    for (const auto& p : params)
        q.ParamByName(p.first).SetAsString(p.second);
    q.ExecQuery();
    const int n = q.FieldCount();
    for (int i = 0; i < n; ++i) {
        // Names are lower-cased, and for a duplicate name the first column wins.
        const QString name = q.Field(i).Name().toLower();
        if (!set.m_columns->contains(name))
            set.m_columns->insert(name, i);
    }
    for (; !q.Eof(); q.Next()) {
        QList<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = CatalogueValue(q, i);
        set.m_rows.append(std::move(row));
    }
    q.Close();
    return set;
}

const QVariant& TRowSet::Value(int row, const QString& column) const
{
    static const QVariant none;
    // Lookup is case-insensitive, and an unknown column gives a static null value.
    const auto it = m_columns->constFind(column.toLower());
    return it == m_columns->cend() ? none : m_rows[row][*it];
}

QString TRowSet::Raw(int row, const QString& column) const
{
    const QVariant& v = Value(row, column);
    return v.isNull() ? QString() : v.toString();
}

// Null reads as an empty string, and Int and Int64 read null as 0.
QString TRowSet::Text(int row, const QString& column) const { return TrimRight(Raw(row, column)); }

int TRowSet::Int(int row, const QString& column) const
{
    const QVariant& v = Value(row, column);
    return v.isNull() ? 0 : v.toInt();
}

qint64 TRowSet::Int64(int row, const QString& column) const
{
    const QVariant& v = Value(row, column);
    return v.isNull() ? 0 : v.toLongLong();
}

bool TRowSet::IsNull(int row, const QString& column) const { return Value(row, column).isNull(); }

QHash<QString, TRowSet> TRowSet::SplitBy(const QString& column) const
{
    QHash<QString, TRowSet> parts;
    for (int r = 0; r < Count(); ++r) {
        // Rows are grouped by the trimmed text of the column and keep their order; each part uses
        // the same column map.
        TRowSet& part = parts[Text(r, column)];
        part.m_columns = m_columns;
        part.m_rows.append(m_rows[r]);
    }
    return parts;
}

QString DsRawText(const TIBDataSet& ds, const QString& field)
{
    const QVariant v = ds.FieldByName(field);
    return v.isNull() ? QString() : v.toString();
}

QString DsText(const TIBDataSet& ds, const QString& field) { return TrimRight(DsRawText(ds, field)); }

int DsInt(const TIBDataSet& ds, const QString& field)
{
    const QVariant v = ds.FieldByName(field);
    return v.isNull() ? 0 : v.toInt();
}

bool DsIsNull(const TIBDataSet& ds, const QString& field) { return ds.FieldByName(field).isNull(); }

bool DsHasField(const TIBDataSet& ds, const QString& field) { return ds.FieldIndex(field) >= 0; }

QString QRawText(TIBSQL& q, const QString& field)
{
    // A column asked for by a name the query does not have is the caller's fault, as before.
    const int i = q.FieldIndex(field);
    if (i < 0)
        q.FieldByName(field);
    // The value goes through CatalogueValue, so a long text is read from its $WHOLE sibling.
    return CatalogueValue(q, i).toString();
}

QString QText(TIBSQL& q, const QString& field) { return TrimRight(QRawText(q, field)); }

int QInt(TIBSQL& q, const QString& field)
{
    TIBXSQLVAR& v = q.FieldByName(field);
    return v.IsNull() ? 0 : v.AsInteger();
}

bool QIsNull(TIBSQL& q, const QString& field) { return q.FieldByName(field).IsNull(); }

void RunScript(const QString& text)
{
    TDM& dm = RequireDM();
    TKSNScript& script = *dm.Script;
    TIBSQL& q = *dm.Query;
    script.SetDatabase(q.Database());
    script.SetTransaction(q.Transaction());
    // The engine is shared: its handler and error mode are this run's only.
    const auto handler = script.OnError;
    const bool raise = script.RaiseErrors;
    const bool existing = script.UseExistingDBConnection();
    script.OnError = nullptr;
    script.RaiseErrors = true;
    script.SetUseExistingDBConnection(true);
    // The text is encoded with the connection's statement encoding when there is a database, and
    // as UTF-8 otherwise.
    script.SetScriptText(q.Database() ? q.Database()->EncodeStatement(text) : text.toUtf8());
    script.InitExecution(false);
    auto restore = [&] {
        script.OnError = handler;
        script.RaiseErrors = raise;
        script.SetUseExistingDBConnection(existing);
    };
    try {
        script.ExecuteScript();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// ---------------------------------------------------------------------------------------------------
// Node tree and streams

TqelXMLNode* XAdd(TqelXMLNode* parent, const QString& name, const QVariant& value, bool textFlag)
{
    TqelXMLNode* n = parent->AddChild(name, value);
    if (textFlag)
        n->SetTextFlag(1);
    return n;
}

void XAttr(TqelXMLNode* node, const QString& name, const QVariant& value) { node->AddAttribute(name, value); }

TqelXMLNode* XFind(TqelXMLNode* node, const QString& name) { return node ? node->FindChild(name) : nullptr; }

TqelXMLNode* XFirst(TqelXMLNode* node) { return node ? node->FirstChild() : nullptr; }

TqelXMLNode* XNext(TqelXMLNode* node) { return node ? node->NextSibling() : nullptr; }

QString XValue(TqelXMLNode* node) { return node ? node->Value().toString() : QString(); }

QString XChildValue(TqelXMLNode* node, const QString& name) { return XValue(XFind(node, name)); }

QVariant XAttrValue(TqelXMLNode* node, const QString& name, const QVariant& def)
{
    return node ? node->GetAttributeValue(name, def) : def;
}

QString XAttrText(TqelXMLNode* node, const QString& name, const QString& def)
{
    return XAttrValue(node, name, def).toString();
}

int XAttrInt(TqelXMLNode* node, const QString& name, int def) { return XAttrValue(node, name, def).toInt(); }

bool XAttrBool(TqelXMLNode* node, const QString& name, bool def)
{
    const QVariant v = XAttrValue(node, name, def);
    // A string attribute: "True" gives true, "false" and "yes" give false (as an integer it is 0),
    // and " 2 " gives true; other values use QVariant's toBool.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == "true" || (s != "false" && s.toInt() != 0);
    }
    return v.toBool();
}

void XSaveStrings(TqelXMLNode* node, const QStringList& list) { SaveStringsToXML(node, list); }

void XLoadStrings(TqelXMLNode* node, QStringList& list) { LoadStringsFromXML(node, list); }

QString SReadString(QIODevice* s) { return ReadStreamString(*s); }

int SReadInt(QIODevice* s) { return ReadStreamInteger(*s); }

int SReadCount(QIODevice* s)
{
    // The remaining bytes are counted before the count is read; a negative count, or a count of
    // 1000 with 20 bytes left, throws instead of reading past the data.
    const qint64 left = s->bytesAvailable();
    const int count = ReadStreamInteger(*s);
    if (count < 0 || count > left)
        throw EStreamError(QStringLiteral("The stream holds %1 items where %2 bytes remain").arg(count).arg(left));
    return count;
}

void SReadStrings(QIODevice* s, QStringList& list) { ReadStreamStrings(*s, list); }

} // namespace model
