#include "model/SQLException.h"

#include <memory>

#include "model/ModelData.h"
#include "model/ModelSupport.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"

namespace {

struct ExceptionRow {
    bool found = false;
    QString message;
    QString description;
};

// The message and description read as their stored bytes (model::TRowSet), so that a character the
// connection's set has no place for does not fail the read.
ExceptionRow ReadException(const QString& name)
{
    ExceptionRow row;
    const model::TRowSet rows = model::TRowSet::Run(
        QStringLiteral("select rdb$message, rdb$description from rdb$exceptions where rdb$exception_name = :name"),
        {{QStringLiteral("name"), name}});
    if (rows.Count() > 0) {
        row.found = true;
        QString message = rows.Raw(0, QStringLiteral("rdb$message"));
        while (message.endsWith(QLatin1Char(' ')))
            message.chop(1);
        row.message = message.replace(QLatin1Char('\''), QLatin1String("''"));
        row.description = rows.Raw(0, QStringLiteral("rdb$description"));
    }
    return row;
}

// The form the fallback connection reads with: it has no character set, so the server sends the stored
// bytes untranslated.
ExceptionRow ReadExceptionWith(TIBSQL& q, const QString& name)
{
    ExceptionRow row;
    q.Close();
    q.SetSQL(QStringLiteral("select rdb$message, rdb$description from rdb$exceptions where rdb$exception_name = :name"));
    q.ParamByName(QStringLiteral("name")).SetAsString(name);
    q.ExecQuery();
    if (!q.Eof()) {
        row.found = true;
        QString message = q.FieldByName(QStringLiteral("rdb$message")).AsString();
        while (message.endsWith(QLatin1Char(' ')))
            message.chop(1);
        row.message = message.replace(QLatin1Char('\''), QLatin1String("''"));
        row.description = q.FieldByName(QStringLiteral("rdb$description")).AsString();
    }
    q.Close();
    return row;
}

bool IsCharsetParam(const QString& line)
{
    const QString key = line.section(QLatin1Char('='), 0, 0).trimmed().toLower();
    return key == QLatin1String("lc_ctype") || key == QLatin1String("isc_dpb_lc_ctype");
}

bool HasCharsetParam(const TIBDatabase* db)
{
    if (!db)
        return false;
    for (const QString& line : db->Params())
        if (IsCharsetParam(line))
            return true;
    return false;
}

// The message read again through a connection without a character set. Any failure there gives up
// quietly (nothing read).
ExceptionRow ReadWithoutCharset(TIBDatabase* db, const QString& name)
{
    ExceptionRow row;
    QStringList params;
    for (const QString& line : db->Params())
        if (!IsCharsetParam(line))
            params << line;
    try {
        TIBDatabase second;
        second.SetDatabaseName(db->DatabaseName());
        second.SetParams(params);
        second.SetLoginPrompt(false);
        second.SetSQLDialect(db->SQLDialect());
        second.Open();
        TIBTransaction tr(&second);
        tr.StartTransaction();
        TIBSQL q(&second);
        q.SetTransaction(&tr);
        row = ReadExceptionWith(q, name);
        tr.Commit();
    } catch (const EIBError&) {
        return ExceptionRow();
    }
    return row;
}

} // namespace

void TSQLException::GetDDL(QString& Text)
{
    Text.clear();
    Text += DescriptionLine(QStringLiteral("/* "), Description, QStringLiteral(" */"), QStringLiteral("EXCEPTION"), model::Q(Name));
    Text += QStringLiteral("CREATE EXCEPTION ") + model::Q(Name) + QStringLiteral(" '") + Source
            + QLatin1Char('\'');
}

void TSQLException::LoadFromDB(QString& ErrorText)
{
    model::LoadTransaction tr(CallerOwnsTransaction);
    ExceptionRow row;
    try {
        row = ReadException(Name);
    } catch (const EIBError&) {
        // The text is read as its stored bytes, so the connection's set no longer refuses it; should
        // the read fail all the same, a connection without a character set tries once more. Without an
        // lc_ctype a second connection would be the same one, so the error stands.
        TIBDatabase* db = ModelData::Database();
        if (!HasCharsetParam(db))
            throw;
        row = ReadWithoutCharset(db, Name);
        if (!row.found) {
            tr.Commit();
            Loaded = true;
            return;
        }
    }
    if (!row.found)
        model::RaiseNotFound(QStringLiteral("Exception"), Name);
    Source = row.message;
    Description = row.description;
    tr.Commit();
    Loaded = true;
}
