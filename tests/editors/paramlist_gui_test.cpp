// The commands of one parameter list (New, Insert before the selection, Edit, Drop, Move Up and Down)
// with the parameter dialog answered by the test, the enabling of the commands, and the dialog's own
// checks and character sets.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/Dialogs.h"
#include "editors/ParamListCommands.h"
#include "editors/ProcedureParameterEditor.h"
#include "model/SQLObject.h"
#include "support/DialogAnswers.h"

namespace {

// One scripted reply to the parameter dialog. The hook writes these values into the dialog's
// fields even when ok is false and only then returns mrCancel, so a cancelled dialog arrives with
// filled fields and must still leave the list as it was.
struct ParamListAnswer {
    QString name;
    QString type;
    QString charset;
    QString description;
    bool ok = true;
};

// Fixture that wires a two-column tree to TParamListCommands without ever showing the parameter
// dialog. The static execute hook records each dialog as it opened and plays back the queued
// answers. The callback given to the commands counts modifications, and DialogAnswers catches the
// drop confirmations.
class ParamListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.setColumnCount(2);
        // Only these five actions are created, parented to the list so they go with it; insertion
        // is reached through the Insert key instead. They must exist before the commands are built
        // from the filled TActions.
        for (QAction** a : {&actions.New, &actions.Edit, &actions.Drop, &actions.MoveUp, &actions.MoveDown})
            *a = new QAction(&list);
        commands = std::make_unique<TParamListCommands>(&list, actions, "Create Input Parameter", [this] { ++modified; });
        commands->SetCharsets({"UTF8", "WIN1251"});
        // The dialog's title and fields are captured before any answer is written, so seen holds
        // what Edit or New prefilled. With an empty queue the dialog is cancelled, so an
        // unexpected extra dialog changes nothing.
        TProcParamEditor::SetExecuteHook([this](TProcParamEditor& d) {
            seen << SeenDialog{d.windowTitle(), d.ParamName()->text(), d.ParamType()->currentText(),
                               d.CharSet()->currentText(), d.Description()->toPlainText()};
            if (queue.isEmpty())
                return int(mrCancel);
            const ParamListAnswer a = queue.takeFirst();
            d.ParamName()->setText(a.name);
            d.ParamType()->setCurrentText(a.type);
            d.SetCharSetText(a.charset);
            d.Description()->setPlainText(a.description);
            return int(a.ok ? mrOk : mrCancel);
        });
    }
    // The hook captures this fixture, so it is cleared before the fixture is destroyed.
    void TearDown() override { TProcParamEditor::SetExecuteHook({}); }

    QStringList Names() const
    {
        QStringList n;
        for (const TParamRow& r : ParamRows(&list))
            n << r.Name;
        return n;
    }
    // The current item is the row that Edit, Drop, Insert and the moves act on.
    void Select(int row) { list.setCurrentItem(list.topLevelItem(row)); }

    struct SeenDialog {
        QString title, name, type, charset, description;
    };
    QTreeWidget list;
    TParamListCommands::TActions actions;
    std::unique_ptr<TParamListCommands> commands;
    QList<ParamListAnswer> queue;
    QList<SeenDialog> seen;
    int modified = 0;
    ksntest::DialogAnswers answers;
};

