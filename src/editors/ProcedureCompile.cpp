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
