// A body with a syntax error compiled by the trigger and procedure editors, in parameter-list and
// full-text mode, on a fresh embedded database: the caret stands on the token the server names,
// whatever line it is on, with tabs or two-byte letters before it; the message names that same place.
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "core/Options.h"
#include "editors/EditProcedure.h"
#include "editors/EditTrigger.h"
#include "sqltools/SynEditKestrin.h"

namespace {

using editorstest::EditorDatabases;
using editorstest::MessageTexts;
using editorstest::OpenEditor;

struct CaretCase {
    const char* name;
    QString body;
    QString token;   // what the caret must stand on
    int line;        // its line in the body
};

// Syntax errors: the server names the token with "Token unknown - line L, column C". (Errors found
// while the body is compiled, such as "Column unknown", lose their position: the client library's
// status vector of 20 entries is full before it.)
const CaretCase kCases[] = {
    {"first line", "  if (1 = 1 xyz) then exit;", "xyz", 1},
    {"later line", "  exit;\n  exit;\n  if (1 = 1 abc) then exit;", "abc", 3},
    {"tabs", "\texit;\n\t\tif (1 = 1 tabbed) then exit;", "tabbed", 2},
    {"two-byte letters", "  if ('\u00e4\u00f6\u00fc' = 'x' xyz) then exit;", "xyz", 1},
};

// The text at the caret of an editor, as long as the token.
QString TextAtCaret(TSynEditKestrin* editor, int length)
{
    const QStringList lines = editor->Text().split(QRegularExpression("\r\n|\n"));
    const TBufferCoord caret = editor->CaretXY();
    if (caret.Line < 1 || caret.Line > lines.size())
        return QStringLiteral("<line %1>").arg(caret.Line);
    return lines[caret.Line - 1].mid(caret.Char - 1, length);
}

class ErrorCaretTest : public ::testing::Test {
protected:
    void TearDown() override { MutableOptions().ProcedureEditorMode = 0; }

    // Compiles and checks the caret; headLines is the number of lines before the body in the editor.
    template <class E>
    void ExpectCaretOnToken(E& editor, TSynEditKestrin* text, const CaretCase& c, int headLines)
    {
        dbs.answers.Clear();
        EXPECT_FALSE(editor.Compile()) << c.name;
        ASSERT_EQ(dbs.answers.Messages().size(), 1) << c.name;
        const QString message = MessageTexts(dbs.answers).join("\n");
        EXPECT_EQ(TextAtCaret(text, int(c.token.size())).toLower(), c.token) << c.name << "\n" << message.toStdString();
        EXPECT_EQ(text->CaretY(), headLines + c.line) << c.name;
        EXPECT_TRUE(editor.Modified) << c.name;
    }

    // The message gives the position as the editor counts it, where the caret went: the server's line
    // of the statement it was sent and its byte column are not what the user sees.
    void ExpectMessageAtCaret(TSynEditKestrin* text, const CaretCase& c)
    {
        const QString message = MessageTexts(dbs.answers).join("\n");
        const QString at = QString("line %1, column %2").arg(text->CaretY()).arg(text->CaretXY().Char);
        EXPECT_TRUE(message.contains(at)) << c.name << ": no \"" << at.toStdString() << "\" in\n" << message.toStdString();
        EXPECT_TRUE(message.contains("Token unknown")) << c.name << "\n" << message.toStdString();
    }

    // A registration that carries the two-byte letters: without a character set they are refused.
    EditorDatabases dbs{{"CREATE TABLE T (ID INTEGER, S VARCHAR(10))"}, ksntest::DbOptions(), "UTF8"};
};

TEST_F(ErrorCaretTest, TriggerBodyInParameterListMode)
{
    for (const CaretCase& c : kCases) {
        auto e = OpenEditor<TTriggerEditor>("");
        e->TriggerName()->setText("TBAD");
        e->ForTable()->setCurrentIndex(e->ForTable()->findText("T"));
        e->SQLText()->SetText(c.body);
        ExpectCaretOnToken(*e, e->SQLText(), c, 0);
        ExpectMessageAtCaret(e->SQLText(), c);
    }
}

TEST_F(ErrorCaretTest, TriggerStatementInFullTextMode)
{
    MutableOptions().ProcedureEditorMode = 2;
    for (const CaretCase& c : kCases) {
        auto e = OpenEditor<TTriggerEditor>("");
        ASSERT_TRUE(e->FullTextMode());
        e->SQLText()->SetText("CREATE TRIGGER TBAD FOR T\nACTIVE BEFORE INSERT POSITION 0\nAS\nBEGIN\n" + c.body + "\nEND");
        ExpectCaretOnToken(*e, e->SQLText(), c, 4);
        ExpectMessageAtCaret(e->SQLText(), c);
    }
}

TEST_F(ErrorCaretTest, ProcedureBodyInParameterListMode)
{
    for (const CaretCase& c : kCases) {
        auto e = OpenEditor<TProcedureEditor>("");
        e->ProcName->setText("PBAD");
        e->SQLText->SetText(c.body);
        ExpectCaretOnToken(*e, e->SQLText, c, 0);
        ExpectMessageAtCaret(e->SQLText, c);
    }
}

TEST_F(ErrorCaretTest, ProcedureStatementInFullTextMode)
{
    MutableOptions().ProcedureEditorMode = 2;
    for (const CaretCase& c : kCases) {
        auto e = OpenEditor<TProcedureEditor>("");
        e->SQLText->SetText("CREATE PROCEDURE PBAD (A INTEGER)\nAS\nBEGIN\n" + c.body + "\nEND");
        ExpectCaretOnToken(*e, e->SQLText, c, 3);
        ExpectMessageAtCaret(e->SQLText, c);
    }
}

} // namespace