TEST_F(ParamListTest, NewAppendsAndInsertGoesBeforeTheSelection)
{
    // Three answers are queued: the two New triggers take A and B, and the Insert key takes C.
    queue = {{"A", "INTEGER", "", "first"}, {"B", "VARCHAR(10)", "WIN1251", ""}, {"C", "INTEGER", "", ""}};
    actions.New->trigger();
    actions.New->trigger();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].title, "Create Input Parameter");
    EXPECT_EQ(Names(), (QStringList{"A", "B"}));
    Select(1);
    // The Insert key sent to the list inserts before the selected row: with B at index 1 selected,
    // C lands at index 1, giving A, C, B.
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(&list, &insert);
    EXPECT_EQ(Names(), (QStringList{"A", "C", "B"}));
    // Each accepted dialog counts once: two New calls plus one insert make 3.
    EXPECT_EQ(modified, 3);
    const QList<TParamRow> rows = ParamRows(&list);
    EXPECT_EQ(rows[0].Description, "first");
    // rows[2] is B, whose chosen set is appended as " CHARACTER SET WIN1251". A has no set, so its
    // full type is the bare type.
    EXPECT_EQ(rows[2].FullType(), "VARCHAR(10) CHARACTER SET WIN1251");
    EXPECT_EQ(rows[0].FullType(), "INTEGER");
    EXPECT_EQ(list.topLevelItem(0)->toolTip(0), "first") << "the row's hint is its description";

    // The dialog is filled with X but answers Cancel, so the rows and the counter of 3 stay as
    // they were.
    queue = {{"X", "INTEGER", "", "", false}};
    actions.New->trigger();
    EXPECT_EQ(Names(), (QStringList{"A", "C", "B"})) << "Cancel adds nothing";
    EXPECT_EQ(modified, 3);
}

TEST_F(ParamListTest, EditFillsTheDialogAndDefaultRemovesTheCharacterSet)
{
    // FillParamList seeds the row without a dialog and without counting a modification, so the
    // single edit below brings the count to exactly 1.
    FillParamList(&list, {TParamRow{"S", "VARCHAR(20)", "UTF8", "text"}});
    Select(0);
    queue = {{"S2", "VARCHAR(30)", "", "changed"}};
    actions.Edit->trigger();
    ASSERT_EQ(seen.size(), 1);
    // Edit opens the dialog under its own title, not the list's create title.
    EXPECT_EQ(seen[0].title, "Parameter:");
    EXPECT_EQ(seen[0].name, "S");
    EXPECT_EQ(seen[0].type, "VARCHAR(20)");
    EXPECT_EQ(seen[0].charset, "UTF8") << "a UTF8 parameter keeps its set in the dialog";
    EXPECT_EQ(seen[0].description, "text");
    const TParamRow row = ParamRowOf(list.topLevelItem(0));
    EXPECT_EQ(row.Name, "S2");
    // An empty charset answer selects the default entry, which leaves the row with no set.
    EXPECT_EQ(row.CharSet, "");
    EXPECT_EQ(row.FullType(), "VARCHAR(30)");
    EXPECT_EQ(modified, 1);

    // Return on a selected row edits too; an unchanged dialog keeps the set.
    queue = {{"S2", "VARCHAR(30)", "UTF8", "changed"}};
    // The queued answer repeats UTF8, so the set reappears after this Return-key edit.
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&list, &ret);
    EXPECT_EQ(ParamRowOf(list.topLevelItem(0)).CharSet, "UTF8");
}

