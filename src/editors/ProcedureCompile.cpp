#include "editors/ProcedureCompile.h"

#include "editors/StatementSteps.h"
#include "model/ModelSupport.h"
#include "model/SQLProcedure.h"

QStringList ProcedureCompileStatements(const TSQLProcedure& procedure, bool create)
{
    QStringList statements;
    QString ddl;
    TSQLProcedure::BuildProcedureDDL(&procedure, create, ddl);
    statements << ddl;
    const QString name = model::Q(procedure.Name);
    if (!create || !procedure.Description.isEmpty())
        statements << CommentStatement(QStringLiteral("PROCEDURE"), name, procedure.Description);
    for (const TSQLParamList* list : {&procedure.InputParameters, &procedure.OutputParameters}) {
        for (const TSQLParam* p : *list) {
            if (p->ParameterName.isEmpty() || (create && p->Description.isEmpty()))
                continue;
            statements << CommentStatement(QStringLiteral("PARAMETER"),
                                           name + QLatin1Char('.') + RoutineParamName(p->ParameterName, procedure.Source),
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
