#include "IBTable.h"

TIBTable::TIBTable(QObject* parent) : TIBDataSet(parent)
{
    SetFetchOnDemand(true);
}

void TIBTable::SetTableName(const QString& name)
{
    if (Active())
        Close();
    m_tableName = name;
}

QString TIBTable::SelectText(const QString& tableName, int dialect)
{
    if (dialect < 3)
        return QStringLiteral("select * from ") + tableName;
    QString quoted = tableName;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QStringLiteral("select * from \"") + quoted + QLatin1Char('"');
}

void TIBTable::Open()
{
    if (m_tableName.isEmpty())
        throw EIBError(QStringLiteral("Table name not set"));
    const int dialect = Database() ? Database()->SQLDialect() : 3;
    SetSelectSQL(SelectText(m_tableName, dialect));
    Query().SetParamCheck(false);
    TIBDataSet::Open();
}

Qt::ItemFlags TIBTable::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