TEST_F(ParamListTest, DropAsksAndMovesMarkModified)
{
    FillParamList(&list, {TParamRow{"A", "INTEGER"}, TParamRow{"B", "INTEGER"}, TParamRow{"C", "INTEGER"}});
    Select(0);
    // With the top row selected, Move Up is disabled while Move Down and Edit are enabled.
    EXPECT_FALSE(actions.MoveUp->isEnabled());
    EXPECT_TRUE(actions.MoveDown->isEnabled());
    EXPECT_TRUE(actions.Edit->isEnabled());
    actions.MoveDown->trigger();
    EXPECT_EQ(Names(), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(modified, 1) << "a new order is a change to compile";
    actions.MoveUp->trigger();
    EXPECT_EQ(Names(), (QStringList{"A", "B", "C"}));
    // With the last row selected, Move Down is disabled, and triggering it leaves the order
    // unchanged.
    Select(2);
    EXPECT_FALSE(actions.MoveDown->isEnabled());
    actions.MoveDown->trigger();
    EXPECT_EQ(Names(), (QStringList{"A", "B", "C"}));

    // The first drop is answered No and keeps B; the second is answered Yes. Only the first
    // question is checked before the second drop.
    answers.AnswerMessages({mrNo, mrYes});
    Select(1);
    actions.Drop->trigger();
    EXPECT_EQ(Names(), (QStringList{"A", "B", "C"}));
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(answers.Messages()[0].Text, "Are you sure you want to delete parameter \"B\" ?");
    EXPECT_EQ(answers.Messages()[0].Buttons, mbYesNo);
    EXPECT_EQ(answers.Messages()[0].DefaultButton, mbYes);
    actions.Drop->trigger();
    EXPECT_EQ(Names(), (QStringList{"A", "C"}));
    // The count of 3 is Move Down, Move Up and the accepted drop; the refused drop adds nothing.
    EXPECT_EQ(modified, 3);

    list.clear();
    // The list is cleared behind the commands' back, so ListChange is called to recompute the
    // enabling for an empty list.
    commands->ListChange();
    EXPECT_FALSE(actions.Edit->isEnabled());
    EXPECT_FALSE(actions.Drop->isEnabled());
}

TEST_F(ParamListTest, RowsRoundTripThroughTheObjectList)
{
    // NotNull, DefaultSource and Declaration have no column or dialog field, yet they must survive
    // the round trip through TSQLParamList.
    TParamRow kept{"V", "INTEGER", "", "d"};
    kept.NotNull = true;
    kept.DefaultSource = "DEFAULT 1";
    kept.Declaration = "declare variable V integer not null = 1;";
    FillParamList(&list, {kept, TParamRow{"S", "VARCHAR(100)", "WIN1251", ""}});
    TSQLParamList params;
    StoreParamRows(ParamRows(&list), params);
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params[1]->DataType, "VARCHAR(100)");
    EXPECT_EQ(params[1]->Charset, "WIN1251");
    EXPECT_EQ(params[0]->Declaration, kept.Declaration);
    // Reading the rows back with ParamRowsOf gives exactly what the list holds, so the conversion
    // in either direction loses nothing.
    EXPECT_EQ(ParamRowsOf(params), ParamRows(&list));

    // Editing the row's type drops the declaration it no longer matches.
    Select(0);
    queue = {{"V", "BIGINT", "", "d"}};
    actions.Edit->trigger();
    EXPECT_TRUE(ParamRowOf(list.topLevelItem(0)).Declaration.isEmpty());
}

TEST(ProcParamEditorTest, ChecksTypesAndCharacterSets)
{
    ksntest::DialogAnswers answers;
    // The combo lists the default entry first, then the sets passed in.
    TProcParamEditor d({"UTF8", "WIN1251"});
    EXPECT_EQ(d.windowTitle(), "Parameter:");
    EXPECT_EQ(d.ParamName()->maxLength(), 31);
    QStringList sets;
    for (int i = 0; i < d.CharSet()->count(); ++i)
        sets << d.CharSet()->itemText(i);
    EXPECT_EQ(sets, (QStringList{"Default", "UTF8", "WIN1251"}));
    EXPECT_EQ(d.ParamType()->count(), 10);
    // Only the character types (Char and VARCHAR) enable the character set combo and its label;
    // Integer and Blob disable both.
    const struct {
        const char* type;
        bool charsetEnabled;
    } types[] = {{"Integer", false}, {"Char", true}, {"VARCHAR(10)", true}, {"Blob", false}};
    for (const auto& t : types) {
        d.ParamType()->setCurrentText(t.type);
        EXPECT_EQ(d.CharSet()->isEnabled(), t.charsetEnabled) << t.type;
        EXPECT_EQ(d.CharSetLabel()->isEnabled(), t.charsetEnabled) << t.type;
    }
    // Name and type both start empty. The first OK click fails on the name; after the name is set,
    // the second fails on the type. Each failure raises one Error message and leaves the dialog
    // Rejected. Integer then lets it accept.
    d.ParamType()->setCurrentText("");
    d.Button1Click();
    d.ParamName()->setText("P");
    d.Button1Click();
    ASSERT_EQ(answers.Messages().size(), 2);
    EXPECT_EQ(answers.Messages()[0].Text, "Parameter name cannot be empty !");
    EXPECT_EQ(answers.Messages()[1].Text, "Parameter must have datatype !");
    EXPECT_EQ(answers.Messages()[0].Type, TMsgDlgType::Error);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    d.ParamType()->setCurrentText("Integer");
    d.Button1Click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

} // namespace
