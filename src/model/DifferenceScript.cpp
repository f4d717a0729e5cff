/*
 * Compares two DDL scripts and writes the statements that turn the source's schema into the
 * target's, in a normal order or in a stricter paranoia order. Run parses each input into a
 * TBaseRecord, S for the source and T for the target, then calls NormalMode or ParanoiaMode, whose
 * sections each compare one kind of object and write statements through W. State on the writer
 * carries decisions between sections (the terminator, deferred foreign keys, checks and table
 * drops, constraints and views already dropped, stubbed procedures), so sections must run in the
 * order the modes call them. Stop requests and progress pass through shared globals.
 */
#include "model/DifferenceScript.h"

#include "core/Keywords.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "model/CompareShared.h"
#include "model/DDLScriptParser.h"
#include "model/ScriptModel.h"
#include "model/ScriptText.h"

#include <QHash>
#include <QIODevice>
#include <QScopeGuard>
#include <QSet>

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Every line the writer itself adds ends in CR LF.
const QString kCrLf = QStringLiteral("\r\n");

// Thrown at a stop request; caught where the script is finished off.
struct TStopRequest {};

// The lines split at LF, each keeping its CR: the parser joins them with LF again, so that a stored
// text keeps the line ends it was written with (a body of LF lines in a CR LF script stays so).
const QString kLineBreak = QStringLiteral("\n");

