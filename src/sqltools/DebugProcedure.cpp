/*
 * Turns a loaded procedure definition into the debugger's variables, with types a CAST accepts and
 * the start values of locals, and into the numbered body lines the parser reads.
 */
#include "DebugProcedure.h"

#include "DebugText.h"
#include "DebugVars.h"
#include "model/SQLObject.h"
#include "model/SQLProcedure.h"

namespace {

// The type as a CAST and a parameter declaration take it: the character set kept, a blob's segment
// size (a storage detail CAST refuses) dropped.
QString VariableType(const TSQLParam& p)
{
    QString type = p.DataType.trimmed();
    // Only a segment clause after the type is cut: "BLOB SUB_TYPE 1 SEGMENT SIZE 80" becomes "BLOB
    // SUB_TYPE 1".
    const qsizetype segment = type.indexOf(QLatin1String("segment size"), 0, Qt::CaseInsensitive);
    if (segment > 0)
        type = type.left(segment).trimmed();
    // A "VARCHAR(10)" parameter in UTF8 becomes "VARCHAR(10) character set UTF8"; NONE, or a
    // character set already written in the type, adds nothing.
    if (!p.Charset.isEmpty() && p.Charset.compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0
        && !type.contains(QLatin1String("character set"), Qt::CaseInsensitive))
        type += QStringLiteral(" character set ") + p.Charset;
    return type;
}

bool IsVariableDeclaration(const TSQLParam& p)
{
    const QString kind = p.DataType.trimmed().toUpper();
    // Unnamed locals are left out too; the trimmed type is compared whole, in upper case.
    return !p.ParameterName.isEmpty() && kind != QLatin1String("CURSOR") && kind != QLatin1String("PROCEDURE")
           && kind != QLatin1String("FUNCTION");
}

} // namespace

QString StartExpressionOf(const QString& declaration)
{
    QString d = declaration.trimmed();
    if (d.endsWith(QLatin1Char(';')))
        d.chop(1);
    // Positions count from 1 and skip quoted text and comments; the earlier of "=" and a
    // whole-word DEFAULT wins, and the result keeps its keyword: "n integer default 5;" gives
    // "default 5".
    const int eq = FindWord(d, QStringLiteral("="), 1);
    const int def = FindWord(d, QStringLiteral("default"), 1);
    int at = eq;
    if (def > 0 && (at == 0 || def < at))
        at = def;
    return at > 0 ? d.mid(at - 1).trimmed() : QString();
}

void AddProcedureVariables(TInOutVar& vars, const TSQLProcedure& procedure)
{
    const QString& body = procedure.Source;
    for (const TSQLParam* p : procedure.InputParameters)
        vars.AddDebugVariable(RoutineParamName(p->ParameterName, body), VariableType(*p), vkInput);
    for (const TSQLParam* p : procedure.OutputParameters)
        vars.AddDebugVariable(RoutineParamName(p->ParameterName, body), VariableType(*p), vkOutput);
    for (const TSQLParam* p : procedure.LocalParameters)
        if (IsVariableDeclaration(*p))
            vars.AddDebugVariable(RoutineParamName(p->ParameterName, body), VariableType(*p), vkLocal,
                                  StartExpressionOf(p->Declaration));
}

QStringList ProcedureBodyLines(const TSQLProcedure& procedure)
{
    QString body = procedure.Source;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The first line is "begin", so body line k becomes line k+1 of the list, and the parser
    // numbers nodes by these indexes. Trailing blank lines are dropped, but never the "begin".
    QStringList lines{QStringLiteral("begin")};
    lines << body.split(QLatin1Char('\n'));
    while (lines.size() > 1 && lines.last().trimmed().isEmpty())
        lines.removeLast();
    lines << QStringLiteral("end");
    return lines;
}
