#include "editors/ProcedureCompile.h"

#include "model/ModelSupport.h"
#include "model/SQLProcedure.h"

QString CommentOnStatement(const QString& target, const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("COMMENT ON ") + target + QStringLiteral(" IS NULL");
    return QStringLiteral("COMMENT ON ") + target + QStringLiteral(" IS '")
           + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QStringList ProcedureCompileStatements(const TSQLProcedure& procedure, bool create)
{
    QStringList statements;
    QString ddl;
    TSQLProcedure::BuildProcedureDDL(&procedure, create, ddl);
    statements << ddl;
    const QString name = model::Q(procedure.Name);
    if (!create || !procedure.Description.isEmpty())
        statements << CommentOnStatement(QStringLiteral("PROCEDURE ") + name, procedure.Description);
    for (const TSQLParamList* list : {&procedure.InputParameters, &procedure.OutputParameters}) {
        for (const TSQLParam* p : *list) {
            if (p->ParameterName.isEmpty() || (create && p->Description.isEmpty()))
                continue;
            statements << CommentOnStatement(QStringLiteral("PARAMETER ") + name + QLatin1Char('.')
                                                 + RoutineParamName(p->ParameterName, procedure.Source),
                                             p->Description);
        }
    }
    return statements;
}

int BeginLineIndex(const QString& statement)
{
    const QStringList lines = model::SplitLines(statement);
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().compare(QLatin1String("begin"), Qt::CaseInsensitive) == 0)
            return i;
    }
    return int(lines.size());
}

bool BodyPosition(const QString& statement, int line, int column, int& bodyLine, int& bodyColumn)
{
    bodyLine = line - BeginLineIndex(statement) - 1;
    bodyColumn = column;
    return bodyLine >= 1;
}
