/*
 * Builds the statements that compile a procedure. First comes the DDL text generated without
 * description comments. Then come COMMENT ON statements, but only for descriptions that differ
 * from the snapshot TProcedureDescriptions::Of took. HeadWords splits the head of a statement into
 * words, skipping blanks and comments. ProcedureNameInText matches those words against the
 * procedure statement forms to find the name the text gives.
 */
#include "editors/ProcedureCompile.h"

#include "editors/StatementSteps.h"
#include "model/ModelSupport.h"
#include "model/SQLProcedure.h"

TProcedureDescriptions TProcedureDescriptions::Of(const TSQLProcedure& procedure)
{
    TProcedureDescriptions d;
    d.Procedure = procedure.Description;
    // Both lists share one hash keyed by name. An input and an output parameter with the same name
    // share one entry, and the output's description wins because it is inserted later.
    for (const TSQLParamList* list : {&procedure.InputParameters, &procedure.OutputParameters})
        for (const TSQLParam* p : *list)
            d.Parameters.insert(p->ParameterName, p->Description);
    return d;
}

QStringList ProcedureCompileStatements(const TSQLProcedure& procedure, bool create, const TProcedureDescriptions& stored)
{
    QStringList statements;
    QString ddl;
    // The descriptions go as COMMENT ON below, not as comments in the text.
    procedure.WithoutDescriptionComments([&] { TSQLProcedure::BuildProcedureDDL(&procedure, create, ddl); });
    statements << ddl;
    // On create, the stored snapshot is ignored and every description is compared against an empty
    // one.
    const TProcedureDescriptions held = create ? TProcedureDescriptions() : stored;
    const QString name = model::Q(procedure.Name);
    if (!SameDescription(held.Procedure, procedure.Description))
        statements << CommentStatement(QStringLiteral("PROCEDURE"), name, procedure.Description);
    for (const TSQLParamList* list : {&procedure.InputParameters, &procedure.OutputParameters}) {
        for (const TSQLParam* p : *list) {
            // Unnamed parameters are skipped. A name missing from the snapshot is compared against
            // the empty string QHash::value returns.
            if (p->ParameterName.isEmpty() || SameDescription(held.Parameters.value(p->ParameterName), p->Description))
                continue;
            statements << CommentStatement(QStringLiteral("PARAMETER"),
                                           name + QLatin1Char('.') + RoutineParamName(p->ParameterName, procedure.Source),
                                           p->Description);
        }
    }
    return statements;
}

QString BodyWithFinalLineBreak(const QString& body)
{
    // For example, "x = 1;" becomes "x = 1;\r\n", while an empty body or one already ending in
    // "\n" or "\r" is returned as is.
    if (body.isEmpty() || body.endsWith(QLatin1Char('\n')) || body.endsWith(QLatin1Char('\r')))
        return body;
    return body + QStringLiteral("\r\n");
}

namespace {

// The words at the head of a statement: blanks and comments separate them; a double-quoted name is
// one word with its quotes; a word ends at a blank, a comment, "(" or ";".
QStringList HeadWords(const QString& text, int count)
{
    QStringList words;
    const int n = int(text.size());
    int i = 0;
    // Stops after `count` words or at the end of the text, whichever comes first.
    while (i < n && words.size() < count) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (text.mid(i, 2) == QLatin1String("--")) {
            const int eol = int(text.indexOf(QLatin1Char('\n'), i));
            // A "--" comment runs to the end of its line; on the last line, it runs to the end of
            // the text.
            i = eol < 0 ? n : eol + 1;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            const int close = int(text.indexOf(QLatin1String("*/"), i + 2));
            i = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char('"')) {
            int j = i + 1;
            // A doubled quote inside a name is stepped over as a pair, so "a""b" in quotes is one
            // word, quotes included. An unclosed quote runs to the end of the text, which qMin
            // keeps in range.
            while (j < n && (text[j] != QLatin1Char('"') || (j + 1 < n && text[j + 1] == QLatin1Char('"'))))
                j += text[j] == QLatin1Char('"') ? 2 : 1;
            words << text.mid(i, qMin(j + 1, n) - i);
            i = j + 1;
        } else {
            int j = i;
            while (j < n && !text[j].isSpace() && text[j] != QLatin1Char('(') && text[j] != QLatin1Char(';')
                   && text.mid(j, 2) != QLatin1String("--") && text.mid(j, 2) != QLatin1String("/*"))
                ++j;
            if (j == i)
                break;   // "(" or ";" before the name: no name follows
            words << text.mid(i, j - i);
            i = j;
        }
    }
    return words;
}

} // namespace

QString ProcedureNameInText(const QString& text, int dialect)
{
    const QStringList w = HeadWords(text, 5);
    // The bounds check makes a short word list fail to match instead of reading past its end.
    auto is = [&w](int k, const char* word) { return k < w.size() && w[k].compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    int at = -1;
    // For example, "create or alter procedure "MyProc" (" gives the words create, or, alter,
    // procedure and the quoted name, so at is 4. Five words are enough for the longest form.
    if ((is(0, "create") || is(0, "recreate") || is(0, "alter")) && is(1, "procedure"))
        at = 2;
    else if (is(0, "create") && is(1, "or") && is(2, "alter") && is(3, "procedure"))
        at = 4;
    // at can reach the word count when the text stops right after PROCEDURE.
    if (at < 0 || at >= w.size())
        return QString();
    return StoredObjectName(w[at], dialect);
}