// Reads the whole device as Latin-1, one character per byte, and W writes Latin-1 again, so any
// byte value passes from input to output unchanged.
QStringList ReadLines(QIODevice& stream)
{
    // seek(0) reads from the beginning even when the caller has already read the device.
    stream.seek(0);
    const QString text = QString::fromLatin1(stream.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final LF leaves an empty last piece, which is dropped: "a\nb\n" gives two lines, not
    // three.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Defaults are stored as written: a default spelt otherwise is another stored text.
bool DefaultsEqual(const Domain_Rec& a, const Domain_Rec& b)
{
    // DefaultText must match. The written forms count only when both sides have one, so a side
    // without a written form matches any spelling of the same value.
    return a.DefaultText == b.DefaultText
           && (a.DefaultWritten.isEmpty() || b.DefaultWritten.isEmpty() || a.DefaultWritten == b.DefaultWritten);
}

// Keeps the keyword case list acquired for the life of one run.
struct TKeywordsUse {
    // Acquire in the constructor and Release in the destructor pair up on every exit, a throw
    // included.
    TKeywordsUse() { Keywords().Acquire(); }
    ~TKeywordsUse() { Keywords().Release(); }
};

QString StripDescriptionMarks(const QString& text)
{
    return text.mid(2, qMax(0, int(text.size()) - 4)).trimmed();
}

QString SqlLiteral(QString text)
{
    // Doubles each single quote and wraps the text in quotes: O'Brien becomes 'O''Brien'.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

bool AlterableType(const QString& from, const QString& to)
{
    // CanAlterColumnType may throw EScriptConvertError. A throw counts as not alterable, so
    // callers drop and re-create instead of altering.
    try {
        return CanAlterColumnType(from, to);
    } catch (const EScriptConvertError&) {
        return false;  // a numeric becoming text of no given length: re-create instead
    }
}

// A note for the reader of the script. It opens with "/**", which the script engine takes for no
// description (a plain comment before a statement would become the statement's description).
QString LineComment(const QString& text)
{
    QString body = text;
    body.replace(QStringLiteral("*/"), QStringLiteral("* /"));
    // Line ends are first made LF and then CR LF, so "a\r\nb\nc" becomes "a\r\nb\r\nc" without
    // doubling any CR.
    body.replace(kCrLf, QStringLiteral("\n"));
    body.replace(QLatin1Char('\n'), kCrLf);
    return QStringLiteral("/** ") + body + QStringLiteral(" */") + kCrLf;
}

// Items of a column list or ALTER TABLE body, one a line: the text, "," but after the last one, the
// item's description.
QString JoinItems(const QStringList& items, const QStringList& descriptions)
{
    QString text;
    for (int i = 0; i < items.size(); ++i)
        text += items[i] + (i + 1 < items.size() ? QStringLiteral(",") : QString()) + descriptions[i]
                + (i + 1 < items.size() ? kCrLf : QString());
    return text;
}

// One writer serves one Run: the deferred texts and the sets of dropped constraints and stubbed
// procedures are never cleared, so each public entry point builds a fresh writer.
class TDifferenceWriter
{
public:
    // dataLoss may be null; when it is given, DataLossMark appends to it every statement that
    // loses data.
    TDifferenceWriter(QIODevice& output, bool normalized, QStringList* dataLoss)
        : m_out(output), m_normalized(normalized), m_dataLoss(dataLoss)
    {
    }

    void Run(QIODevice& source, QIODevice& target, bool paranoia);

private:
    // --- shared machinery
    void W(const QString& text) { m_out.write(text.toLatin1()); }
    // Every word of a generated fragment is a keyword: one the list lacks ("temporary", "preserve")
    // takes the letter case the list gives its words, so that a statement is not spelled half and half.
    QString K(const QString& fragment) const
    {
        // KeywordCase returns the user's spelling of a listed word. A word that comes back
        // unchanged is upper-cased when the user's case is upper, as judged once in Run. So with
        // upper case, an unlisted "preserve" becomes "PRESERVE"; in lower case it stays as
        // written.
        return ApplyKeywordCase(fragment, [this](const QString& word) {
            const QString spelled = Keywords().KeywordCase(word);
            return spelled != word || !m_upperKeywords ? spelled : word.toUpper();
        });
    }
    // Quotes by the target's dialect, so every name in the script follows the schema being built.
    QString Q(const QString& name) const { return QuoteScriptName(name, T.Dialect); }
    // A clause the server stores: as the script wrote it, keyword included; made of the keyword (in
    // the user's letter case) and the value only where the parser has no written form.
    QString Kept(const QString& written, const QString& keyword, const QString& value) const
    {
        // Example: with no written form, Kept("", "default ", "0") gives K("default ") + "0"; when
        // a written form exists, it is used whole.
        return CloseLineComment(written.isEmpty() ? K(keyword) + value : written);
    }
    // Every statement ends with the current terminator (";" or "^") and one blank line.
    void End() { W(m_term + kCrLf + kCrLf); }
    // A description that a /* */ comment cannot hold (it contains "*/") goes with COMMENT ON.
    static bool FitsComment(const QString& description)
    {
        // Judged on the text without the comment marks that a stored description carries.
        return !StripDescriptionMarks(description).contains(QLatin1String("*/"));
    }
    void Desc(const QString& description)
    {
        // A description that does not fit is skipped here; CreateDomain and DeclareFunction write
        // it after the statement with COMMENT ON.
        if (!description.isEmpty() && FitsComment(description))
            W(description + kCrLf);
    }
    // `kindAndName` is the kind in the user's letter case, a blank and the quoted name.
    void DescChange(const QString& oldText, const QString& newText, const QString& kindAndName)
    {
        // A fitting description becomes the comment and directive from DescriptionChange, which
        // writes nothing when old and new match once stripped.
        if (FitsComment(newText)) {
            W(DescriptionChange(oldText, newText, kindAndName));
            return;
        }
        W(K(QStringLiteral("comment on ")) + kindAndName + K(QStringLiteral(" is "))
          + SqlLiteral(StripDescriptionMarks(newText)) + m_term + kCrLf + kCrLf);
    }
    // COMMENT ON for an object the script has just created or altered, when its description differs
    // from `oldDescription` (empty for a new object). It follows the statement, so that it reaches
    // objects whatever statement made them (CREATE OR ALTER, a global temporary table) and clears a
    // description the target lacks.
    void CommentAfter(const QString& kind, const QString& written, const QString& oldDescription,
                      const QString& newDescription)
    {
        // Writes nothing when the two descriptions match once stripped.
        W(CommentOnChange(kind, written, oldDescription, newDescription));
    }
    QString CommentOnChange(const QString& kind, const QString& written, const QString& oldDescription,
                            const QString& newDescription) const
    {
        const QString oldText = StripDescriptionMarks(oldDescription);
        const QString newText = StripDescriptionMarks(newDescription);
        // An empty old and an empty new both strip to an empty string, so an object without a
        // description gets no statement.
        if (oldText == newText)
            return QString();
        // The kind gets its blank here: kind "column" with the written name T.C gives comment on
        // column T.C is 'x', then the terminator.
        return CommentOn(kind + QLatin1Char(' '), written, newText) + m_term + kCrLf + kCrLf;
    }
    // "comment on <what> <written> is <text>" without its terminator; `what` ends with a blank, `text`
    // is without its comment marks (empty: "is null").
    QString CommentOn(const QString& what, const QString& written, const QString& text) const
    {
        // An empty text clears the description with IS NULL.
        return K(QStringLiteral("comment on ") + what) + written + K(QStringLiteral(" is "))
               + (text.isEmpty() ? K(QStringLiteral("null")) : SqlLiteral(text));
    }
    bool On(quint16 bit) const { return (CompareObjectMask.load() & bit) != 0; }
    // Throws TStopRequest, which unwinds to Run. Statements already written stay in the output,
    // followed by the termination mark.
    void CheckStop() const
    {
        if (CompareStopRequested.load())
            throw TStopRequest();
    }
    QString BodyForm(const QString& body) const
    {
        // Used only to compare bodies. Without normalisation the bodies must match exactly; with
        // it, CR LF become blanks before NormalizeStatement, so a change of line layout alone does
        // not count.
        if (!m_normalized)
            return body;
        return NormalizeStatement(QString(body).replace(kCrLf, QStringLiteral(" ")));
    }
    void MarkDataLoss(const QString& why, const QString& statement) { W(DataLossMark(why, statement)); }
    // The mark to write in front of `statement`; the statement goes to the caller's list.
    QString DataLossMark(const QString& why, const QString& statement)
    {
        // The mark is returned rather than written, so that TableChanges can hold it together with
        // a deferred DROP TABLE.
        if (m_dataLoss)
            m_dataLoss->append(statement);
        return LineComment(QStringLiteral("DATA LOSS: ") + why);
    }
    void Header();
    // The terminator back to ";" after the statements written with "^", so the script ends as it began.
    void TermBack()
    {
        // A second call writes nothing, because the terminator is then already ";".
        if (m_term == QLatin1String(";"))
            return;
        // SET TERM names the new terminator first and is ended by the current one: under "^" this
        // writes set term ;^.
        W(K(QStringLiteral("set term ")) + QStringLiteral(";") + m_term + kCrLf + kCrLf);
        m_term = QStringLiteral(";");
    }
    void UnknownStatements();
    QString EmptyBody(const Proc_Rec& p, bool function) const;
    // COMMENT ON for the descriptions of objects whose records hold none (sequences, roles, functions,
    // view columns, procedure parameters).
    void OtherDescriptions();

    // --- statement texts
    void CreateDomain(const QString& name, const Domain_Rec& d);
    bool DomainsEqual(const Domain_Rec& a, const Domain_Rec& b) const;
    bool DomainAlterable(const Domain_Rec& a, const Domain_Rec& b) const;
    void AlterDomain(const QString& name, const Domain_Rec& a, const Domain_Rec& b);
    QString ColumnItem(const QString& name, const Domain_Rec& c) const;
    QString ConstraintItem(const Constr_Rec& c) const;
    QString ForeignKey(const QString& table, const Constr_Rec& c) const;
    static bool ConstraintsDiffer(const Constr_Rec& a, const Constr_Rec& b);
    QString UsingIndex(const Constr_Rec& c) const;
    // Foreign keys that reference a primary or unique key the script drops are dropped before any
    // table changes, and added again with the keys of their tables.
    void DropForeignKeysOfChangedKeys();
    void CreateTable(const QString& name, const Table_Rec& t);
    void AlterTable(const QString& name, const Table_Rec& a, const Table_Rec& b);
    // The pieces of one ALTER TABLE, gathered by its steps before it is written.
    struct TableAlteration {
        QStringList body;  // each line without its comma: "text" and the description after the comma
        QStringList after;
        QString lossWhy;     // columns dropped and added again
        QString droppedWhy;  // columns the target lacks
        QString descriptions;
        QString columnComments;  // of the added columns, once they exist
        QStringList computed;    // computed columns added
    };
    bool ColumnChangesInPlace(const Domain_Rec& x, const Domain_Rec& y) const;
    void AlterTableDropConstraints(const QString& name, const Table_Rec& a, const Table_Rec& b, TableAlteration& alt);
    void AlterTableDropColumns(const Table_Rec& a, const Table_Rec& b, TableAlteration& alt);
    void AlterColumnInPlace(const QString& name, const QString& column, const Domain_Rec& old, const Domain_Rec& c,
                            TableAlteration& alt);
    void AlterTableAddOrAlterColumns(const QString& name, const Table_Rec& a, const Table_Rec& b, TableAlteration& alt);
    void AlterTableAddConstraints(const QString& name, const Table_Rec& a, const Table_Rec& b, TableAlteration& alt);
    QString AlteredColumnPositions(const QString& name, const Table_Rec& a, const Table_Rec& b) const;
    QString AlterTableDataLoss(const QString& name, const TableAlteration& alt) const;
    QString DropUnnamedConstraint(const QString& table, const Constr_Rec& c) const;
    // ALTER COLUMN ... POSITION for the columns from the first whose place differs from the target's.
    QString ColumnPositions(const QString& table, const QStringList& order, const QStringList& target) const;
    bool ViewsDiffer(const View_Rec& a, const View_Rec& b) const;
    // CREATE VIEW, or CREATE OR ALTER VIEW of the source's view `old`.
    void CreateView(const QString& name, const View_Rec& v, const View_Rec* old = nullptr);
    bool ViewAlterable(const View_Rec& a, const View_Rec& b, bool paranoia) const;
    // Views gone or re-created are dropped, readers first; new and changed ones are created, each after
    // the views it reads.
    void FindDroppedViews(bool paranoia);
    void DropViews(bool paranoia);
    void CreateViews(bool paranoia);
    void CreateIndex(const QString& name, const Index_Rec& x);
    void CreateException(const QString& name, const Except_Rec& e);
    void AlterException(const QString& name, const Except_Rec& a, const Except_Rec& b);
    static bool IndicesDiffer(const Index_Rec& a, const Index_Rec& b)
    {
        return a.Unique != b.Unique || a.Descending != b.Descending || a.OnText != b.OnText;
    }
    void DeclareFunction(const QString& name, const Udf_Rec& u, bool paramsOnNameLine);
    static bool FunctionsEqual(const Udf_Rec& a, const Udf_Rec& b);
    QString ProcedureHead(const QString& verb, const QString& name, const Proc_Rec& p, bool oneLine) const;
    QString FunctionHead(const QString& verb, const QString& name, const Proc_Rec& f) const;
    bool ProceduresEqual(const Proc_Rec& a, const Proc_Rec& b) const
    {
        return NormalizeStatement(a.InputParams) == NormalizeStatement(b.InputParams)
               && NormalizeStatement(a.OutputParams) == NormalizeStatement(b.OutputParams)
               && BodyForm(a.Body) == BodyForm(b.Body);
    }
    void CreateTrigger(const QString& name, const Trigger_Rec& t);
    QString TriggerBody(const Trigger_Rec& t) const;
    void AlterTrigger(const QString& name, const Trigger_Rec& a, const Trigger_Rec& b);
    bool TriggersEqual(const Trigger_Rec& a, const Trigger_Rec& b) const
    {
        return a.TableName.compare(b.TableName, Qt::CaseInsensitive) == 0 && a.Active == b.Active
               && a.Event == b.Event && a.Position == b.Position && BodyForm(a.Body) == BodyForm(b.Body);
    }
    void SetGenerator(const QString& name, const QString& value);
    void CreateGenerator(const QString& name, const QString& value);
    void TableChanges();

    // --- normal mode sections
    void NormalMode();
    void Domains();
    void Tables();
    void Views();
    void Generators();
    void Exceptions();
    void Indices();
    void Functions(bool paranoia);
    void ChangedDomains();
    void Procedures();
    // Stored functions: stubs of the new ones (and of those whose parameters change) before the
    // procedures, which may call them; their real bodies after the procedures.
    void FunctionStubs(bool paranoia);
    // Stubs of the new procedures that views select from, written before the views.
    void ProcedureStubsForViews();
    void FunctionBodies();
    void DropFunctions();
    // DROP for each object of `source` that `target` lacks.
    template <typename Rec>
    void DropGone(const TNamedList<Rec>& source, const TNamedList<Rec>& target, const QString& verb);
    void Collations();
    void DropCollations();
    void Triggers();
    void Roles();
    void Grants();
    // The target's grants on one object.
    void GrantsOn(const QString& object);
    // Whether the grants on `object` were given with the view, which the script dropped and created again.
    bool ViewGrantedAgain(const QString& object) const;
    QString GrantText(const QString& grantee, const GrantUser& user, const QString& object, const Grant_Rec& g) const;
    QString RevokeText(const QString& grantee, const GrantUser& user, const QString& object,
                       const Grant_Rec& g) const;

    // --- paranoia mode
    void ParanoiaMode();
    QStringList ParanoiaNeutralisedObjects() const;
    void ParanoiaAddExceptions();
    void ParanoiaAddGenerators();
    void ParanoiaAddDomains();
    void ParanoiaDropMovedTriggers();
    void ParanoiaNeutraliseChangedTriggers();
    void ParanoiaNeutraliseChangedRoutines();
    void ParanoiaDropChangedIndices();
    void ParanoiaCreateChangedIndices();
    void ParanoiaRealProcedureBodies();
    void ParanoiaCreateOrAlterTriggers();
    void DropOrSetGenerators();
    void ParanoiaDropRemovedExceptions();
    void ParanoiaRolesAndGrants();
    void ColumnTypesForDomains(QString& moveOff, QString& moveBack) const;

    QIODevice& m_out;
    bool m_normalized;
    QStringList* m_dataLoss;
    TBaseRecord S, T;
    QString m_term = QStringLiteral(";");
    bool m_upperKeywords = false;
    // ALTER TABLE ... ADD FOREIGN KEY statements from CreateTable and AlterTableAddConstraints.
    // They are held until every table exists and are written after the deferred checks.
    QString m_deferredKeys;
    // Checks of new tables with their place in the target script: made in that order, they get
    // their system names in the target's order.
    QList<QPair<int, QString>> m_deferredChecks;
    QString DeferredConstraints()
    {
        // stable_sort orders the checks by their place in the target script and keeps the order of
        // arrival among equal places.
        std::stable_sort(m_deferredChecks.begin(), m_deferredChecks.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        QString text;
        for (const auto& check : m_deferredChecks)
            text += check.second;
        // Foreign keys follow the checks.
        return text + m_deferredKeys;
    }
    // DROP TABLE statements, each with its data-loss mark, for tables the target lacks; the mode
    // writes them once the table changes are written.
    QString m_deferredDrops;
    // Foreign keys dropped ahead by DropForeignKeysOfChangedKeys, stored as the table, LF and the
    // constraint name. AlterTableDropConstraints skips these, and AlterTableAddConstraints adds
    // them again even when they are unchanged.
    QSet<QString> m_predropped;
    // Source view names picked by FindDroppedViews; CreateViews, Grants and ViewGrantedAgain read
    // the set.
    QSet<QString> m_droppedViews;
    QSet<QString> m_stubbedProcedures;  // new procedures already created as stubs  // names of the source's views the script drops  // "table\nconstraint key" of the foreign keys dropped ahead
};

void TDifferenceWriter::Run(QIODevice& source, QIODevice& target, bool paranoia)
{
    // Cleared first, so a stop requested during an earlier run does not end this one.
    CompareStopRequested = false;
    QStringList sourceLines = ReadLines(source);
    QStringList targetLines = ReadLines(target);
    // Progress runs over the lines of both scripts; the base moves past the source's lines once
    // the source is parsed.
    CompareProgressMax = int(sourceLines.size() + targetLines.size());
    CompareProgressBase = 0;
    // Held in an optional, so the keyword list is acquired only after both parses succeed and is
    // released on every exit.
    std::optional<TKeywordsUse> keywords;
    try {
        // A stop requested before parsing still gets the termination mark and nothing else.
        if (CompareStopRequested.load())
            throw TStopRequest();
        ParseDDLScript(sourceLines, S, kLineBreak);
        CompareProgressBase = int(sourceLines.size());
        // The line lists are freed once parsed; from here on, only S and T are used.
        sourceLines.clear();
        CheckStop();
        ParseDDLScript(targetLines, T, kLineBreak);
        targetLines.clear();
        keywords.emplace();
        // The user's keyword case counts as upper when the list spells "create" as CREATE; K reads
        // this flag.
        m_upperKeywords = Keywords().KeywordCase(QStringLiteral("create")) == QLatin1String("CREATE");
        if (paranoia)
            ParanoiaMode();
        else
            NormalMode();
    } catch (const TStopRequest&) {
        // A stop is not an error: the mark ends the partial script, the schemas are freed below,
        // and Run returns normally.
        W(QStringLiteral("/*User terminated*/"));
    } catch (...) {
        // Any other exception frees both schemas and goes on to the caller; the output keeps what
        // was written so far.
        DisposeSchema(S);
        DisposeSchema(T);
        throw;
    }
    DisposeSchema(S);
    DisposeSchema(T);
}

void TDifferenceWriter::Header()
{
    // The character set comes from the target script and the connect statement from the source
    // script, each as written. SET SQL DIALECT 3 appears only for a dialect 3 target.
    if (!T.Names.isEmpty())
        W(K(QStringLiteral("set names ")) + T.Names + QStringLiteral(";") + kCrLf + kCrLf);
    if (T.Dialect == 3)
        W(K(QStringLiteral("set sql dialect 3;")) + kCrLf + kCrLf);
    if (!S.Connect.isEmpty())
        W(S.Connect + QStringLiteral(";") + kCrLf + kCrLf);
}

void TDifferenceWriter::OtherDescriptions()
{
    // Whether the object a description belongs to still exists in the target. For columns and
    // parameters the name is "owner.member", and only the owner is looked up.
    const auto exists = [&](const QString& kind, const QString& name) {
        const QString owner = name.section(QLatin1Char('.'), 0, 0);
        if (kind == u"generator")
            return T.Generators.Find(name) != nullptr;
        if (kind == u"role")
            return T.Roles.contains(name, Qt::CaseInsensitive);
        if (kind == u"column")
            return T.Views.Find(owner) != nullptr;
        if (kind == u"parameter")
            return T.Procedures.Find(owner) != nullptr || T.Functions.Find(owner) != nullptr;
        return false;  // a stored function: the parser holds none of them, so it may be gone
    };
    QString text;
    const auto write = [&](const QString& key, const QString& description) {
        // Keys are "kind name", split at the first blank: "column V.C" gives kind "column" and
        // name "V.C".
        const QString kind = key.section(QLatin1Char(' '), 0, 0);
        const QString name = key.section(QLatin1Char(' '), 1);
        // A parameter belongs to a function when the target has a stored function of the owner's
        // name; otherwise it is written as a procedure parameter.
        const bool ofFunction = kind == u"parameter" && T.Functions.Find(name.section(QLatin1Char('.'), 0, 0));
        QString written;
        if (kind == u"column" || kind == u"parameter") {
            const int dot = name.indexOf(QLatin1Char('.'));
            // Owner and member are quoted separately, split at the first dot: "V.C" gives Q("V") +
            // "." + Q("C").
            written = Q(name.left(dot)) + QLatin1Char('.') + Q(name.mid(dot + 1));
        } else {
            written = Q(name);
        }
        static const QHash<QString, QString> kWords = {
            {QStringLiteral("generator"), QStringLiteral("sequence ")}, {QStringLiteral("role"), QStringLiteral("role ")},
            {QStringLiteral("function"), QStringLiteral("function ")}, {QStringLiteral("column"), QStringLiteral("column ")},
            {QStringLiteral("parameter"), QStringLiteral("procedure parameter ")}};
        // A kind missing from kWords gives an empty word.
        text += CommentOn(ofFunction ? QStringLiteral("function parameter ") : kWords.value(kind), written,
                          StripDescriptionMarks(description))
                + m_term + kCrLf;
    };
    for (int i = 0; i < T.Descriptions.Count(); ++i) {
        // Target descriptions that differ from the source's, once stripped, are set.
        const QString* old = S.Descriptions.Find(T.Descriptions.Name(i));
        if (StripDescriptionMarks(old ? *old : QString()) != StripDescriptionMarks(T.Descriptions[i]))
            write(T.Descriptions.Name(i), T.Descriptions[i]);
    }
    for (int i = 0; i < S.Descriptions.Count(); ++i) {
        const QString& key = S.Descriptions.Name(i);
        // Source descriptions the target lacks are cleared, but only while their object remains in
        // the target; a dropped object takes its description with it.
        if (!T.Descriptions.Find(key) && exists(key.section(QLatin1Char(' '), 0, 0), key.section(QLatin1Char(' '), 1)))
            write(key, QString());
    }
    // The comments get their own commit, written only when there was something to comment.
    if (!text.isEmpty())
        W(text + K(QStringLiteral("commit work")) + m_term + kCrLf + kCrLf);
}

// What the parser does not model is shown to the user rather than lost; the script cannot apply it.
void TDifferenceWriter::UnknownStatements()
{
    // Statements are matched by exact text through the sets. One present in both scripts is left
    // out; one on a single side becomes a note. The notes are comments, so running the script
    // executes none of them.
    QString text;
    const QSet<QString> inSource(S.Unknown.cbegin(), S.Unknown.cend());
    const QSet<QString> inTarget(T.Unknown.cbegin(), T.Unknown.cend());
    for (const QString& statement : T.Unknown)
        if (!inSource.contains(statement))
            text += LineComment(QStringLiteral("Not compared, only in the target: ") + statement);
    for (const QString& statement : S.Unknown)
        if (!inTarget.contains(statement))
            text += LineComment(QStringLiteral("Not compared, only in the source: ") + statement);
    if (!text.isEmpty())
        W(text + kCrLf);
}

// ---------------------------------------------------------------------------------------------------
// Statement texts

void TDifferenceWriter::CreateDomain(const QString& name, const Domain_Rec& d)
{
    // A description that fits a comment goes before the statement.
    Desc(d.Description);
    QString s = K(QStringLiteral("create domain ")) + Q(name) + K(QStringLiteral(" as ")) + d.TypeWritten;
    // The clauses keep the order type, default, NOT NULL, check, collation.
    if (!d.DefaultText.isEmpty())
        s += QLatin1Char(' ') + Kept(d.DefaultWritten, QStringLiteral("default "), d.DefaultText);
    if (d.NotNull)
        s += K(QStringLiteral(" NOT NULL"));
    if (!d.CheckText.isEmpty())
        s += QLatin1Char(' ') + Kept(d.CheckWritten, QStringLiteral("check "), d.CheckText);
    if (!d.Collation.isEmpty())
        s += K(QStringLiteral(" collate ")) + d.Collation;
    W(s);
    End();
    if (!FitsComment(d.Description))
        CommentAfter(QStringLiteral("domain"), Q(name), QString(), d.Description);
}

bool TDifferenceWriter::DomainsEqual(const Domain_Rec& a, const Domain_Rec& b) const
{
    // Types compare by exact text, checks by normal form, and collations without regard to letter
    // case. Descriptions are compared separately, by DescChange.
    return a.TypeText == b.TypeText && DefaultsEqual(a, b) && a.NotNull == b.NotNull
           && NormalizeStatement(a.CheckText) == NormalizeStatement(b.CheckText)
           && a.Collation.compare(b.Collation, Qt::CaseInsensitive) == 0;
}

bool TDifferenceWriter::DomainAlterable(const Domain_Rec& a, const Domain_Rec& b) const
{
    // NOT NULL and the collation must stay the same. A type change is alterable only in dialect 3,
    // and only when CanAlterColumnType allows it; anything else makes ChangedDomains drop and
    // re-create the domain.
    return a.NotNull == b.NotNull && a.Collation.compare(b.Collation, Qt::CaseInsensitive) == 0
           && (a.TypeText == b.TypeText || (T.Dialect > 2 && AlterableType(a.TypeText, b.TypeText)));
}

void TDifferenceWriter::AlterDomain(const QString& name, const Domain_Rec& a, const Domain_Rec& b)
{
    const QString head = K(QStringLiteral("alter domain ")) + Q(name) + kCrLf;
    QStringList clauses;
    // Each clause goes on a line of its own under the head.
    if (a.TypeText != b.TypeText)
        clauses << K(QStringLiteral(" type ")) + b.TypeWritten;
    // A changed default is dropped and set again in the same statement; either step is left out
    // when its side has no default.
    if (!DefaultsEqual(a, b)) {
        if (!a.DefaultText.isEmpty())
            clauses << K(QStringLiteral(" drop default "));
        if (!b.DefaultText.isEmpty())
            clauses << K(QStringLiteral(" set ")) + Kept(b.DefaultWritten, QStringLiteral("default "), b.DefaultText);
    }
    // A new check goes into a separate ALTER DOMAIN, after the one holding the other clauses (the
    // drop of the old check included). With a type and a check change this writes alter domain D
    // type ... drop constraint, then alter domain D add check (...).
    if (NormalizeStatement(a.CheckText) != NormalizeStatement(b.CheckText)) {
        if (!a.CheckText.isEmpty())
            clauses << K(QStringLiteral(" drop constraint "));
        if (!b.CheckText.isEmpty()) {
            if (!clauses.isEmpty()) {
                W(head + clauses.join(kCrLf));
                End();
            }
            clauses = QStringList{K(QStringLiteral(" add ")) + Kept(b.CheckWritten, QStringLiteral("check "), b.CheckText)};
        }
    }
    // No ALTER DOMAIN is written when only the description changed; CommentAfter below handles
    // that case.
    if (!clauses.isEmpty()) {
        W(head + clauses.join(kCrLf));
        End();
    }
    CommentAfter(QStringLiteral("domain"), Q(name), a.Description, b.Description);
}

QString TDifferenceWriter::ColumnItem(const QString& name, const Domain_Rec& c) const
{
    // Item order: name, type, identity, default, NOT NULL, collation.
    QString s = Q(name) + QLatin1Char(' ') + CloseLineComment(c.TypeWritten);
    if (!c.IdentityText.isEmpty())
        s += QLatin1Char(' ') + c.IdentityText;
    if (!c.DefaultText.isEmpty())
        s += QLatin1Char(' ') + Kept(c.DefaultWritten, QStringLiteral("default "), c.DefaultText);
    if (c.NotNull)
        s += K(QStringLiteral(" NOT NULL"));
    if (!c.Collation.isEmpty())
        s += K(QStringLiteral(" collate ")) + c.Collation;
    return s;
}

QString TDifferenceWriter::ConstraintItem(const Constr_Rec& c) const
{
    QString s;
    if (!c.Name.isEmpty())
        s = K(QStringLiteral("constraint ")) + Q(c.Name) + QLatin1Char(' ');
    // For a check, ColumnsWritten serves as the condition when no written form is kept.
    switch (c.Kind) {
    case ckPrimaryKey: s += K(QStringLiteral("primary key ")); break;
    case ckUnique: s += K(QStringLiteral("unique ")); break;
    default:
        return s + CloseLineComment(Kept(c.CheckWritten, QStringLiteral("check "), c.ColumnsWritten));
    }
    // Primary and unique keys end with their column list and any USING INDEX clause.
    return s + c.ColumnsWritten + UsingIndex(c);
}

// The index name a key keeps: none when it is the one the server gives anyway (the constraint's own
// name, or a system name for an unnamed constraint).
static QString KeptIndexName(const Constr_Rec& c)
{
    // Examples: a key PK_T on index PK_T, or on an index whose name starts RDB$, keeps no name; on
    // index IX_T it keeps IX_T.
    if (c.IndexName.isEmpty() || c.IndexName == c.Name || c.IndexName.startsWith(QLatin1String("RDB$")))
        return QString();
    return c.IndexName;
}

QString TDifferenceWriter::UsingIndex(const Constr_Rec& c) const
{
    // A descending index is named whenever it has a name; an ascending one only when KeptIndexName
    // keeps it.
    const QString index = c.IndexDescending ? c.IndexName : KeptIndexName(c);
    if (index.isEmpty())
        return QString();
    return K(c.IndexDescending ? QStringLiteral(" using desc index ") : QStringLiteral(" using index ")) + Q(index);
}

QString TDifferenceWriter::ForeignKey(const QString& table, const Constr_Rec& c) const
{
    // A foreign key is always a statement of its own, which lets it be held in m_deferredKeys.
    QString s = K(QStringLiteral("alter table ")) + Q(table) + K(QStringLiteral(" add "));
    if (!c.Name.isEmpty())
        s += K(QStringLiteral("constraint ")) + Q(c.Name) + QLatin1Char(' ');
    s += K(QStringLiteral("foreign key ")) + c.ColumnsWritten + K(QStringLiteral(" references ")) + c.RefTableWritten;
    if (!c.OnDelete.isEmpty())
        s += K(QStringLiteral(" on delete ") + c.OnDelete);
    if (!c.OnUpdate.isEmpty())
        s += K(QStringLiteral(" on update ") + c.OnUpdate);
    s += UsingIndex(c);
    // The description goes after the clauses, before the terminator.
    if (!c.Description.isEmpty())
        s += QLatin1Char(' ') + c.Description;
    return s + m_term + kCrLf;
}

bool TDifferenceWriter::ConstraintsDiffer(const Constr_Rec& a, const Constr_Rec& b)
{
    // Descriptions are not compared, and index names only as KeptIndexName gives them, so two keys
    // on different system-named indices count as equal.
    return a.Name.compare(b.Name, Qt::CaseInsensitive) != 0 || a.Columns != b.Columns || a.Kind != b.Kind
           || a.RefTable != b.RefTable || a.OnDelete != b.OnDelete || a.OnUpdate != b.OnUpdate
           || a.IndexDescending != b.IndexDescending || KeptIndexName(a) != KeptIndexName(b);
}

// Whether a table can be altered into the other: both on the same external file (or none), both
// permanent or both temporary alike. Otherwise it is dropped and created again.
static bool SameKindOfTable(const Table_Rec& a, const Table_Rec& b)
{
    // Example: a permanent table that becomes temporary, or one whose external file changes, is
    // dropped and created again, losing its data.
    return a.ExternalFile == b.ExternalFile && a.Temporary == b.Temporary;
}

// The table a foreign key references (unquoted) and the normal form of the referenced columns, empty
// when the reference names none (then it is the primary key).
static std::pair<QString, QString> ReferencedKey(const Constr_Rec& f)
{
    // The table name ends at the first "(" that ScanSql reports, or at the end. Examples: ORDERS
    // (ID) gives ORDERS and the normal form of (ID); ORDERS alone gives ORDERS and an empty
    // string.
    const QString written = f.RefTableWritten.trimmed();
    int open = scripttext::ScanSql(written, 0, [&](int i) { return written[i] == u'('; });
    if (open < 0)
        open = int(written.size());
    const QString columns = written.mid(open).trimmed();
    return {UnquoteScriptName(written.left(open).trimmed()), columns.isEmpty() ? QString() : NormalizeStatement(columns)};
}

// Whether a foreign key whose reference is `columns` (ReferencedKey) references `key`: by the key's
// columns, or the primary key when the reference names no columns.
static bool ReferencesKey(const QString& columns, const Constr_Rec& key)
{
    // columns and key.Columns are compared as exact strings.
    if (columns.isEmpty())
        return key.Kind == ckPrimaryKey;
    return columns == key.Columns;
}

void TDifferenceWriter::DropForeignKeysOfChangedKeys()
{
    // The source's foreign keys by the table they reference, found once: "table index, constraint
    // index, referenced columns".
    struct TReference {
        int table;
        int constraint;
        QString columns;
    };
    // Keyed by the case-folded referenced table, so the lookups below ignore letter case.
    QHash<QString, QList<TReference>> references;
    for (int j = 0; j < S.Tables.Count(); ++j)
        for (int f = 0; f < S.Tables[j].Constraints.Count(); ++f) {
            const Constr_Rec& fk = S.Tables[j].Constraints[f];
            if (fk.Kind != ckForeignKey)
                continue;
            auto [table, columns] = ReferencedKey(fk);
            references[table.toCaseFolded()].append({j, f, columns});
        }
    for (int i = 0; i < S.Tables.Count(); ++i) {
        const QString& table = S.Tables.Name(i);
        const Table_Rec* b = T.Tables.Find(table);
        // Only tables that will be altered count; tables dropped or re-created are left to
        // TableChanges.
        if (!b || !SameKindOfTable(S.Tables[i], *b))
            continue;
        for (int k = 0; k < S.Tables[i].Constraints.Count(); ++k) {
            const Constr_Rec& key = S.Tables[i].Constraints[k];
            if (key.Kind != ckPrimaryKey && key.Kind != ckUnique)
                continue;
            const Constr_Rec* kept = b->Constraints.Find(S.Tables[i].Constraints.Name(k));
            // A key kept unchanged keeps its foreign keys.
            if (kept && !ConstraintsDiffer(key, *kept))
                continue;
            for (const TReference& r : references.value(table.toCaseFolded())) {
                CheckStop();
                const QString& child = S.Tables.Name(r.table);
                const QString id = child + QLatin1Char('\n') + S.Tables[r.table].Constraints.Name(r.constraint);
                const Constr_Rec& fk = S.Tables[r.table].Constraints[r.constraint];
                // A foreign key that two changed keys of its table would reach is dropped only
                // once.
                if (m_predropped.contains(id) || !ReferencesKey(r.columns, key))
                    continue;
                // Recorded so that the table's alteration does not drop it again, and adds it back
                // even though the key itself is unchanged.
                m_predropped.insert(id);
                // An unnamed key is found and dropped by an EXECUTE BLOCK.
                if (fk.Name.isEmpty()) {
                    W(DropUnnamedConstraint(child, fk));
                } else {
                    W(K(QStringLiteral("alter table ")) + Q(child) + K(QStringLiteral(" drop constraint ")) + Q(fk.Name));
                    End();
                }
            }
        }
    }
}

void TDifferenceWriter::CreateTable(const QString& name, const Table_Rec& t)
{
    // A temporary table is created as GLOBAL TEMPORARY; the text of Temporary follows the column
    // list on a line of its own.
    QString s = K(t.Temporary.isEmpty() ? QStringLiteral("create table ") : QStringLiteral("create global temporary table "))
                + Q(name);
    if (!t.ExternalFile.isEmpty())
        s += K(QStringLiteral(" external file ")) + t.ExternalFile;
    QStringList items, after;
    for (int i = 0; i < t.Columns.Count(); ++i) {
        items << ColumnItem(t.Columns.Name(i), t.Columns[i]);
        // Columns get no inline description; CommentAfter describes them once the table exists.
        after << QString();  // described once the table exists
    }
    for (int i = 0; i < t.Constraints.Count(); ++i) {
        const Constr_Rec& c = t.Constraints[i];
        if (c.Kind == ckForeignKey) {
            // Foreign keys wait in m_deferredKeys, since the referenced table may come later in
            // the script.
            m_deferredKeys += ForeignKey(name, c);
        } else if (c.Kind == ckCheck) {
            // A check may read other tables (a subquery), which need not exist yet: it is added with
            // the foreign keys, once every table is there.
            m_deferredChecks.append({c.Order, K(QStringLiteral("alter table ")) + Q(name) + K(QStringLiteral(" add "))
                                                  + ConstraintItem(c) + m_term + kCrLf});
        } else {
            // Primary and unique keys go inline, each with its description after the comma.
            items << ConstraintItem(c);
            after << c.Description;
        }
    }
    // A table with no items gets no parentheses.
    if (!items.isEmpty())
        s += QStringLiteral(" (") + JoinItems(items, after) + QLatin1Char(')');
    if (!t.Temporary.isEmpty())
        s += kCrLf + K(t.Temporary);
    W(s);
    End();
    CommentAfter(QStringLiteral("table"), Q(name), QString(), t.Description);
    for (int i = 0; i < t.Columns.Count(); ++i)
        CommentAfter(QStringLiteral("column"), Q(name) + QLatin1Char('.') + Q(t.Columns.Name(i)), QString(),
                     t.Columns[i].Description);
}

// A column the server can change in place: the type is kept or alterable, the collation is kept;
// a default and NOT NULL are set and dropped with ALTER COLUMN, no value is touched.
bool TDifferenceWriter::ColumnChangesInPlace(const Domain_Rec& x, const Domain_Rec& y) const
{
    // Each side's type first goes through its own schema's domains. Example: a column on domain
    // D_ID (INTEGER) in the source, typed BIGINT in the target, compares INTEGER with BIGINT. Type
    // alteration is again considered only in dialect 3.
    const bool typeKeptOrAlterable =
        x.TypeText == y.TypeText
        || (T.Dialect > 2
            && AlterableType(ResolveDomainType(x.TypeText, S.Domains), ResolveDomainType(y.TypeText, T.Domains)));
    // The identity must match exactly, so any identity change drops the column and adds it again.
    return typeKeptOrAlterable && x.IdentityText == y.IdentityText
           && x.Collation.compare(y.Collation, Qt::CaseInsensitive) == 0;
}

void TDifferenceWriter::AlterTableDropConstraints(const QString& name, const Table_Rec& a, const Table_Rec& b,
                                                  TableAlteration& alt)
{
    for (int i = 0; i < a.Constraints.Count(); ++i) {
        CheckStop();
        const Constr_Rec& c = a.Constraints[i];
        const Constr_Rec* other = b.Constraints.Find(a.Constraints.Name(i));
        // A constraint kept unchanged, or already dropped ahead, is skipped.
        if ((other && !ConstraintsDiffer(c, *other)) || m_predropped.contains(name + QLatin1Char('\n') + a.Constraints.Name(i)))
            continue;
        if (!c.Name.isEmpty()) {
            // Named constraints are dropped inside the ALTER TABLE body.
            alt.body << K(QStringLiteral("drop constraint ")) + Q(c.Name);
            alt.after << QString();
        } else {
            // An unnamed one is dropped at once by a block, so that block comes before the ALTER
            // TABLE.
            W(DropUnnamedConstraint(name, c));
        }
    }
}

// Columns the target lacks, and those whose change the server cannot make in place, are dropped.
void TDifferenceWriter::AlterTableDropColumns(const Table_Rec& a, const Table_Rec& b, TableAlteration& alt)
{
    for (int i = 0; i < a.Columns.Count(); ++i) {
        CheckStop();
        const Domain_Rec& c = a.Columns[i];
        const Domain_Rec* other = b.Columns.Find(a.Columns.Name(i));
        // A column altered in place stays; every other source column is dropped, and a changed one
        // is added again by AlterTableAddOrAlterColumns.
        if (other && ColumnChangesInPlace(c, *other))
            continue;
        alt.body << K(QStringLiteral("drop ")) + Q(a.Columns.Name(i));
        alt.after << QString();
        // Only columns the target lacks are counted here; columns added again are reported through
        // lossWhy.
        if (!other)
            alt.droppedWhy += QStringLiteral(" ") + a.Columns.Name(i);
    }
}

void TDifferenceWriter::AlterColumnInPlace(const QString& name, const QString& column, const Domain_Rec& old,
                                           const Domain_Rec& c, TableAlteration& alt)
{
    // Each change becomes its own item: a type change, a default change and a NOT NULL change on
    // one column give three alter column lines.
    const QString alter = K(QStringLiteral("alter column ")) + Q(column);
    QStringList changes;
    if (old.TypeText != c.TypeText)
        changes << K(QStringLiteral(" type ")) + c.TypeWritten;
    if (!DefaultsEqual(old, c))
        changes << (c.DefaultText.isEmpty()
                        ? K(QStringLiteral(" drop default"))
                        : K(QStringLiteral(" set ")) + Kept(c.DefaultWritten, QStringLiteral("default "), c.DefaultText));
    if (old.NotNull != c.NotNull)
        changes << K(c.NotNull ? QStringLiteral(" set not null") : QStringLiteral(" drop not null"));
    for (const QString& change : changes) {
        alt.body << alter + change;
        alt.after << QString();
    }
    // COMMENT ON COLUMN: the server applies it whatever the description holds.
    alt.descriptions += CommentOnChange(QStringLiteral("column"), Q(name) + QLatin1Char('.') + Q(column),
                                        old.Description, c.Description);
}

// The target's columns: altered in place where the server can, added otherwise.
void TDifferenceWriter::AlterTableAddOrAlterColumns(const QString& name, const Table_Rec& a, const Table_Rec& b,
                                                    TableAlteration& alt)
{
    for (int i = 0; i < b.Columns.Count(); ++i) {
        CheckStop();
        const QString& column = b.Columns.Name(i);
        const Domain_Rec& c = b.Columns[i];
        const Domain_Rec* old = a.Columns.Find(column);
        // The same test as in AlterTableDropColumns, so a column is altered in place exactly when
        // it was not dropped.
        if (old && ColumnChangesInPlace(*old, c)) {
            AlterColumnInPlace(name, column, *old, c, alt);
            continue;
        }
        // A computed column is added once the columns it reads are changed: the server refuses one
        // that reads a column changed in the same statement.
        if (c.TypeText.contains(QLatin1String("COMPUTED")))
            alt.computed << K(QStringLiteral("add ")) + ColumnItem(column, c);
        else
            alt.body << K(QStringLiteral("add ")) + ColumnItem(column, c);
        // A source column that reaches this point failed the in-place test, so it was dropped
        // above and its values are lost.
        if (old)
            alt.lossWhy += QStringLiteral(" ") + column;
        // after grows only together with body, so JoinItems gets lists of equal length; computed
        // columns have no entry.
        if (!c.TypeText.contains(QLatin1String("COMPUTED")))
            alt.after << QString();
        // New and re-added columns are described after the statements that make them.
        alt.columnComments += CommentOnChange(QStringLiteral("column"), Q(name) + QLatin1Char('.') + Q(column), QString(),
                                              c.Description);
    }
}

void TDifferenceWriter::AlterTableAddConstraints(const QString& name, const Table_Rec& a, const Table_Rec& b,
                                                 TableAlteration& alt)
{
    for (int i = 0; i < b.Constraints.Count(); ++i) {
        CheckStop();
        const Constr_Rec& c = b.Constraints[i];
        const Constr_Rec* old = a.Constraints.Find(b.Constraints.Name(i));
        // An unchanged constraint is skipped unless it was dropped ahead, in which case it must be
        // added again.
        if (old && !ConstraintsDiffer(*old, c) && !m_predropped.contains(name + QLatin1Char('\n') + b.Constraints.Name(i)))
            continue;
        if (c.Kind == ckForeignKey) {
            // Foreign keys go to m_deferredKeys and are added after every table is altered.
            m_deferredKeys += ForeignKey(name, c);
        } else {
            alt.body << K(QStringLiteral("add ")) + ConstraintItem(c);
            alt.after << c.Description;
        }
    }
}

// The order of the columns once the changes are made: kept columns where they were, added ones
// at the end. Where it differs from the target's, positions are set after every column exists.
QString TDifferenceWriter::AlteredColumnPositions(const QString& name, const Table_Rec& a, const Table_Rec& b) const
{
    // Example: source columns A, B, C all kept, and target columns A, C, B, D with D new. The
    // order after the changes is A, B, C, D, so ColumnPositions sets C to 2, B to 3 and D to 4.
    QStringList order;
    for (int i = 0; i < a.Columns.Count(); ++i) {
        const Domain_Rec* other = b.Columns.Find(a.Columns.Name(i));
        if (other && ColumnChangesInPlace(a.Columns[i], *other))
            order << a.Columns.Name(i);
    }
    QStringList target, addedComputed;
    for (int i = 0; i < b.Columns.Count(); ++i) {
        target << b.Columns.Name(i);
        if (order.contains(b.Columns.Name(i)))
            continue;
        // computed columns are added last, by a statement of their own
        (b.Columns[i].TypeText.contains(QLatin1String("COMPUTED")) ? addedComputed : order) << b.Columns.Name(i);
    }
    // Computed columns come last, matching the separate statement that adds them.
    order << addedComputed;
    return ColumnPositions(name, order, target);
}

// Why the ALTER TABLE loses values, empty when it loses none.
QString TDifferenceWriter::AlterTableDataLoss(const QString& name, const TableAlteration& alt) const
{
    QStringList why;
    // droppedWhy and lossWhy each start with a blank, so a list " X Y" reads "column(s) X Y of
    // table T ...".
    if (!alt.droppedWhy.isEmpty())
        why << QStringLiteral("column(s)") + alt.droppedWhy + QStringLiteral(" of table ") + name
                   + QStringLiteral(" are dropped with their values");
    if (!alt.lossWhy.isEmpty())
        why << QStringLiteral("the values of column(s)") + alt.lossWhy + QStringLiteral(" of table ") + name
                   + QStringLiteral(" are lost: the type cannot be altered, they are dropped and added again");
    // Both reasons are joined with "; "; an empty result means no mark.
    return why.join(QStringLiteral("; "));
}

void TDifferenceWriter::AlterTable(const QString& name, const Table_Rec& a, const Table_Rec& b)
{
    TableAlteration alt;
    // Each step appends to alt, so the body lists drops before adds. Blocks for unnamed
    // constraints are written straight away, ahead of the statement.
    AlterTableDropConstraints(name, a, b, alt);
    AlterTableDropColumns(a, b, alt);
    AlterTableAddOrAlterColumns(name, a, b, alt);
    AlterTableAddConstraints(name, a, b, alt);
    const QString positions = AlteredColumnPositions(name, a, b);
    // Comment changes of columns altered in place go first, since those columns already exist.
    W(alt.descriptions);
    const QString computedText = alt.computed.isEmpty() ? QString()
                                                        : K(QStringLiteral("alter table ")) + Q(name) + kCrLf
                                                              + alt.computed.join(QStringLiteral(",") + kCrLf) + m_term + kCrLf
                                                              + kCrLf;
    // Without a body no ALTER TABLE is written, and the table's description then goes through
    // DescChange rather than COMMENT ON.
    if (alt.body.isEmpty()) {
        W(computedText);
        W(alt.columnComments);
        DescChange(a.Description, b.Description, K(QStringLiteral("table ")) + Q(name));
        W(positions);
        return;
    }
    const QString text = K(QStringLiteral("alter table ")) + Q(name) + kCrLf + JoinItems(alt.body, alt.after);
    const QString why = AlterTableDataLoss(name, alt);
    // The data-loss mark comes before the statement it warns of.
    if (!why.isEmpty())
        MarkDataLoss(why, text);
    W(text);
    End();
    // Computed columns, the column comments and the positions follow the main statement, in that
    // order.
    W(computedText);
    W(alt.columnComments);
    CommentAfter(QStringLiteral("table"), Q(name), a.Description, b.Description);
    W(positions);
}

// The script cannot know the name the server gave a constraint: a block finds it by table, kind and
// columns (a check by its text) and drops it.
QString TDifferenceWriter::DropUnnamedConstraint(const QString& table, const Constr_Rec& c) const
{
    // kTypes is indexed by c.Kind, so its order must follow the order of the kinds.
    static const char* const kTypes[] = {"PRIMARY KEY", "FOREIGN KEY", "UNIQUE", "CHECK"};
    QString match;
    // A check is matched by comparing the upper-cased source of its trigger with the written check
    // text.
    if (c.Kind == ckCheck) {
        match = QStringLiteral("  and exists (select 1 from rdb$check_constraints k join rdb$triggers g on "
                               "g.rdb$trigger_name = k.rdb$trigger_name where k.rdb$constraint_name = "
                               "c.rdb$constraint_name and upper(trim(g.rdb$trigger_source)) = upper(")
                + SqlLiteral(c.CheckWritten.isEmpty() ? QStringLiteral("check ") + c.ColumnsWritten : c.CheckWritten)
                + QStringLiteral("))") + kCrLf;
    } else if (c.Kind != ckPrimaryKey) {
        // Keys other than the primary key are matched by their index's column list: the outer
        // parentheses are cut off, and the list is split at commas, with each name passed through
        // UnquoteScriptName.
        QStringList columns;
        for (const QString& column : c.ColumnsWritten.mid(1, c.ColumnsWritten.size() - 2).split(QLatin1Char(',')))
            columns << UnquoteScriptName(column.trimmed());
        match = QStringLiteral("  and (select list(f, ',') from (select trim(s.rdb$field_name) f from "
                               "rdb$index_segments s where s.rdb$index_name = c.rdb$index_name order by "
                               "s.rdb$field_position)) = ")
                + SqlLiteral(columns.join(QLatin1Char(','))) + kCrLf;
    }
    // The DROP is completed inside the block: the found name is trimmed, its quotes are doubled,
    // and it is wrapped in quotes before EXECUTE STATEMENT runs it.
    const QString statement = QStringLiteral("alter table ") + Q(table) + QStringLiteral(" drop constraint ");
    QString block = QStringLiteral("execute block as") + kCrLf + QStringLiteral("declare variable n char(63);") + kCrLf
                    + QStringLiteral("begin") + kCrLf
                    + QStringLiteral("  for select c.rdb$constraint_name from rdb$relation_constraints c") + kCrLf
                    + QStringLiteral("  where c.rdb$relation_name = ") + SqlLiteral(table)
                    + QStringLiteral(" and c.rdb$constraint_type = ") + SqlLiteral(QString::fromLatin1(kTypes[c.Kind]))
                    + kCrLf + match + QStringLiteral("  into :n do") + kCrLf
                    + QStringLiteral("    execute statement ") + SqlLiteral(statement)
                    + QStringLiteral(" || '\"' || replace(trim(n), '\"', '\"\"') || '\"';") + kCrLf
                    + QStringLiteral("end");
    // The block contains ";", so under ";" it is wrapped in a SET TERM ^ pair; under "^" it simply
    // ends with the terminator.
    if (m_term == QLatin1String(";"))
        return QStringLiteral("set term ^ ;") + kCrLf + block + QStringLiteral("^") + kCrLf
               + QStringLiteral("set term ; ^") + kCrLf + kCrLf;
    return block + m_term + kCrLf + kCrLf;
}

QString TDifferenceWriter::ColumnPositions(const QString& table, const QStringList& order,
                                           const QStringList& target) const
{
    // Skips the common start: order A, B, C against target A, C, B gives first = 1.
    int first = 0;
    while (first < target.size() && first < order.size() && order[first] == target[first])
        ++first;
    // Nothing is written when the two orders agree up to the target's end.
    if (first >= target.size())
        return QString();
    QStringList items;
    // Positions are 1-based, so the column at index i goes to position i + 1.
    for (int i = first; i < target.size(); ++i)
        items << K(QStringLiteral("alter column ")) + Q(target[i]) + K(QStringLiteral(" position "))
                     + QString::number(i + 1);
    return K(QStringLiteral("alter table ")) + Q(table) + kCrLf + items.join(QStringLiteral(",") + kCrLf) + m_term
           + kCrLf + kCrLf;
}

bool TDifferenceWriter::ViewsDiffer(const View_Rec& a, const View_Rec& b) const
{
    // Bodies compare by BodyForm, column lists by normal form.
    if (BodyForm(a.SelectText) != BodyForm(b.SelectText))
        return true;
    return NormalizeStatement(a.ColumnList) != NormalizeStatement(b.ColumnList);
}

void TDifferenceWriter::CreateView(const QString& name, const View_Rec& v, const View_Rec* old)
{
    // With old given, the statement is CREATE OR ALTER, and old's description is the one compared
    // below.
    const bool orAlter = old != nullptr;
    QString s = K(orAlter ? QStringLiteral("create or alter view ") : QStringLiteral("create view ")) + Q(name);
    if (!v.ColumnListWritten.isEmpty())
        s += QLatin1Char(' ') + v.ColumnListWritten;
    // The select text follows AS on the next line.
    W(s + kCrLf + K(QStringLiteral("as ")) + CloseLineComment(v.SelectText));
    End();
    CommentAfter(QStringLiteral("view"), Q(name), old ? old->Description : QString(), v.Description);
}

void TDifferenceWriter::CreateIndex(const QString& name, const Index_Rec& x)
{
    // UNIQUE and DESCENDING are written in that order, before INDEX.
    QString s = K(QStringLiteral("create "));
    if (x.Unique)
        s += K(QStringLiteral("unique "));
    if (x.Descending)
        s += K(QStringLiteral("descending "));
    W(s + K(QStringLiteral("index ")) + Q(name) + K(QStringLiteral(" on ")) + x.OnWritten);
    End();
    CommentAfter(QStringLiteral("index"), Q(name), QString(), x.Description);
    // An index the target holds inactive is created first and then deactivated by a second
    // statement.
    if (!x.Active) {
        W(K(QStringLiteral("alter index ")) + Q(name) + K(QStringLiteral(" inactive")));
        End();
    }
}

void TDifferenceWriter::DeclareFunction(const QString& name, const Udf_Rec& u, bool paramsOnNameLine)
{
    Desc(u.Description);
    QString s = K(QStringLiteral("declare external function ")) + Q(name) + QLatin1Char(' ');
    // With paramsOnNameLine, the parameters stay on the name's line; otherwise they start a new
    // line.
    if (!u.Params.isEmpty())
        s += (paramsOnNameLine ? QString() : kCrLf) + u.Params + QLatin1Char(' ');
    if (!u.Returns.isEmpty())
        s += kCrLf + K(QStringLiteral("returns ")) + u.Returns + QLatin1Char(' ');
    s += kCrLf + K(QStringLiteral("entry_point ")) + u.EntryPoint + kCrLf + K(QStringLiteral("module_name "))
         + u.ModuleName;
    W(s);
    End();
    if (!FitsComment(u.Description))
        CommentAfter(QStringLiteral("external function"), Q(name), QString(), u.Description);
}

bool TDifferenceWriter::FunctionsEqual(const Udf_Rec& a, const Udf_Rec& b)
{
    // Parameter and return lists compare by normal form; the entry point and module name ignore
    // letter case.
    return NormalizeStatement(a.Params) == NormalizeStatement(b.Params)
           && NormalizeStatement(a.Returns) == NormalizeStatement(b.Returns)
           && a.EntryPoint.toLower() == b.EntryPoint.toLower() && a.ModuleName.toLower() == b.ModuleName.toLower();
}

QString TDifferenceWriter::ProcedureHead(const QString& verb, const QString& name, const Proc_Rec& p,
                                         bool oneLine) const
{
    // oneLine puts RETURNS on the name's line, as the one-line stubs need.
    QString s = K(verb) + Q(name);
    if (!p.InputParams.isEmpty())
        s += QLatin1Char(' ') + p.InputParams;
    if (!p.OutputParams.isEmpty())
        s += (oneLine ? QStringLiteral(" ") : kCrLf) + K(QStringLiteral("returns ")) + p.OutputParams;
    return s;
}

void TDifferenceWriter::CreateTrigger(const QString& name, const Trigger_Rec& t)
{
    // FOR is written only when the trigger names a table.
    QString s = K(QStringLiteral("create trigger ")) + Q(name);
    if (!t.TableName.isEmpty())
        s += K(QStringLiteral(" for ")) + Q(t.TableName);
    s += kCrLf;
    if (!t.Active)
        s += K(QStringLiteral("inactive "));
    // Order: activity, event, position, body. An active trigger gets no ACTIVE word.
    s += t.Event + kCrLf + K(QStringLiteral("position ")) + QString::number(t.Position) + kCrLf + TriggerBody(t);
    W(s);
    End();
    CommentAfter(QStringLiteral("trigger"), Q(name), QString(), t.Description);
}

// The server stores a trigger's source from the word AS on: it goes as written.
QString TDifferenceWriter::TriggerBody(const Trigger_Rec& t) const
{
    // The written form, from AS on, is used as it is; without one, AS is made here and followed by
    // the body.
    return CloseLineComment(t.BodyWritten.isEmpty() ? K(QStringLiteral("as")) + kCrLf + t.Body : t.BodyWritten);
}

void TDifferenceWriter::AlterTrigger(const QString& name, const Trigger_Rec& a, const Trigger_Rec& b)
{
    // Only changed clauses are written. Example: when only the position changed, the output is
    // alter trigger T, a line end, then position 5.
    QString s = K(QStringLiteral("alter trigger ")) + Q(name) + kCrLf;
    if (a.Active != b.Active)
        s += b.Active ? K(QStringLiteral("active ")) : K(QStringLiteral("inactive "));
    if (a.Event != b.Event)
        s += b.Event + QLatin1Char(' ');
    const auto newLine = [&] {
        // Position and body each start a new line; activity and event share the line after the
        // head.
        if (!s.endsWith(kCrLf))
            s += kCrLf;
    };
    if (a.Position != b.Position) {
        newLine();
        s += K(QStringLiteral("position ")) + QString::number(b.Position);
    }
    // Raw texts are compared here, so once the trigger differs at all, its body is written even
    // when only its layout changed.
    if (a.Body != b.Body || a.BodyWritten != b.BodyWritten) {
        newLine();
        s += TriggerBody(b);
    }
    W(s);
    End();
    CommentAfter(QStringLiteral("trigger"), Q(name), a.Description, b.Description);
}

void TDifferenceWriter::CreateGenerator(const QString& name, const QString& value)
{
    // The server keeps START WITH as the sequence's initial value.
    const QString* start = T.GeneratorStarts.Find(name);
    // Examples: start 10 with value 10 gives no SET GENERATOR; start 10 with value 25 sets 25.
    // Without a start, the value is compared with 0.
    W(K(QStringLiteral("create generator ")) + Q(name)
      + (start ? K(QStringLiteral(" start with ")) + *start : QString()));
    End();
    bool ok = false;
    const qlonglong number = value.trimmed().toLongLong(&ok);
    // A value that is not an integer throws EScriptConvertError, which Run passes on after freeing
    // the schemas.
    if (!ok)
        throw EScriptConvertError(value);
    // A start that is not an integer counts as 0 here.
    if (number != (start ? start->trimmed().toLongLong() : 0))
        SetGenerator(name, value);
}

void TDifferenceWriter::SetGenerator(const QString& name, const QString& value)
{
    W(K(QStringLiteral("set generator ")) + Q(name) + K(QStringLiteral(" to ")) + value);
    End();
}

// ---------------------------------------------------------------------------------------------------
// Normal mode

void TDifferenceWriter::NormalMode()
{
    // Objects that others name come first (collations, domains, tables), then stubs, views,
    // generators, exceptions, indices and external functions under ";". Then, with "^", come
    // procedures, function bodies and triggers, followed by drops, roles, grants and the
    // collations that are gone.
    Header();
    // Each section runs only when its bit of CompareObjectMask is set.
    if (On(1))
        Collations();
    if (On(1))
        Domains();
    if (On(2))
        Tables();
    // Views and procedures may call stored functions; a stub may name a column's type.
    if (On(16))
        FunctionStubs(false);
    if (On(16) && On(8))
        ProcedureStubsForViews();
    if (On(8))
        Views();
    if (On(64))
        Generators();
    if (On(512))
        Exceptions();
    if (On(4))
        Indices();
    if (On(128))
        Functions(false);
    // Every statement above ends with ";"; from here on, "^" ends them.
    W(K(QStringLiteral("commit work")) + QStringLiteral(";") + kCrLf);
    W(K(QStringLiteral("set term ")) + QStringLiteral("^;") + kCrLf);
    m_term = QStringLiteral("^");
    if (On(16)) {
        Procedures();
        FunctionBodies();
    }
    if (On(32))
        Triggers();
    // Functions the target lacks are dropped after procedures and triggers have their new bodies.
    if (On(16))
        DropFunctions();
    if (On(256)) {
        Roles();
        Grants();
    }
    // Collations that are gone are dropped last, after every domain and column change.
    if (On(1))
        DropCollations();
    // The closing commit uses "^", the terminator now in force.
    W(K(QStringLiteral("commit work")) + QStringLiteral("^") + kCrLf);
    TermBack();
    // Descriptions of objects whose records hold none, and notes on statements the parser did not
    // model, come after the last commit.
    OtherDescriptions();
    UnknownStatements();
}

void TDifferenceWriter::Domains()
{
    // Domains the source lacks are created before the source's own domains are compared.
    for (int i = 0; i < T.Domains.Count(); ++i) {
        CheckStop();
        if (!S.Domains.Find(T.Domains.Name(i)))
            CreateDomain(T.Domains.Name(i), T.Domains[i]);
    }
    ChangedDomains();
}

// Domains of the source: dropped when the target lacks them, altered where that is possible, otherwise
// dropped and created again. Both modes write this part the same way.
void TDifferenceWriter::ChangedDomains()
{
    for (int i = 0; i < S.Domains.Count(); ++i) {
        CheckStop();
        const QString& name = S.Domains.Name(i);
        const Domain_Rec& a = S.Domains[i];
        const Domain_Rec* b = T.Domains.Find(name);
        // Four cases: a gone domain is dropped; an equal one gets only its description; an
        // alterable one is altered; any other is dropped and created again from the target.
        if (!b) {
            W(K(QStringLiteral("drop domain ")) + Q(name));
            End();
        } else if (DomainsEqual(a, *b)) {
            DescChange(a.Description, b->Description, K(QStringLiteral("domain ")) + Q(name));
        } else if (DomainAlterable(a, *b)) {
            AlterDomain(name, a, *b);
        } else {
            // In paranoia mode, ColumnTypesForDomains moves columns off the domain around this
            // drop and create.
            W(K(QStringLiteral("drop domain ")) + Q(name));
            End();
            CreateDomain(name, *b);
        }
    }
}

void TDifferenceWriter::Tables()
{
    // Table changes first, then a commit, then the deferred checks and foreign keys, then the
    // drops of tables the target lacks.
    TableChanges();
    // The literal ";" matches the terminator, which NormalMode has not switched yet.
    W(K(QStringLiteral("commit work;")) + kCrLf + kCrLf);
    W(DeferredConstraints() + kCrLf);
    W(m_deferredDrops);
}

void TDifferenceWriter::TableChanges()
{
    // Foreign keys on changed keys are dropped first, before any table is dropped or altered.
    DropForeignKeysOfChangedKeys();
    for (int i = 0; i < T.Tables.Count(); ++i) {
        CheckStop();
        const QString& name = T.Tables.Name(i);
        const Table_Rec* old = S.Tables.Find(name);
        // A table present in both scripts and of the same kind is altered later. A new table, or
        // one whose kind changed, is dropped if present and then created.
        if (old && SameKindOfTable(*old, T.Tables[i]))
            continue;
        if (old) {
            const QString drop = K(QStringLiteral("drop table ")) + Q(name);
            // Only the drop of a permanent table is marked as data loss.
            if (old->Temporary.isEmpty())
                MarkDataLoss(QStringLiteral("table ") + name
                                 + (old->ExternalFile != T.Tables[i].ExternalFile
                                        ? QStringLiteral(" is dropped and created again because its external file changed")
                                        : QStringLiteral(" is dropped and created again as a temporary table")),
                             drop);
            W(drop);
            End();
        }
        CreateTable(name, T.Tables[i]);
    }
    // Tables the target lacks are not dropped here; they are held in m_deferredDrops with their
    // marks.
    for (int i = 0; i < S.Tables.Count(); ++i) {
        CheckStop();
        if (!T.Tables.Find(S.Tables.Name(i))) {
            const QString drop = K(QStringLiteral("drop table ")) + Q(S.Tables.Name(i));
            m_deferredDrops += DataLossMark(QStringLiteral("table ") + S.Tables.Name(i)
                                                + QStringLiteral(" is dropped with its data"),
                                            drop)
                               + drop + m_term + kCrLf + kCrLf;
        }
    }
    // Tables kept and of the same kind are altered, in the source's order.
    for (int i = 0; i < S.Tables.Count(); ++i) {
        CheckStop();
        const Table_Rec* b = T.Tables.Find(S.Tables.Name(i));
        if (b && SameKindOfTable(S.Tables[i], *b))
            AlterTable(S.Tables.Name(i), S.Tables[i], *b);
    }
}

void TDifferenceWriter::Views()
{
    DropViews(false);
    CreateViews(false);
}

// The names a text reads: bare words upper-cased, quoted names as written inside the quotes.
static QSet<QString> NamesIn(const QString& text)
{
    // Example: select a."Mixed" from t gives SELECT, A, Mixed, FROM and T. Every word counts,
    // keywords and words inside string literals included; callers look up only names they know, so
    // extra words are ignored.
    static const QRegularExpression name(QStringLiteral("\"((?:[^\"]|\"\")*)\"|([A-Za-z][A-Za-z0-9_$]*)"));
    QSet<QString> names;
    for (auto it = name.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        names.insert(m.capturedLength(2) > 0 ? m.captured(2).toUpper()
                                             : m.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\"")));
    }
    return names;
}

// Positions 0..n-1, each after the ones whose names its text reads (list order otherwise). Where
// they read each other in a cycle, `cycled` (when given) marks the ones reached back to: those need
// a stub before the others.
static QList<int> DependencyOrder(const QStringList& names, const QStringList& texts, QList<bool>* cycled = nullptr)
{
    // A depth-first walk that places each position after every position it reads.
    const int n = int(names.size());
    QHash<QString, int> byName;
    // Filled from the end, so for a name listed twice the first position wins.
    for (int i = n - 1; i >= 0; --i)
        byName.insert(names[i], i);
    QList<QList<int>> reads(n);
    for (int i = 0; i < n; ++i)
        for (const QString& word : NamesIn(texts[i])) {
            const int j = byName.value(word, -1);
            if (j >= 0 && j != i)
                reads[i] << j;
        }
    // Sorted so that the walk, and therefore the order, depends on list positions alone and not on
    // the set's iteration order.
    for (QList<int>& r : reads)
        std::sort(r.begin(), r.end());
    if (cycled)
        *cycled = QList<bool>(n, false);
    QList<int> order;
    QList<quint8> state(n, 0);  // 0 new, 1 being placed, 2 placed
    // Example: A reads B and B reads A. place(A) marks A as being placed and visits B, which finds
    // A being placed and marks it cycled; B is placed, then A, giving the order B, A with A
    // cycled. The recursion goes as deep as the longest chain of reads.
    std::function<void(int)> place = [&](int i) {
        state[i] = 1;
        for (int j : reads[i]) {
            // A position still being placed closes a cycle; without cycled, it is simply skipped.
            if (state[j] == 1 && cycled)
                (*cycled)[j] = true;
            else if (state[j] == 0)
                place(j);
        }
        state[i] = 2;
        order << i;
    };
    for (int i = 0; i < n; ++i)
        if (state[i] == 0)
            place(i);
    return order;
}

// The views of a schema, each after the views its text reads (a cycle, which the server cannot
// hold, keeps script order).
static QList<int> ViewsInDependencyOrder(const TNamedList<View_Rec>& views)
{
    // Views read each other only through their select texts; no cycle flags are asked for.
    QStringList names, texts;
    for (int i = 0; i < views.Count(); ++i) {
        names << views.Name(i);
        texts << views[i].SelectText;
    }
    return DependencyOrder(names, texts);
}

// The server keeps a view's dependants and grants through CREATE OR ALTER VIEW, which normal mode uses
// for a changed view whose column list stays; a paranoia script drops every changed view first.
bool TDifferenceWriter::ViewAlterable(const View_Rec& a, const View_Rec& b, bool paranoia) const
{
    return !paranoia && NormalizeStatement(a.ColumnList) == NormalizeStatement(b.ColumnList);
}

// The source's views that are dropped: gone, changed beyond an alteration, and every view that reads
// one of those (the server refuses to drop a view another reads), which is created again as it is.
void TDifferenceWriter::FindDroppedViews(bool paranoia)
{
    // Rebuilt on each call.
    m_droppedViews.clear();
    QList<QSet<QString>> reads;
    for (int i = 0; i < S.Views.Count(); ++i) {
        reads << NamesIn(S.Views[i].SelectText);
        const View_Rec* b = T.Views.Find(S.Views.Name(i));
        // A view the target lacks, or one that changed and cannot be altered, is dropped.
        if (!b || (ViewsDiffer(S.Views[i], *b) && !ViewAlterable(S.Views[i], *b, paranoia)))
            m_droppedViews.insert(S.Views.Name(i));
    }
    // Repeats until a pass adds nothing, since a view added late may be read by one already
    // passed. With V3 reading V2 and V2 reading V1, dropping V1 adds V2 and then V3.
    for (bool grew = true; grew;) {
        grew = false;
        for (int i = 0; i < S.Views.Count(); ++i)
            if (!m_droppedViews.contains(S.Views.Name(i)) && reads[i].intersects(m_droppedViews)) {
                m_droppedViews.insert(S.Views.Name(i));
                grew = true;
            }
    }
}

void TDifferenceWriter::DropViews(bool paranoia)
{
    FindDroppedViews(paranoia);
    const QList<int> order = ViewsInDependencyOrder(S.Views);
    // Walks the source's dependency order backwards, so readers are dropped before the views they
    // read.
    for (int k = int(order.size()) - 1; k >= 0; --k) {
        CheckStop();
        const int i = order[k];
        if (m_droppedViews.contains(S.Views.Name(i))) {
            W(K(QStringLiteral("drop view ")) + Q(S.Views.Name(i)));
            End();
        }
    }
}

void TDifferenceWriter::CreateViews(bool paranoia)
{
    // Views are created in the target's dependency order, each after the views it reads.
    for (int i : ViewsInDependencyOrder(T.Views)) {
        CheckStop();
        const QString& name = T.Views.Name(i);
        const View_Rec& b = T.Views[i];
        const View_Rec* a = S.Views.Find(name);
        // The set holds source spellings, so the name is looked up in the source's list first.
        if (a && m_droppedViews.contains(S.Views.Name(S.Views.IndexOf(name)))) {
            // A dropped view takes its grants with it: they are given again at once, whatever kinds
            // are compared.
            CreateView(name, b);
            GrantsOn(name);
        } else if (!a)
            CreateView(name, b);
        else if (!ViewsDiffer(*a, b))
            DescChange(a->Description, b.Description, K(QStringLiteral("view ")) + Q(name));
        else
            CreateView(name, b, ViewAlterable(*a, b, paranoia) ? a : nullptr);
    }
}

void TDifferenceWriter::Generators()
{
    // New generators are created first; DropOrSetGenerators then drops the gone ones and sets
    // changed values.
    for (int i = 0; i < T.Generators.Count(); ++i) {
        CheckStop();
        const QString& name = T.Generators.Name(i);
        if (!S.Generators.Find(name))
            CreateGenerator(name, T.Generators[i]);
    }
    DropOrSetGenerators();
}

void TDifferenceWriter::Exceptions()
{
    // New exceptions are created, gone ones dropped and changed messages altered; messages compare
    // as exact text.
    for (int i = 0; i < T.Exceptions.Count(); ++i) {
        CheckStop();
        const QString& name = T.Exceptions.Name(i);
        if (S.Exceptions.Find(name))
            continue;
        CreateException(name, T.Exceptions[i]);
    }
    for (int i = 0; i < S.Exceptions.Count(); ++i) {
        CheckStop();
        const QString& name = S.Exceptions.Name(i);
        const Except_Rec& a = S.Exceptions[i];
        const Except_Rec* b = T.Exceptions.Find(name);
        if (!b) {
            W(K(QStringLiteral("drop exception ")) + Q(name));
            End();
        } else if (a.Message == b->Message) {
            DescChange(a.Description, b->Description, K(QStringLiteral("exception ")) + Q(name));
        } else {
            AlterException(name, a, *b);
        }
    }
}

void TDifferenceWriter::CreateException(const QString& name, const Except_Rec& e)
{
    // The message is appended as stored.
    W(K(QStringLiteral("create exception ")) + Q(name) + QLatin1Char(' ') + e.Message);
    End();
    CommentAfter(QStringLiteral("exception"), Q(name), QString(), e.Description);
}

void TDifferenceWriter::AlterException(const QString& name, const Except_Rec& a, const Except_Rec& b)
{
    // The whole message is replaced; the description is compared separately.
    W(K(QStringLiteral("alter exception ")) + Q(name) + QLatin1Char(' ') + b.Message);
    End();
    CommentAfter(QStringLiteral("exception"), Q(name), a.Description, b.Description);
}

void TDifferenceWriter::Indices()
{
    // New indices are created first. A changed index is dropped and created again; a kept one only
    // has its activity and description set.
    for (int i = 0; i < T.Indices.Count(); ++i) {
        CheckStop();
        if (!S.Indices.Find(T.Indices.Name(i)))
            CreateIndex(T.Indices.Name(i), T.Indices[i]);
    }
    for (int i = 0; i < S.Indices.Count(); ++i) {
        CheckStop();
        const QString& name = S.Indices.Name(i);
        const Index_Rec& a = S.Indices[i];
        const Index_Rec* b = T.Indices.Find(name);
        // IndicesDiffer ignores activity and description, which the else branch handles.
        if (!b || IndicesDiffer(a, *b)) {
            W(K(QStringLiteral("drop index ")) + Q(name));
            End();
            if (b)
                CreateIndex(name, *b);
        } else {
            if (a.Active != b->Active) {
                W(K(QStringLiteral("alter index ")) + Q(name)
                  + K(b->Active ? QStringLiteral(" active") : QStringLiteral(" inactive")));
                End();
            }
            CommentAfter(QStringLiteral("index"), Q(name), a.Description, b->Description);
        }
    }
}

void TDifferenceWriter::Functions(bool paranoia)
{
    // An external function that changed in any compared part is dropped and declared again; an
    // unchanged one only gets its description.
    for (int i = 0; i < T.UDFs.Count(); ++i) {
        CheckStop();
        if (!S.UDFs.Find(T.UDFs.Name(i)))
            DeclareFunction(T.UDFs.Name(i), T.UDFs[i], paranoia);
    }
    for (int i = 0; i < S.UDFs.Count(); ++i) {
        CheckStop();
        const QString& name = S.UDFs.Name(i);
        const Udf_Rec* b = T.UDFs.Find(name);
        if (b && FunctionsEqual(S.UDFs[i], *b)) {
            DescChange(S.UDFs[i].Description, b->Description, K(QStringLiteral("external function ")) + Q(name));
            continue;
        }
        W(K(QStringLiteral("drop external function ")) + Q(name));
        End();
        if (b)
            DeclareFunction(name, *b, paranoia);
    }
}

// Firebird 3 compiles a SELECT from a procedure only when the procedure can suspend: a stub with
// output parameters must stay selectable for the stubs and bodies of its callers. A function's stub
// returns NULL.
QString TDifferenceWriter::EmptyBody(const Proc_Rec& p, bool function) const
{
    if (function)
        return K(QStringLiteral(" as begin return null; end"));
    return K(p.OutputParams.isEmpty() ? QStringLiteral(" as begin exit; end") : QStringLiteral(" as begin suspend; end"));
}

static bool SameParameters(const Proc_Rec& a, const Proc_Rec& b)
{
    // Both parameter lists compare through NormalizeStatement.
    return NormalizeStatement(a.InputParams) == NormalizeStatement(b.InputParams)
           && NormalizeStatement(a.OutputParams) == NormalizeStatement(b.OutputParams);
}

// New and changed procedures each after the ones its body calls; where they call each other in a
// cycle, the one called back gets a stub first. Dropped ones go last, callers first.
void TDifferenceWriter::Procedures()
{
    // Writes the full procedure with its real body (RETURNS on its own line), then its description
    // change.
    auto write = [&](const QString& verb, const QString& name, const Proc_Rec& p) {
        W(ProcedureHead(verb, name, p, false) + kCrLf + K(QStringLiteral("as")) + kCrLf + CloseLineComment(p.Body));
        End();
        const Proc_Rec* old = S.Procedures.Find(name);
        CommentAfter(QStringLiteral("procedure"), Q(name), old ? old->Description : QString(), p.Description);
    };
    QStringList names, bodies;
    for (int i = 0; i < T.Procedures.Count(); ++i) {
        names << T.Procedures.Name(i);
        bodies << T.Procedures[i].Body;
    }
    QList<bool> cycled;
    // cycled marks the procedures another one reaches back to; only those need stubs before the
    // bodies.
    const QList<int> order = DependencyOrder(names, bodies, &cycled);
    QSet<int> stubbed;
    // Procedures stubbed earlier for the views already exist, so they are altered rather than
    // created.
    for (int i = 0; i < names.size(); ++i)
        if (m_stubbedProcedures.contains(names[i]))
            stubbed.insert(i);
    for (int i : order) {
        CheckStop();
        const Proc_Rec& b = T.Procedures[i];
        const Proc_Rec* a = S.Procedures.Find(names[i]);
        // A stub is written for a cycled procedure not yet stubbed that is new or whose parameters
        // change. One kept with the same parameters already exists in a callable form.
        if (!cycled[i] || stubbed.contains(i) || (a && SameParameters(*a, b)))
            continue;
        // A stub has the target's parameters and an empty body, on one line, ended by the
        // terminator.
        W(ProcedureHead(a ? QStringLiteral("alter procedure ") : QStringLiteral("create procedure "), names[i], b, true)
          + EmptyBody(b, false) + m_term + kCrLf);
        stubbed.insert(i);
    }
    for (int i : order) {
        CheckStop();
        const Proc_Rec& b = T.Procedures[i];
        const Proc_Rec* a = S.Procedures.Find(names[i]);
        // CREATE for a new procedure never stubbed, ALTER for a stubbed or changed one; otherwise
        // only the description is compared.
        if (!a && !stubbed.contains(i))
            write(QStringLiteral("create procedure "), names[i], b);
        else if (!a || stubbed.contains(i) || !ProceduresEqual(*a, b))
            write(QStringLiteral("alter procedure "), names[i], b);
        else
            DescChange(a->Description, b.Description, K(QStringLiteral("procedure ")) + Q(names[i]));
    }
    names.clear();
    bodies.clear();
    for (int i = 0; i < S.Procedures.Count(); ++i) {
        names << S.Procedures.Name(i);
        bodies << S.Procedures[i].Body;
    }
    // Drops walk the source's dependency order backwards, so a caller is dropped before the
    // procedure it calls.
    const QList<int> sourceOrder = DependencyOrder(names, bodies);
    for (int k = int(sourceOrder.size()) - 1; k >= 0; --k) {
        CheckStop();
        if (!T.Procedures.Find(names[sourceOrder[k]])) {
            W(K(QStringLiteral("drop procedure ")) + Q(names[sourceOrder[k]]));
            End();
        }
    }
}

void TDifferenceWriter::ProcedureStubsForViews()
{
    // Every name any target view reads, with bare words upper-cased; each new procedure in this
    // set gets a stub before the views.
    QSet<QString> read;
    for (int i = 0; i < T.Views.Count(); ++i)
        read.unite(NamesIn(T.Views[i].SelectText));
    bool termSet = false;
    for (int i = 0; i < T.Procedures.Count(); ++i) {
        CheckStop();
        const QString& name = T.Procedures.Name(i);
        if (S.Procedures.Find(name) || !read.contains(name))
            continue;
        // Under ";" the stubs need "^": the first stub writes SET TERM and the end restores it,
        // while m_term itself stays unchanged.
        if (!termSet && m_term == QLatin1String(";")) {
            W(K(QStringLiteral("set term ")) + QStringLiteral("^ ;") + kCrLf);
            termSet = true;
        }
        W(ProcedureHead(QStringLiteral("create procedure "), name, T.Procedures[i], true)
          + EmptyBody(T.Procedures[i], false) + (termSet ? QStringLiteral("^") : m_term) + kCrLf);
        // Recorded so that Procedures alters the stub instead of creating it again.
        m_stubbedProcedures.insert(name);
    }
    if (termSet)
        W(K(QStringLiteral("set term ")) + QStringLiteral("; ^") + kCrLf + kCrLf);
}

QString TDifferenceWriter::FunctionHead(const QString& verb, const QString& name, const Proc_Rec& f) const
{
    return K(verb) + Q(name) + (f.InputParams.isEmpty() ? QString() : QLatin1Char(' ') + f.InputParams)
           + K(QStringLiteral(" returns ")) + f.OutputParams;
}

void TDifferenceWriter::FunctionStubs(bool paranoia)
{
    // The terminator is switched for the first stub only, so that no empty SET TERM pair is left.
    const QString term = m_term;
    const auto switchTerm = [&] {
        if (m_term == QLatin1String(";")) {
            W(K(QStringLiteral("set term ")) + QStringLiteral("^ ;") + kCrLf);
            m_term = QStringLiteral("^");
        }
    };
    // Restores the earlier terminator on every exit, a TStopRequest included, so a stop leaves the
    // output back under that terminator.
    const auto restore = qScopeGuard([&] {
        if (m_term != term) {
            W(K(QStringLiteral("set term ")) + term + QLatin1Char(' ') + m_term + kCrLf + kCrLf);
            m_term = term;
        }
    });
    for (int i = 0; i < T.Functions.Count(); ++i) {
        CheckStop();
        const QString& name = T.Functions.Name(i);
        const Proc_Rec& b = T.Functions[i];
        const Proc_Rec* a = S.Functions.Find(name);
        // Unchanged functions need no stub.
        if (a && ProceduresEqual(*a, b))
            continue;
        // Paranoia mode stubs every changed function, whether its parameters are kept or not.
        if (a && !paranoia && SameParameters(*a, b))
            continue;  // altered in place with its body
        switchTerm();
        // A new function is created and a changed one altered with its new parameters; the stub's
        // body only returns NULL.
        W(FunctionHead(a ? QStringLiteral("alter function ") : QStringLiteral("create function "), name, b)
          + EmptyBody(b, true) + m_term + kCrLf);
    }
}

void TDifferenceWriter::FunctionBodies()
{
    // ALTER is used for new functions too: FunctionStubs, run earlier under the same bit in both
    // modes, has already created them.
    for (int i = 0; i < T.Functions.Count(); ++i) {
        CheckStop();
        const QString& name = T.Functions.Name(i);
        const Proc_Rec& b = T.Functions[i];
        const Proc_Rec* a = S.Functions.Find(name);
        if (a && ProceduresEqual(*a, b)) {
            DescChange(a->Description, b.Description, K(QStringLiteral("function ")) + Q(name));
            continue;
        }
        W(FunctionHead(QStringLiteral("alter function "), name, b) + kCrLf + K(QStringLiteral("as")) + kCrLf
          + CloseLineComment(b.Body));
        End();
        CommentAfter(QStringLiteral("function"), Q(name), a ? a->Description : QString(), b.Description);
    }
}

template <typename Rec>
void TDifferenceWriter::DropGone(const TNamedList<Rec>& source, const TNamedList<Rec>& target, const QString& verb)
{
    // Source objects the target lacks are dropped, in source order.
    for (int i = 0; i < source.Count(); ++i) {
        CheckStop();
        if (!target.Find(source.Name(i))) {
            W(K(verb) + Q(source.Name(i)));
            End();
        }
    }
}

void TDifferenceWriter::DropFunctions()
{
    DropGone(S.Functions, T.Functions, QStringLiteral("drop function "));
}

// New collations, and changed ones dropped and created again, before the domains and columns that
// name them; the ones gone are dropped at the end.
void TDifferenceWriter::Collations()
{
    for (int i = 0; i < T.Collations.Count(); ++i) {
        CheckStop();
        const QString& name = T.Collations.Name(i);
        const QString* a = S.Collations.Find(name);
        // Collations compare by the normal form of the whole statement; a changed one is dropped
        // and written again from the target's text.
        if (a && NormalizeStatement(*a) == NormalizeStatement(T.Collations[i]))
            continue;
        if (a) {
            W(K(QStringLiteral("drop collation ")) + Q(name));
            End();
        }
        // The target's stored statement is written as it is.
        W(T.Collations[i]);
        End();
    }
    const auto setDefault = [&](const QString& charset, const QString& collation) {
        W(K(QStringLiteral("alter character set ")) + Q(charset) + K(QStringLiteral(" set default collation ")) + Q(collation));
        End();
    };
    // Defaults that are new in the target, or set to another collation, are written.
    for (int i = 0; i < T.DefaultCollations.Count(); ++i) {
        const QString* a = S.DefaultCollations.Find(T.DefaultCollations.Name(i));
        if (!a || *a != T.DefaultCollations[i])
            setDefault(T.DefaultCollations.Name(i), T.DefaultCollations[i]);
    }
    // A character set's own collation, of its name, is its default again.
    for (int i = 0; i < S.DefaultCollations.Count(); ++i)
        if (!T.DefaultCollations.Find(S.DefaultCollations.Name(i)))
            setDefault(S.DefaultCollations.Name(i), S.DefaultCollations.Name(i));
}

void TDifferenceWriter::DropCollations()
{
    DropGone(S.Collations, T.Collations, QStringLiteral("drop collation "));
}

void TDifferenceWriter::Triggers()
{
    // New triggers come first. Then each source trigger is dropped when gone, only described when
    // equal, dropped and created when moved to another table, and altered otherwise.
    for (int i = 0; i < T.Triggers.Count(); ++i) {
        CheckStop();
        if (!S.Triggers.Find(T.Triggers.Name(i)))
            CreateTrigger(T.Triggers.Name(i), T.Triggers[i]);
    }
    for (int i = 0; i < S.Triggers.Count(); ++i) {
        CheckStop();
        const QString& name = S.Triggers.Name(i);
        const Trigger_Rec& a = S.Triggers[i];
        const Trigger_Rec* b = T.Triggers.Find(name);
        if (!b) {
            W(K(QStringLiteral("drop trigger ")) + Q(name));
            End();
        } else if (TriggersEqual(a, *b)) {
            DescChange(a.Description, b->Description, K(QStringLiteral("trigger ")) + Q(name));
        } else if (a.TableName.compare(b->TableName, Qt::CaseInsensitive) != 0) {
            W(K(QStringLiteral("drop trigger ")) + Q(name));
            End();
            CreateTrigger(name, *b);
        } else {
            AlterTrigger(name, a, *b);
        }
    }
}

void TDifferenceWriter::Roles()
{
    // Role names compare without regard to letter case.
    for (const QString& role : T.Roles) {
        CheckStop();
        if (!S.Roles.contains(role, Qt::CaseInsensitive))
            W(K(QStringLiteral("create role ")) + Q(role) + m_term + kCrLf);
    }
    for (const QString& role : S.Roles) {
        CheckStop();
        if (!T.Roles.contains(role, Qt::CaseInsensitive))
            W(K(QStringLiteral("drop role ")) + Q(role) + m_term + kCrLf);
    }
}

QString TDifferenceWriter::GrantText(const QString& grantee, const GrantUser& user, const QString& object,
                                     const Grant_Rec& g) const
{
    // With a grantee type, its lower-cased word goes first in the user's keyword case: type
    // PROCEDURE and grantee P give procedure P.
    QString to = user.GranteeType.isEmpty() ? Q(grantee) : K(user.GranteeType.toLower()) + QLatin1Char(' ') + Q(grantee);
    // A role grant names the role and may carry WITH ADMIN OPTION; the privilege list does not
    // apply to it.
    if (g.ObjectKind == gkRole) {
        return K(QStringLiteral("grant ")) + Q(object) + K(QStringLiteral(" to ")) + to
               + (g.Privileges & gpWithAdminOption ? K(QStringLiteral(" with admin option")) : QString());
    }
    // Quotes each name of a comma list and wraps the list in parentheses after a blank, with each
    // name passed through Q.
    auto columns = [&](const QString& list) {
        if (list.isEmpty())
            return QString();
        QStringList quoted;
        for (const QString& c : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            quoted << Q(c);
        return QStringLiteral(" (") + quoted.join(QStringLiteral(", ")) + QLatin1Char(')');
    };
    // Privileges appear in a fixed order, so equal grants give equal texts; Grants compares these
    // texts.
    QStringList privileges;
    if (g.Privileges & gpSelect)
        privileges << K(QStringLiteral("select"));
    if (g.Privileges & gpDelete)
        privileges << K(QStringLiteral("delete"));
    if (g.Privileges & gpInsert)
        privileges << K(QStringLiteral("insert"));
    if (g.Privileges & gpUpdate)
        privileges << K(QStringLiteral("update")) + columns(g.UpdateColumns);
    if (g.Privileges & gpReference)
        privileges << K(QStringLiteral("references")) + columns(g.ReferenceColumns);
    if (g.Privileges & gpExecute)
        privileges << K(QStringLiteral("execute"));
    // A grant with no privilege left gives an empty text, which every caller skips.
    if (privileges.isEmpty())
        return QString();
    // ON PROCEDURE is used only for procedures; tables and views get a plain ON.
    const QString on = g.ObjectKind == gkProcedure ? K(QStringLiteral(" on procedure ")) : K(QStringLiteral(" on "));
    return K(QStringLiteral("grant ")) + privileges.join(QStringLiteral(", ")) + on + Q(object) + K(QStringLiteral(" to "))
           + to + (g.Privileges & gpWithGrantOption ? K(QStringLiteral(" with grant option")) : QString());
}

// Revokes everything of the object's kind from the grantee; Grants then gives the target's
// privileges anew.
QString TDifferenceWriter::RevokeText(const QString& grantee, const GrantUser& user, const QString& object,
                                      const Grant_Rec& g) const
{
    const QString from = user.GranteeType.isEmpty() ? Q(grantee)
                                                    : K(user.GranteeType.toLower()) + QLatin1Char(' ') + Q(grantee);
    if (g.ObjectKind == gkRole)
        return K(QStringLiteral("revoke ")) + Q(object) + K(QStringLiteral(" from ")) + from;
    if (g.ObjectKind == gkProcedure)
        return K(QStringLiteral("revoke execute on procedure ")) + Q(object) + K(QStringLiteral(" from ")) + from;
    return K(QStringLiteral("revoke all on ")) + Q(object) + K(QStringLiteral(" from ")) + from;
}

bool TDifferenceWriter::ViewGrantedAgain(const QString& object) const
{
    const int i = S.Views.IndexOf(object);
    // True only when views are compared, since only then has CreateViews already granted on the
    // re-created view.
    return i >= 0 && m_droppedViews.contains(S.Views.Name(i)) && T.Views.Find(object) && On(8);
}

void TDifferenceWriter::GrantsOn(const QString& object)
{
    for (int u = 0; u < T.Grants.Count(); ++u) {
        const Grant_Rec* g = T.Grants[u].Objects.Find(object);
        // Role entries are skipped, since they belong to no view.
        const QString text = g && g->ObjectKind != gkRole ? GrantText(T.Grants.Name(u), T.Grants[u], object, *g) : QString();
        if (text.isEmpty())
            continue;
        W(text);
        End();
    }
}

// Grants are compared per grantee and object. A privilege on an object that the script drops goes
// with the object; any other change revokes what the grantee had and grants what it is to have.
void TDifferenceWriter::Grants()
{
    // Whether the object a privilege is on remains in the target, checked by the object's kind.
    auto objectRemains = [&](const QString& object, const Grant_Rec& g) {
        switch (g.ObjectKind) {
        case gkRole: return T.Roles.contains(object, Qt::CaseInsensitive);
        case gkProcedure: return T.Procedures.Find(object) != nullptr;
        default: return T.Tables.Find(object) != nullptr || T.Views.Find(object) != nullptr;
        }
    };
    for (int u = 0; u < S.Grants.Count(); ++u) {
        const QString& grantee = S.Grants.Name(u);
        const GrantUser& user = S.Grants[u];
        const GrantUser* now = T.Grants.Find(grantee);
        for (int i = 0; i < user.Objects.Count(); ++i) {
            CheckStop();
            const QString& object = user.Objects.Name(i);
            const Grant_Rec& g = user.Objects[i];
            const Grant_Rec* b = now ? now->Objects.Find(object) : nullptr;
            // Grants compare by their generated texts. A grant on a dropped view needs no revoke.
            if (m_droppedViews.contains(object)
                || (b && GrantText(grantee, *now, object, *b) == GrantText(grantee, user, object, g)))
                continue;  // a dropped view takes its grants with it
            // A privilege on an object the target lacks is not revoked; the object's drop removes
            // it.
            if (objectRemains(object, g)) {
                W(RevokeText(grantee, user, object, g));
                End();
            }
        }
    }
    for (int u = 0; u < T.Grants.Count(); ++u) {
        const QString& grantee = T.Grants.Name(u);
        const GrantUser& user = T.Grants[u];
        const GrantUser* old = S.Grants.Find(grantee);
        for (int i = 0; i < user.Objects.Count(); ++i) {
            CheckStop();
            const QString& object = user.Objects.Name(i);
            const QString text = GrantText(grantee, user, object, user.Objects[i]);
            const Grant_Rec* a = old ? old->Objects.Find(object) : nullptr;
            // A grant is written when it is new or its text changed, unless the view it is on was
            // already granted again when it was created.
            if (text.isEmpty() || ViewGrantedAgain(object) || (a && GrantText(grantee, *old, object, *a) == text))
                continue;
            W(text);
            End();
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Paranoia mode

void TDifferenceWriter::ColumnTypesForDomains(QString& moveOff, QString& moveBack) const
{
    // A domain counts as re-created under the same conditions that make ChangedDomains drop and
    // create it; a gone or new domain returns null.
    auto recreated = [&](const QString& domain) -> const Domain_Rec* {
        const Domain_Rec* a = S.Domains.Find(domain);
        const Domain_Rec* b = T.Domains.Find(domain);
        if (!a || !b)
            return nullptr;
        if (a->NotNull != b->NotNull || a->Collation.compare(b->Collation, Qt::CaseInsensitive) != 0)
            return b;
        if (a->TypeText != b->TypeText && (T.Dialect < 3 || !AlterableType(a->TypeText, b->TypeText)))
            return b;
        return nullptr;
    };
    for (int t = 0; t < T.Tables.Count(); ++t) {
        const Table_Rec& table = T.Tables[t];
        QStringList off, back;
        for (int c = 0; c < table.Columns.Count(); ++c) {
            // A column whose type text names a domain, with the quotes stripped.
            QString domain = table.Columns[c].TypeText.trimmed();
            if (domain.size() >= 2 && domain.startsWith(QLatin1Char('"')) && domain.endsWith(QLatin1Char('"')))
                domain = domain.mid(1, domain.size() - 2);
            const Domain_Rec* d = recreated(domain);
            if (!d)
                continue;
            // moveOff gives the column the domain's new type directly, and moveBack sets it to the
            // re-created domain. Example: column C on domain D gives alter C type with D's new
            // type, then alter C type D.
            const QString head = QStringLiteral("alter ") + Q(table.Columns.Name(c)) + QStringLiteral(" type ");
            off << head + d->TypeWritten;
            back << head + Q(T.Domains.Name(T.Domains.IndexOf(domain)));
        }
        if (off.isEmpty())
            continue;
        const QString head = QStringLiteral("alter table ") + Q(T.Tables.Name(t)) + kCrLf;
        // One ALTER TABLE per table, with its columns joined by commas.
        moveOff += head + off.join(QStringLiteral(",") + kCrLf) + m_term + kCrLf;
        moveBack += head + back.join(QStringLiteral(",") + kCrLf) + m_term + kCrLf;
    }
}

// Which triggers and procedures get empty bodies while the script runs: the user must know them
// when the script stops half way.
QStringList TDifferenceWriter::ParanoiaNeutralisedObjects() const
{
    // Lists triggers kept on their table with another body, and procedures and functions that
    // change; ParanoiaMode prints this list in its warning.
    QStringList neutralised;
    if (On(32))
        for (int i = 0; i < S.Triggers.Count(); ++i) {
            const Trigger_Rec* b = T.Triggers.Find(S.Triggers.Name(i));
            if (b && b->TableName.compare(S.Triggers[i].TableName, Qt::CaseInsensitive) == 0
                && BodyForm(b->Body) != BodyForm(S.Triggers[i].Body))
                neutralised << QStringLiteral("trigger ") + S.Triggers.Name(i);
        }
    if (On(16))
        for (int i = 0; i < S.Procedures.Count(); ++i) {
            const Proc_Rec* b = T.Procedures.Find(S.Procedures.Name(i));
            if (b && !ProceduresEqual(S.Procedures[i], *b))
                neutralised << QStringLiteral("procedure ") + S.Procedures.Name(i);
        }
    if (On(16))
        for (int i = 0; i < S.Functions.Count(); ++i) {
            const Proc_Rec* b = T.Functions.Find(S.Functions.Name(i));
            if (b && !ProceduresEqual(S.Functions[i], *b))
                neutralised << QStringLiteral("function ") + S.Functions.Name(i);
        }
    return neutralised;
}

// Exceptions added, and changed ones altered.
void TDifferenceWriter::ParanoiaAddExceptions()
{
    // Exceptions are added and altered at the start, ahead of every routine; gone ones are dropped
    // only at step 19.
    for (int i = 0; i < T.Exceptions.Count(); ++i) {
        CheckStop();
        if (S.Exceptions.Find(T.Exceptions.Name(i)))
            continue;
        CreateException(T.Exceptions.Name(i), T.Exceptions[i]);
    }
    for (int i = 0; i < S.Exceptions.Count(); ++i) {
        CheckStop();
        const QString& name = S.Exceptions.Name(i);
        const Except_Rec* b = T.Exceptions.Find(name);
        if (!b)
            continue;
        // A message that is unchanged leaves only the description to compare.
        if (b->Message == S.Exceptions[i].Message) {
            DescChange(S.Exceptions[i].Description, b->Description, K(QStringLiteral("exception ")) + Q(name));
        } else {
            AlterException(name, S.Exceptions[i], *b);
        }
    }
}

// Generators added.
void TDifferenceWriter::ParanoiaAddGenerators()
{
    for (int i = 0; i < T.Generators.Count(); ++i) {
        CheckStop();
        if (!S.Generators.Find(T.Generators.Name(i)))
            CreateGenerator(T.Generators.Name(i), T.Generators[i]);
    }
}

// Domains added.
void TDifferenceWriter::ParanoiaAddDomains()
{
    for (int i = 0; i < T.Domains.Count(); ++i) {
        CheckStop();
        if (!S.Domains.Find(T.Domains.Name(i)))
            CreateDomain(T.Domains.Name(i), T.Domains[i]);
    }
}

// Triggers removed, or moved to another table.
void TDifferenceWriter::ParanoiaDropMovedTriggers()
{
    // Gone triggers, and triggers moved to another table, are dropped before any table changes;
    // step 17 creates the moved ones again.
    for (int i = 0; i < S.Triggers.Count(); ++i) {
        CheckStop();
        const Trigger_Rec* b = T.Triggers.Find(S.Triggers.Name(i));
        if (!b || b->TableName.compare(S.Triggers[i].TableName, Qt::CaseInsensitive) != 0) {
            W(K(QStringLiteral("drop trigger ")) + Q(S.Triggers.Name(i)));
            End();
        }
    }
}

// Triggers whose body changes get one that only posts an event until the end of the script.
void TDifferenceWriter::ParanoiaNeutraliseChangedTriggers()
{
    for (int i = 0; i < S.Triggers.Count(); ++i) {
        CheckStop();
        const Trigger_Rec* b = T.Triggers.Find(S.Triggers.Name(i));
        // A trigger on the same table with another body gets one that only posts an event, until
        // step 17 gives it the real body.
        if (b && b->TableName.compare(S.Triggers[i].TableName, Qt::CaseInsensitive) == 0
            && BodyForm(b->Body) != BodyForm(S.Triggers[i].Body)) {
            W(K(QStringLiteral("alter trigger ")) + Q(S.Triggers.Name(i))
              + K(QStringLiteral(" as begin post_event ")) + QStringLiteral("'MUST BE CHANGED'; ")
              + K(QStringLiteral("end")));
            End();
        }
    }
}

// Changed procedures get empty bodies, new ones are created as stubs, removed ones dropped.
void TDifferenceWriter::ParanoiaNeutraliseChangedRoutines()
{
    QString stubs;
    // Stubs suspend or exit according to their output parameters, as EmptyBody chooses.
    auto empty = [&](const Proc_Rec& p) { return EmptyBody(p, false); };
    for (int i = 0; i < S.Procedures.Count(); ++i) {
        CheckStop();
        const QString& name = S.Procedures.Name(i);
        const Proc_Rec& a = S.Procedures[i];
        const Proc_Rec* b = T.Procedures.Find(name);
        if (!b || ProceduresEqual(a, *b))
            continue;
        // Every changed procedure is first emptied, keeping its old parameters.
        W(ProcedureHead(QStringLiteral("alter procedure "), name, a, true) + empty(a) + m_term + kCrLf);
        // Where the parameters change, a second stub with the new ones is held back and written
        // after every changed procedure has been emptied.
        if (NormalizeStatement(a.InputParams) != NormalizeStatement(b->InputParams)
            || NormalizeStatement(a.OutputParams) != NormalizeStatement(b->OutputParams))
            stubs += ProcedureHead(QStringLiteral("alter procedure "), name, *b, true) + empty(*b) + m_term + kCrLf;
    }
    W(stubs);
    for (int i = 0; i < T.Procedures.Count(); ++i) {
        CheckStop();
        if (!S.Procedures.Find(T.Procedures.Name(i)))
            W(ProcedureHead(QStringLiteral("create procedure "), T.Procedures.Name(i), T.Procedures[i], true)
              + empty(T.Procedures[i]) + m_term + kCrLf);
    }
    // Gone procedures are dropped, then gone functions.
    for (int i = 0; i < S.Procedures.Count(); ++i) {
        CheckStop();
        if (!T.Procedures.Find(S.Procedures.Name(i))) {
            W(K(QStringLiteral("drop procedure ")) + Q(S.Procedures.Name(i)));
            End();
        }
    }
    DropFunctions();
}

// Indices removed or changed are dropped.
void TDifferenceWriter::ParanoiaDropChangedIndices()
{
    for (int i = 0; i < S.Indices.Count(); ++i) {
        CheckStop();
        const Index_Rec* b = T.Indices.Find(S.Indices.Name(i));
        // Changed indices are dropped before the tables change; step 11 creates them again.
        if (!b || IndicesDiffer(S.Indices[i], *b)) {
            W(K(QStringLiteral("drop index ")) + Q(S.Indices.Name(i)));
            End();
        }
    }
}

// Indices created, and the activity and descriptions of kept ones.
void TDifferenceWriter::ParanoiaCreateChangedIndices()
{
    for (int i = 0; i < T.Indices.Count(); ++i) {
        CheckStop();
        const QString& name = T.Indices.Name(i);
        const Index_Rec& b = T.Indices[i];
        const Index_Rec* a = S.Indices.Find(name);
        // New and changed indices are created; kept ones only get their activity and description.
        if (!a || IndicesDiffer(*a, b)) {
            CreateIndex(name, b);
            continue;
        }
        if (a->Active != b.Active) {
            W(K(QStringLiteral("alter index ")) + Q(name)
              + K(b.Active ? QStringLiteral(" active") : QStringLiteral(" inactive")));
            End();
        }
        CommentAfter(QStringLiteral("index"), Q(name), a->Description, b.Description);
    }
}

// Procedures and functions get their real bodies.
void TDifferenceWriter::ParanoiaRealProcedureBodies()
{
    // Each new or changed procedure is altered with its real body; new ones exist as stubs from
    // step 7.
    auto real = [&](const QString& name, const Proc_Rec& p) {
        W(ProcedureHead(QStringLiteral("alter procedure "), name, p, false) + kCrLf + K(QStringLiteral("as"))
          + kCrLf + CloseLineComment(p.Body));
        End();
        const Proc_Rec* old = S.Procedures.Find(name);
        CommentAfter(QStringLiteral("procedure"), Q(name), old ? old->Description : QString(), p.Description);
    };
    for (int i = 0; i < T.Procedures.Count(); ++i) {
        CheckStop();
        if (!S.Procedures.Find(T.Procedures.Name(i)))
            real(T.Procedures.Name(i), T.Procedures[i]);
    }
    // Unchanged procedures only get their descriptions.
    for (int i = 0; i < S.Procedures.Count(); ++i) {
        const QString& name = S.Procedures.Name(i);
        const Proc_Rec* b = T.Procedures.Find(name);
        if (!b)
            continue;
        if (ProceduresEqual(S.Procedures[i], *b))
            DescChange(S.Procedures[i].Description, b->Description, K(QStringLiteral("procedure ")) + Q(name));
        else
            real(name, *b);
    }
    // Functions get their real bodies as well.
    FunctionBodies();
}

// Triggers created or altered.
void TDifferenceWriter::ParanoiaCreateOrAlterTriggers()
{
    for (int i = 0; i < T.Triggers.Count(); ++i) {
        CheckStop();
        if (!S.Triggers.Find(T.Triggers.Name(i)))
            CreateTrigger(T.Triggers.Name(i), T.Triggers[i]);
    }
    // Moved triggers were dropped at step 4, so they are created here without another drop.
    for (int i = 0; i < S.Triggers.Count(); ++i) {
        CheckStop();
        const QString& name = S.Triggers.Name(i);
        const Trigger_Rec& a = S.Triggers[i];
        const Trigger_Rec* b = T.Triggers.Find(name);
        if (!b)
            continue;
        if (TriggersEqual(a, *b))
            DescChange(a.Description, b->Description, K(QStringLiteral("trigger ")) + Q(name));
        else if (a.TableName.compare(b->TableName, Qt::CaseInsensitive) != 0)
            CreateTrigger(name, *b);
        else
            AlterTrigger(name, a, *b);
    }
}

// Generators removed, or set to the target's value.
void TDifferenceWriter::DropOrSetGenerators()
{
    // Values compare as text; a gone generator is dropped.
    for (int i = 0; i < S.Generators.Count(); ++i) {
        CheckStop();
        const QString& name = S.Generators.Name(i);
        const QString* b = T.Generators.Find(name);
        if (!b) {
            // Firebird 3 refuses changes to the system tables; the statement does the same work.
            W(K(QStringLiteral("drop generator ")) + Q(name));
            End();
        } else if (*b != S.Generators[i]) {
            SetGenerator(name, *b);
        }
    }
}

// Exceptions removed.
void TDifferenceWriter::ParanoiaDropRemovedExceptions()
{
    for (int i = 0; i < S.Exceptions.Count(); ++i) {
        CheckStop();
        if (!T.Exceptions.Find(S.Exceptions.Name(i))) {
            W(K(QStringLiteral("drop exception ")) + Q(S.Exceptions.Name(i)));
            End();
        }
    }
}

// Roles created and dropped, then the grants.
void TDifferenceWriter::ParanoiaRolesAndGrants()
{
    for (const QString& role : T.Roles) {
        CheckStop();
        if (!S.Roles.contains(role, Qt::CaseInsensitive))
            W(K(QStringLiteral("create role ")) + Q(role) + m_term + kCrLf);
    }
    for (const QString& role : S.Roles) {
        CheckStop();
        if (!T.Roles.contains(role, Qt::CaseInsensitive))
            W(K(QStringLiteral("drop role ")) + Q(role) + m_term + kCrLf);
    }
    Grants();
    // The grants end with a commit.
    W(K(QStringLiteral("commit work")) + m_term + kCrLf + kCrLf);
}

void TDifferenceWriter::ParanoiaMode()
{
    // Computed before anything is written, so that the warning can head the script.
    const QStringList neutralised = ParanoiaNeutralisedObjects();

    W(QStringLiteral("SET AUTODDL ON;") + kCrLf + kCrLf);
    // The warning is a note, so running the script executes nothing of it.
    if (!neutralised.isEmpty()) {
        W(LineComment(QStringLiteral("Run this script so that it stops at its first error, never with errors "
                                     "ignored.\nWhile it runs, these objects have empty bodies, and they keep them "
                                     "when it stops half way:\n  ")
                      + neutralised.join(QStringLiteral("\n  ")))
          + kCrLf);
    }
    Header();

    // 1. Exceptions: added and changed
    if (On(512))
        ParanoiaAddExceptions();
    // 2. Generators: added
    if (On(64))
        ParanoiaAddGenerators();
    // 3. Collations and domains: added
    if (On(1))
        Collations();
    if (On(1))
        ParanoiaAddDomains();
    // 4. Triggers removed or moved to another table
    if (On(32))
        ParanoiaDropMovedTriggers();
    // 5.
    W(K(QStringLiteral("commit work")) + m_term + kCrLf);
    // From here on, statements end with "^".
    W(K(QStringLiteral("set term ")) + QStringLiteral("^") + m_term + kCrLf);
    m_term = QStringLiteral("^");
    // 6. Triggers whose body changes are neutralised
    if (On(32))
        ParanoiaNeutraliseChangedTriggers();
    // 7. Functions and procedures neutralised, added ones created as stubs, removed ones dropped
    if (On(16))
        ParanoiaNeutraliseChangedRoutines();
    // 8. External functions
    if (On(128))
        Functions(true);
    // 9. Indices removed or changed are dropped
    if (On(4))
        ParanoiaDropChangedIndices();
    // 10. Tables
    if (On(2)) {
        // Unlike normal mode, drops of gone tables are written right after the table changes,
        // before the deferred constraints of step 12.
        TableChanges();
        W(m_deferredDrops);
    }
    // Stubs of the functions, which indices, views and procedures may call
    if (On(16))
        FunctionStubs(true);
    // 11. Indices created
    if (On(4))
        ParanoiaCreateChangedIndices();
    // 12.
    if (On(2)) {
        W(K(QStringLiteral("commit work")) + m_term + kCrLf + kCrLf);
        // Checks and foreign keys come after a commit, once the tables and indices exist.
        W(DeferredConstraints() + kCrLf);
    }
    // 13. Views removed or changed are dropped
    if (On(8))
        DropViews(true);
    // 14. Domains
    if (On(1)) {
        // Columns on re-created domains are moved to plain types before ChangedDomains drops the
        // domains, and moved back after it creates them.
        QString moveOff, moveBack;
        ColumnTypesForDomains(moveOff, moveBack);
        W(moveOff);
        ChangedDomains();
        W(moveBack);
    }
    // 15. Views created
    if (On(8))
        CreateViews(true);
    // 16. Procedures get their real bodies
    if (On(16))
        ParanoiaRealProcedureBodies();
    // 17. Triggers
    if (On(32))
        ParanoiaCreateOrAlterTriggers();
    // 18. Generators removed or set
    if (On(64))
        DropOrSetGenerators();
    // 19. Exceptions removed
    if (On(512))
        ParanoiaDropRemovedExceptions();
    // 20. Roles and grants
    if (On(256))
        ParanoiaRolesAndGrants();
    // Gone collations are dropped at the end, as in normal mode.
    if (On(1))
        DropCollations();
    // The terminator goes back to ";" before the descriptions and notes.
    TermBack();
    OtherDescriptions();
    UnknownStatements();
}

} // namespace

QString QuoteScriptName(const QString& name, int dialect)
{
    // The name is trimmed in every dialect; below dialect 3 it is never quoted.
    const QString trimmed = name.trimmed();
    if (dialect != 3)
        return trimmed;
    // A plain name is left bare only when the server's upper-casing keeps it ("Mixed" bare is MIXED)
    // and it is no keyword of the server ("ORDER" bare is a syntax error).
    if (Options().General.NoQuotes && IsValidIdentifier(trimmed) && trimmed == trimmed.toUpper()
        && !IsQuotingKeyword(trimmed))
        return trimmed;
    // Inner quotes are doubled: a"b gives "a""b", and Mixed gives "Mixed".
    QString doubled = trimmed;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString DescriptionChange(const QString& oldDescription, const QString& newDescription, const QString& kindAndName)
{
    const QString oldText = StripDescriptionMarks(oldDescription);
    const QString newText = StripDescriptionMarks(newDescription);
    if (oldText == newText)
        return QString();
    if (!newText.isEmpty())
        return newDescription + kCrLf + QStringLiteral("/*$set description ") + kindAndName + QStringLiteral("*/")
               + kCrLf;
    return QStringLiteral("/*$clear description ") + kindAndName + QStringLiteral("*/") + kCrLf;
}

QString ResolveDomainType(const QString& typeText, const TNamedList<Domain_Rec>& domains)
{
    // Example: "D_ID" with a domain D_ID of INTEGER gives that domain's TypeText; a text naming no
    // domain is returned untouched, quotes and blanks included.
    QString name = typeText.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    const Domain_Rec* d = domains.Find(name);
    return d ? d->TypeText : typeText;
}

// Each call builds its own writer, which holds state for one run only.
void MakeDifferenceScript(QIODevice& source, QIODevice& target, QIODevice& output, bool normalized,
                          QStringList* dataLoss)
{
    TDifferenceWriter(output, normalized, dataLoss).Run(source, target, false);
}

void MakeParanoiaDifferenceScript(QIODevice& source, QIODevice& target, QIODevice& output, bool normalized,
                                  QStringList* dataLoss)
{
    TDifferenceWriter(output, normalized, dataLoss).Run(source, target, true);
}
