// The procedure editor on fresh embedded databases: a procedure built from the lists and compiled
// again as ALTER, descriptions written with COMMENT ON, what a loaded procedure keeps when compiled
// unchanged in both modes, the name checks, the caret on a server error, Execute and Debug.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "core/Options.h"
#include "editors/EditProcedure.h"
#include "editors/ParamListCommands.h"
#include "editors/ProcedureParameterEditor.h"
#include "platform/eltree/ElStatusBar.h"
#include "sqltools/CodeTemplatesStorage.h"
#include "sqltools/Debugs.h"
#include "sqltools/SynEditKestrin.h"

namespace {

using editorstest::EditorDatabases;
using editorstest::MessageTexts;
using editorstest::OpenEditor;

// One scripted reply that fills the parameter dialog's fields before it returns OK.
struct DialogAnswer {
    QString name, type, charset, description;
};

// Answers the parameter dialogs in order (OK), or cancels when none is queued.
class ParamDialogs {
public:
    // Installs the static dialog hook for the object's lifetime; the destructor removes it, since
    // the hook captures this object.
    ParamDialogs()
    {
        TProcParamEditor::SetExecuteHook([this](TProcParamEditor& d) {
            if (queue.isEmpty())
                return int(mrCancel);
            const DialogAnswer a = queue.takeFirst();
            d.ParamName()->setText(a.name);
            d.ParamType()->setCurrentText(a.type);
            d.SetCharSetText(a.charset);
            d.Description()->setPlainText(a.description);
            return int(mrOk);
        });
    }
    ~ParamDialogs() { TProcParamEditor::SetExecuteHook({}); }
    QList<DialogAnswer> queue;
};

// Parameters and source of a procedure as the system tables hold them.
QString StoredProcedure(EditorDatabases& dbs, const QString& name)
{
    return dbs.Scalar(QStringLiteral(
                          "select list(trim(a.rdb$parameter_name) || ':' || a.rdb$parameter_type || ':' || "
                          "b.rdb$field_type || ':' || coalesce(b.rdb$character_length, '') || ':' || "
                          "coalesce(b.rdb$character_set_id, '') || ':' || coalesce(a.rdb$null_flag, '') || ':' || "
                          "coalesce(cast(a.rdb$default_source as varchar(100)), '') || ':' || "
                          "coalesce(cast(a.rdb$description as varchar(100)), ''), '|') "
                          "from rdb$procedure_parameters a join rdb$fields b on b.rdb$field_name = a.rdb$field_source "
                          "where a.rdb$procedure_name = '%1'")
                          .arg(name))
           + QStringLiteral("#")
           + dbs.Scalar(QStringLiteral("select cast(rdb$procedure_source as varchar(8000)) || '#' || "
                                       "coalesce(cast(rdb$description as varchar(100)), '') from rdb$procedures "
                                       "where rdb$procedure_name = '%1'")
                            .arg(name));
}

// Each test's databases come with a fresh HOME, so the options start as their defaults.
class ProcedureEditorTest : public ::testing::Test {};

TEST_F(ProcedureEditorTest, BuiltFromTheListsReadBackAndCompiledAgainAsAlter)
{
    EditorDatabases dbs;
    ParamDialogs dialogs;
    // An empty name opens a new procedure; Execute stays disabled until it exists in the database.
    auto e = OpenEditor<TProcedureEditor>(QString());
    EXPECT_FALSE(e->ProcExecAction->isEnabled());
    e->ProcName->setText("P");
    dialogs.queue = {{"X", "INTEGER", "", "the input"}, {"Y", "VARCHAR(10)", "WIN1251", ""},
                     {"N", "INTEGER", "", ""}};
    // Kinds 1, 2 and 3 feed the input, output and local lists, as the loaded editor's lists show
    // below.
    e->AddParameter(1, nullptr);
    e->AddParameter(2, nullptr);
    e->AddParameter(3, nullptr);
    e->SQLText->SetText("  N = X;\r\n  Y = 'a' || N;\r\n  suspend;\r\n");
    ASSERT_TRUE(e->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_FALSE(e->IsNew);
    EXPECT_EQ(e->ObjectName, "P");
    EXPECT_TRUE(e->ProcExecAction->isEnabled());
    const QString created = StoredProcedure(dbs, "P");
    // N is a local variable, so only the input X and the output Y appear among the stored
    // parameters.
    EXPECT_EQ(created.section('#', 0, 0).toStdString(), "X:0:8:::::the input|Y:1:37:10:52:::");

    auto loaded = OpenEditor<TProcedureEditor>("P");
    const QList<TParamRow> out = ParamRows(loaded->OutputPList);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].Type.toUpper(), "VARCHAR(10)");
    EXPECT_EQ(out[0].CharSet, "WIN1251");
    EXPECT_EQ(ParamRows(loaded->InputPList)[0].Description, "the input");
    EXPECT_EQ(ParamRows(loaded->LocalPList)[0].Name, "N");
    // For an existing procedure the name field is locked, so the second compile alters P rather
    // than creating another procedure.
    EXPECT_FALSE(loaded->ProcName->isEnabled());
    loaded->SQLText->SetText("  N = X + 1;\r\n  Y = 'b' || N;\r\n  suspend;\r\n");
    ASSERT_TRUE(loaded->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
    // The altered body runs: X = 1 gives N = 2 and Y = 'b' || 2.
    EXPECT_EQ(dbs.Scalar("select y from p(1)"), "b2");
    EXPECT_EQ(StoredProcedure(dbs, "P").section('#', 0, 0), created.section('#', 0, 0));
}

TEST_F(ProcedureEditorTest, DescriptionsInDialect1AndForAQuotedMixedCaseName)
{
    struct Case {
        const char* name;
        int dialect;
        const char* create;
        const char* stored;
    };
    const QList<Case> cases = {
        {"dialect 1", 1, "create procedure PD (a integer) returns (b integer) as begin b = a; end", "PD"},
        {"quoted mixed case", 3,
         "create procedure \"MyProc\" (\"lower\" integer) returns (\"Out\" integer) as begin \"Out\" = \"lower\"; end",
         "MyProc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDatabases dbs({c.create}, c.dialect);
        ParamDialogs dialogs;
        auto e = OpenEditor<TProcedureEditor>(c.stored, 0, c.dialect);
        // The answers reuse the names and types the editor read back, so only the descriptions
        // change. This leaves the dialect-1 and quoted mixed-case names as the editor shows them.
        const QString in = ParamRows(e->InputPList)[0].Name;
        const QString out = ParamRows(e->OutputPList)[0].Name;
        dialogs.queue = {{in, ParamRows(e->InputPList)[0].Type, "", "in's text"},
                         {out, ParamRows(e->OutputPList)[0].Type, "", "out text"}};
        e->InputPList->setCurrentItem(e->InputPList->topLevelItem(0));
        e->ListCommands(1)->EditParameter();
        e->OutputPList->setCurrentItem(e->OutputPList->topLevelItem(0));
        e->ListCommands(2)->EditParameter();
        e->Description()->setPlainText("about it");
        ASSERT_TRUE(e->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
        // The stored names are compared as the lists hold them, so a quoted mixed-case name must
        // be written to COMMENT ON with its case and quotes intact.
        EXPECT_EQ(dbs.Scalar(QStringLiteral("select list(trim(rdb$parameter_name) || '=' || rdb$description, '|') from "
                                            "rdb$procedure_parameters where rdb$procedure_name = '%1'")
                                 .arg(c.stored)),
                  QStringLiteral("%1=in's text|%2=out text").arg(in, out));
        EXPECT_EQ(dbs.Scalar(QStringLiteral("select rdb$description from rdb$procedures where rdb$procedure_name = '%1'")
                                 .arg(c.stored)),
                  "about it");
    }
}

// Defaults, NOT NULL, an initialised variable and a cursor survive a compile in either mode.
TEST_F(ProcedureEditorTest, CompiledUnchangedStaysTheSameInBothModes)
{
    const QString create = QStringLiteral(
        "create procedure PK (a integer not null, b varchar(5) = 'x', c integer default 7)\n"
        "returns (r varchar(20))\n"
        "as\n"
        "declare variable n integer = 3;\n"
        "declare variable s varchar(10) character set win1251;\n"
        "declare c1 cursor for (select rdb$relation_name from rdb$relations);\n"
        "begin\n"
        "  r = a || b || c || n;\n"
        "  suspend;\n"
        "end");
    // Mode 0 builds the statement from the lists; any other value compiles the text as written.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        EditorDatabases dbs({create});
        MutableOptions().ProcedureEditorMode = mode;
        const QString before = StoredProcedure(dbs, "PK");
        auto e = OpenEditor<TProcedureEditor>("PK");
        EXPECT_EQ(e->FullTextMode(), mode != 0);
        // An unmodified editor refuses to compile, as UnmodifiedListsDoNotCompile shows, so the
        // editor is marked modified here to force the unchanged compile.
        e->MarkModified();
        ASSERT_TRUE(e->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
        const QString after = StoredProcedure(dbs, "PK");
        // Parameters (types, NOT NULL, defaults, descriptions) and the description as they were.
        EXPECT_EQ(after.section('#', 0, 0), before.section('#', 0, 0));
        EXPECT_EQ(after.section('#', 2), before.section('#', 2));
        // The source is compared in lower case with whitespace collapsed, so only layout may
        // differ between modes.
        const QString source = after.section('#', 1, 1).toLower().simplified();
        EXPECT_TRUE(source.contains("declare variable n integer = 3;")) << source.toStdString();
        EXPECT_TRUE(source.contains("character set win1251")) << source.toStdString();
        EXPECT_TRUE(source.contains("declare c1 cursor for (select rdb$relation_name from rdb$relations);"))
            << source.toStdString();
        // Only a is passed: a = 1, b defaults to 'x', c to 7 and n starts at 3, giving "1x73".
        EXPECT_EQ(dbs.Scalar("select r from pk(1)"), "1x73");
    }
}

TEST_F(ProcedureEditorTest, NameChecks)
{
    struct Case {
        const char* name;
        int dialect;
        QString typed;
        const char* message;   // "" when it compiles
    };
    const QList<Case> cases = {
        {"empty", 3, "", "Procedure name cannot be empty !"},
        {"31 characters", 3, QString(31, 'P'), ""},
        {"32 characters", 3, QString(32, 'P'), "Procedure Name too long !"},
        {"blank in dialect 3", 3, "MY PROC", ""},
        {"blank in dialect 1", 1, "MY PROC", "\"MY PROC\" is not valid procedure name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDatabases dbs({}, c.dialect);
        auto e = OpenEditor<TProcedureEditor>(QString(), 0, c.dialect);
        e->ProcName->setText(c.typed);
        e->SQLText->SetText("  exit;\r\n");
        // A case compiles exactly when its message is empty, and then no message box may appear.
        EXPECT_EQ(e->Compile(), *c.message == 0);
        EXPECT_EQ(MessageTexts(dbs.answers), *c.message ? QStringList{c.message} : QStringList{});
    }
}

TEST_F(ProcedureEditorTest, UnmodifiedListsDoNotCompile)
{
    EditorDatabases dbs({"create procedure P1 as begin end"});
    auto e = OpenEditor<TProcedureEditor>("P1");
    EXPECT_FALSE(e->Compile());
    EXPECT_TRUE(dbs.answers.Messages().isEmpty());
}

TEST_F(ProcedureEditorTest, AServerErrorPutsTheCaretInTheBody)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        EditorDatabases dbs({"create procedure PE (x integer) returns (y integer) as begin y = x; suspend; end"});
        MutableOptions().ProcedureEditorMode = mode;
        auto e = OpenEditor<TProcedureEditor>("PE");
        QString text = e->SQLText->Text();
        // The body is located in whatever text the current mode shows, and "y = x;" (six
        // characters) is turned into a syntax error.
        const int at = text.indexOf("y = x;");
        ASSERT_GE(at, 0);
        text.replace(at, 6, "y = x +* 2;");
        e->SQLText->SetText(text);
        EXPECT_FALSE(e->Compile());
        ASSERT_EQ(dbs.answers.Messages().size(), 1);
        EXPECT_TRUE(dbs.answers.Messages()[0].Text.contains("Token unknown"));
        EXPECT_EQ(dbs.answers.Messages()[0].Type, TMsgDlgType::Error);
        // The caret stands on the "*" the server names, in whatever the editor holds.
        const QStringList lines = e->SQLText->Text().split(QRegularExpression("\r\n|\n"));
        const TBufferCoord caret = e->SQLText->CaretXY();
        ASSERT_LE(caret.Line, lines.size());
        EXPECT_EQ(lines[caret.Line - 1].mid(caret.Char - 1, 1), "*") << caret.Line << ":" << caret.Char;
        // A failed compile leaves the editor modified, so the broken text is not treated as saved.
        EXPECT_TRUE(e->Modified);
    }
}

// The body goes into the text as written; the "end" after it stands on a line of its own, so a last
// line that ends in a "--" comment or without a line break still compiles.
TEST_F(ProcedureEditorTest, ABodyWithoutAFinalLineBreakCompiles)
{
    struct Case {
        const char* name;
        QString body;
    };
    const QList<Case> cases = {
        {"last line ends in a comment", "  r = 1;\r\n  suspend; -- the only row"},
        {"no final line break", "  r = 2;\r\n  SUSPEND;"},
        {"final line break kept as it is", "  r = 3;\r\n  suspend;\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDatabases dbs;
        ParamDialogs dialogs;
        auto e = OpenEditor<TProcedureEditor>(QString());
        e->ProcName->setText("PB");
        dialogs.queue = {{"R", "INTEGER", "", ""}};
        e->AddParameter(2, nullptr);
        e->SQLText->SetText(c.body);
        ASSERT_TRUE(e->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
        const QString source = dbs.Scalar("select cast(rdb$procedure_source as varchar(8000)) from rdb$procedures "
                                          "where rdb$procedure_name = 'PB'");
        // A body already ending in CRLF is followed directly by "end"; otherwise one CRLF is added
        // before "end".
        const QString expected = c.body.endsWith("\r\n") ? c.body + "end" : c.body + "\r\nend";
        EXPECT_TRUE(source.endsWith("begin\r\n" + expected)) << source.toStdString();
        // The body suspends once, so selecting from PB yields one row.
        EXPECT_EQ(dbs.Scalar("select count(*) from PB"), "1");
    }
}

// In full-text mode the window takes the name of the procedure it created from the text: the next
// compile's description, Execute Procedure and Debug all find it.
TEST_F(ProcedureEditorTest, FullTextCreateTakesTheNameFromTheText)
{
    struct Case {
        const char* name;
        QString head;       // up to the name
        QString sqlName;    // as the later ALTER writes it
        QString stored;
    };
    const QList<Case> cases = {
        {"quoted after a comment", "/* made by hand */\r\ncreate procedure \"Full Text\"", "\"Full Text\"", "Full Text"},
        {"create or alter, plain", "-- a note\r\nCREATE OR ALTER PROCEDURE pz", "pz", "PZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDatabases dbs;
        MutableOptions().ProcedureEditorMode = 1;
        auto e = OpenEditor<TProcedureEditor>(QString());
        ASSERT_TRUE(e->FullTextMode());
        e->SQLText->SetText(c.head + " returns (r integer) as\r\nbegin\r\n  r = 1;\r\n  suspend;\r\nend");
        ASSERT_TRUE(e->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
        EXPECT_FALSE(e->IsNew);
        EXPECT_EQ(e->ObjectName, c.stored);
        EXPECT_EQ(e->ProcName->text(), c.stored);
        EXPECT_TRUE(e->ProcExecAction->isEnabled());

        // The following ALTER must find the procedure under the name the window took from the
        // CREATE text.
        e->SQLText->SetText("alter procedure " + c.sqlName + " returns (r integer) as begin r = 2; suspend; end");
        ASSERT_TRUE(e->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
        EXPECT_EQ(dbs.Scalar("select r from " + c.sqlName), "2");

        QStringList executed;
        // The hook replaces the real Execute and records the name it is given. It is removed right
        // after the trigger, since it captures a local list.
        TProcedureEditor::SetExecuteHook([&](int, const QString& name) { executed << name; });
        e->ProcExecAction->trigger();
        TProcedureEditor::SetExecuteHook({});
        EXPECT_EQ(executed, QStringList{c.stored});
        e->SQLDebugger->trigger();
        ASSERT_NE(e->DebuggerWindow(), nullptr);
        // The debugger is built from the procedure found by that name; its single variable is the
        // output R.
        ASSERT_EQ(e->DebuggerWindow()->Engine.Vars.Count(), 1);
        EXPECT_EQ(e->DebuggerWindow()->Engine.Vars[0].Name, "R");
    }
}

TEST_F(ProcedureEditorTest, StatusPanelsShowModifiedInsertModeAndEditingMode)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        EditorDatabases dbs({"create procedure PS (x integer) returns (y integer) as begin y = x; suspend; end"});
        MutableOptions().ProcedureEditorMode = mode;
        auto e = OpenEditor<TProcedureEditor>("PS");
        e->show();
        TElStatusBar* status = e->StatusBar;
        // The panels fit a small workspace: the window is never forced wider than it.
        EXPECT_LT(e->minimumSizeHint().width(), 800);
        // Panel 0 is empty while the editor is unmodified, shows "Modified" after an edit and is
        // emptied again by a successful compile.
        EXPECT_EQ(status->PanelText(0), "");
        EXPECT_EQ(status->PanelText(3), mode ? "Full text: the statement is compiled as written"
                                             : "Parameter lists: the statement is built from the lists");
        QString text = e->SQLText->Text();
        text.replace("y = x;", "y = x + 1;");
        e->SQLText->SetText(text);
        EXPECT_EQ(status->PanelText(0), "Modified");
        ASSERT_TRUE(e->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
        EXPECT_EQ(status->PanelText(0), "");
        EXPECT_EQ(dbs.Scalar("select y from ps(1)"), "2");
        // A changed description marks the editor as well.
        e->Description()->setPlainText("note");
        EXPECT_EQ(status->PanelText(0), "Modified");

        // Panel 2 follows the editor's insert mode, which the Insert key toggles.
        EXPECT_EQ(status->PanelText(2), "Insert");
        QTest::keyClick(e->SQLText, Qt::Key_Insert);
        EXPECT_EQ(status->PanelText(2), "Overwrite");
        EXPECT_FALSE(e->SQLText->InsertMode());
        QTest::keyClick(e->SQLText, Qt::Key_Insert);
        EXPECT_EQ(status->PanelText(2), "Insert");
    }
}

TEST_F(ProcedureEditorTest, KeyboardTemplatesExpandInTheBody)
{
    EditorDatabases dbs;
    // The code templates are global, so they are created here and destroyed at the end, after the
    // editor is gone.
    CreateCodeTemplates();
    CodeTemplates()->Add("sf", "select * from ");
    auto e = OpenEditor<TProcedureEditor>(QString());
    // The list holds each template's name followed by its expansion prefixed with "=".
    EXPECT_EQ(e->AutoComplete->AutoCompleteList(), (QStringList{"sf", "=select * from "}));
    e->SQLText->SetText("  for sf");
    // "  for sf" has 8 characters, so character 9 puts the caret just after "sf", where the
    // shortcut expands it.
    e->SQLText->SetCaretXY(TBufferCoord{9, 1});
    QTest::keySequence(e->SQLText, e->AutoComplete->ShortCut());
    EXPECT_EQ(e->SQLText->Text(), "  for select * from ");
    e.reset();
    DestroyCodeTemplates(false);
}

TEST_F(ProcedureEditorTest, ExecuteAndDebug)
{
    EditorDatabases dbs({"create procedure \"Pq\" (a integer) returns (b integer) as declare variable n integer = 5; "
                         "declare c1 cursor for (select 1 as one from rdb$database); begin b = a + n; suspend; end"});
    QList<QPair<int, QString>> executed;
    // The hook records the database index and name that Execute passes, so nothing runs.
    TProcedureEditor::SetExecuteHook([&](int db, const QString& name) { executed << qMakePair(db, name); });
    auto e = OpenEditor<TProcedureEditor>("Pq");
    e->ProcExecAction->trigger();
    TProcedureEditor::SetExecuteHook({});
    ASSERT_EQ(executed.size(), 1);
    // The quoted mixed-case name is passed with its case as stored.
    EXPECT_EQ(executed[0].second, "Pq");

    e->SQLDebugger->trigger();
    Ts_debug* w = e->DebuggerWindow();
    ASSERT_NE(w, nullptr) << MessageTexts(dbs.answers).join("\n").toStdString();
    QStringList vars;
    for (const TSQLVar& v : w->Engine.Vars)
        vars << QStringLiteral("%1/%2/%3").arg(v.Name).arg(int(v.Kind)).arg(v.StartExpression);
    // The inputs, outputs and locals map to kinds 0, 1 and 2; N keeps its initialiser "= 5", and
    // the cursor c1 is not a variable.
    EXPECT_EQ(vars, QStringList({"A/0/", "B/1/", "N/2/= 5"}));
}

} // namespace

namespace {

TEST(ProcedureAndDomainRegistration, TheExplorerOpensBothKindsThroughTheRegistry)
{
    EditorDatabases dbs({"create procedure P1 as begin end", "create domain D1 integer"});
    RegisterObjectEditors();
    // Kinds 2 and 4 open the procedure P1 and the domain D1 respectively, each through its
    // registered factory.
    for (int kind : {2, 4}) {
        TObjectEditorRequest request;
        request.Kind = kind;
        request.ObjectName = kind == 2 ? "P1" : "D1";
        request.DBIndex = 0;
        std::unique_ptr<QWidget> w(CreateObjectEditor(request));
        auto* editor = qobject_cast<TBaseObjectEditor*>(w.get());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->ObjectName, request.ObjectName);
        EXPECT_EQ(editor->GetTabImageIndex(), kind == 2 ? 70 : 72);
        // The same request with IsNew set and no name must produce a new editor.
        request.IsNew = true;
        request.ObjectName.clear();
        std::unique_ptr<QWidget> fresh(CreateObjectEditor(request));
        EXPECT_TRUE(qobject_cast<TBaseObjectEditor*>(fresh.get())->IsNew);
    }
    // Empty factories clear the two registrations.
    RegisterObjectEditor(2, {});
    RegisterObjectEditor(4, {});
}

} // namespace
