#include "model/ModelSupport.h"

#include <QRegularExpression>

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

LoadTransaction::LoadTransaction(bool callerOwns)
{
    TIBTransaction& tr = DMTransaction();
    // A transaction someone else started (and will end) is used as it is.
    if (!callerOwns && !tr.Active()) {
        tr.StartTransaction();
        m_started = true;
    }
}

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
    if (m_started) {
        m_started = false;
        // A script run inside (a table's copy) may already have committed it.
        if (DMTransaction().Active())
            DMTransaction().Commit();
    }
}

KeywordsHold::KeywordsHold() { Keywords().Acquire(); }
KeywordsHold::~KeywordsHold() { Keywords().Release(); }

bool HasSystemColumn(const QString& table, const QString& column)
{
    TIBSQL& q = DMQuery();
    q.Close();
    q.SetSQL("select count(*) from rdb$relation_fields where rdb$relation_name=:T and rdb$field_name=:F");
    q.ParamByName("T").SetAsString(table);
    q.ParamByName("F").SetAsString(column);
    q.ExecQuery();
    const bool has = !q.Eof() && q.Field(0).AsInteger() > 0;
    q.Close();
    return has;
}

QString LoadArrayBounds(const QString& fieldSource)
{
    TIBSQL& q = DMQuery();
    q.Close();
    q.SetSQL("select * from rdb$field_dimensions where rdb$field_name=:FName order by rdb$dimension");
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

QString TrimRight(const QString& s)
{
    int n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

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
    const int at = d.toUpper().indexOf("DEFAULT");
    if (at >= 0)
        d = d.mid(at + 7).trimmed();
    return d;
}

QString StoredText(const QString& stored)
{
    bool openLineComment = false;
    scripttext::ScanSql(stored, 0, [](int) { return false; }, [&](int begin, int end) {
        openLineComment = end >= stored.size() && stored[begin] == u'-';
    });
    return openLineComment ? stored + "\r\n" : stored;
}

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
    TIBXSQLVAR& v = q.FieldByName(field);
    return v.IsNull() ? QString() : v.AsString();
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
    script.SetScriptText(q.Database() ? q.Database()->Encode(text) : text.toUtf8());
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
    const qint64 left = s->bytesAvailable();
    const int count = ReadStreamInteger(*s);
    if (count < 0 || count > left)
        throw EStreamError(QStringLiteral("The stream holds %1 items where %2 bytes remain").arg(count).arg(left));
    return count;
}

void SReadStrings(QIODevice* s, QStringList& list) { ReadStreamStrings(*s, list); }

} // namespace model
