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
    const ExceptionRow row = ReadException(Name);
    if (!row.found)
        model::RaiseNotFound(QStringLiteral("Exception"), Name);
    Source = row.message;
    Description = row.description;
    tr.Commit();
    Loaded = true;
}
