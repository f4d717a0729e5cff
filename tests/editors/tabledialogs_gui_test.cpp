// The table editor's field and foreign-key dialogs on the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "editors/ColumnPicker.h"
#include "editors/EditField.h"
#include "editors/KeyDialogs.h"
#include "support/DialogAnswers.h"
#include "EditorsFixture.h"

using editorstest::MessageTexts;

namespace {

// Type texts as the field dialog composes them from the loaded form.
struct TypeCase {
    // dialect is set before the type lists are filled. composed is the expected ComposeDataType
    // text, and page is the expected ExtraTypeData index.
    const char* text;
    int dialect;
    const char* composed;
    int page;
};

// Each case gets a fresh dialog. Upper-case input comes back in the list's spelling, and BIGINT
// becomes Bigint. From the cases: page 0 has no extra data, page 1 is the size, page 2 is
// precision and scale, and page 3 is the blob subtype and segment size.
TEST(FieldDialog, TypesRoundTrip)
{
    const TypeCase cases[] = {
        {"BIGINT", 3, "Bigint", 0},
        {"BOOLEAN", 3, "Boolean", 0},
        {"NUMERIC(15,2)", 3, "Numeric(15,2)", 2},
        {"VARCHAR(20)", 3, "Varchar(20)", 1},
        {"Blob SUB_TYPE 1", 1, "Blob SUB_TYPE 1", 3},
        {"BLOB SUB_TYPE 0 SEGMENT SIZE 100", 3, "Blob SUB_TYPE 0 SEGMENT SIZE 100", 3},
    };
    for (const TypeCase& c : cases) {
        TFieldEditor dialog;
        dialog.SQLDialect = c.dialect;
        dialog.InitTypeLists();
        dialog.ParseDataType(c.text);
        EXPECT_EQ(dialog.ComposeDataType().toStdString(), c.composed) << c.text;
        EXPECT_EQ(dialog.ExtraTypeData->currentIndex(), c.page) << c.text;
    }
}

// The second AddDomain argument decides the Nullable box: for D_NOTNULL, passed false, the box
// ends disabled and unchecked.
TEST(FieldDialog, DomainSelectionAndLetterSearch)
{
    TFieldEditor dialog;
    dialog.SQLDialect = 3;
    dialog.InitTypeLists();
    dialog.AddDomain("D_NOTNULL", false);
    dialog.AddDomain("D_X", true);
    // The lower-case domain name still selects D_NOTNULL. DataType then goes to -1, the array
    // field is disabled, and the composed type is the domain name alone.
    dialog.ParseDataType("d_notnull");
    EXPECT_EQ(dialog.Domain->currentText(), "D_NOTNULL");
    EXPECT_EQ(dialog.DataType->currentIndex(), -1);
    EXPECT_FALSE(dialog.Nullable->isEnabled());
    EXPECT_FALSE(dialog.Nullable->isChecked());
    EXPECT_FALSE(dialog.ArrayString->isEnabled());
    EXPECT_EQ(dialog.ComposeDataType(), "D_NOTNULL");

    // A plain type clears the domain and re-enables the array field.
    dialog.ParseDataType("DATE");
    EXPECT_EQ(dialog.Domain->currentIndex(), -1);
    EXPECT_TRUE(dialog.ArrayString->isEnabled());
    // From Date, the D key moves to the next type starting with D, Decimal, and shows its
    // precision/scale page (2).
    QTest::keyClick(dialog.DataType, Qt::Key_D, Qt::NoModifier);
    EXPECT_EQ(dialog.DataType->currentText(), "Decimal");
    EXPECT_EQ(dialog.ExtraTypeData->currentIndex(), 2);
}

TEST(FieldDialog, SizeFieldsTakeDigitsAndFailedChecksKeepTheDialogOpen)
{
    // answers collects the message boxes, so a failed check leaves a text to read instead of a
    // modal box.
    ksntest::DialogAnswers answers;
    TFieldEditor dialog;
    dialog.InitTypeLists();
    dialog.Size->clear();
    // insert() goes through the field's digit filter, so "1x2 " ends as "12".
    dialog.Size->insert("1x2 ");
    EXPECT_EQ(dialog.Size->text(), "12");
    dialog.show();
    dialog.OkBtn->click();
    EXPECT_EQ(MessageTexts(answers), QStringList{"Field name cannot be empty !"});
    EXPECT_TRUE(dialog.isVisible());
    dialog.FieldName->setText("A");
    dialog.DataType->setCurrentIndex(2);
    // DataTypeChange is called by hand after setCurrentIndex; index 2 needs a size.
    dialog.DataTypeChange();
    dialog.Size->setText("0");
    dialog.OkBtn->click();
    EXPECT_EQ(MessageTexts(answers).last(), "Field size must be greater than zero !");
    EXPECT_TRUE(dialog.isVisible());
    // Once the size is above zero every rule passes, and OK accepts.
    dialog.Size->setText("5");
    dialog.OkBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(ForeignKeyDialog, SingleKeyIsPreselectedAndOkWaitsForEverything)
{
    // P has one key and Q has two, which decides whether the key list is preselected and locked.
    TFKEditor dialog;
    dialog.Keys.AddKeySegment("P", "PK_P", "ID");
    dialog.Keys.AddKeySegment("Q", "PK_Q", "ID");
    dialog.Keys.AddKeySegment("Q", "UQ_Q", "CODE");
    dialog.SetTableFields({"A", "B"});
    dialog.FillReferencedTables();
    dialog.show();
    // OK stays disabled until name, table, key and fields are all set.
    EXPECT_FALSE(dialog.OkBtn->isEnabled());

    dialog.RefTables->setCurrentIndex(dialog.RefTables->findText("Q"));
    // activated is emitted by hand because setCurrentIndex does not emit this user-interaction
    // signal in Qt.
    emit dialog.RefTables->activated(dialog.RefTables->currentIndex());
    EXPECT_TRUE(dialog.UCList->isEnabled());
    // Q has two keys, so the list stays enabled and nothing is chosen.
    EXPECT_EQ(dialog.UCList->currentIndex(), -1);

    dialog.RefTables->setCurrentIndex(dialog.RefTables->findText("P"));
    emit dialog.RefTables->activated(dialog.RefTables->currentIndex());
    // P's only key is taken for the user and the list is locked.
    EXPECT_FALSE(dialog.UCList->isEnabled());
    EXPECT_EQ(dialog.UCList->currentText(), "PK_P");
    EXPECT_EQ(dialog.ReferencedFields(), QStringList{"ID"});
    EXPECT_FALSE(dialog.OkBtn->isEnabled());
    dialog.FKName->setText("FK_A");
    EXPECT_FALSE(dialog.OkBtn->isEnabled());
    // Checking B, item 1, is the last missing piece, so OK enables and Changed is set.
    dialog.TableFields->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(dialog.OkBtn->isEnabled());
    EXPECT_EQ(dialog.ChosenFields(), QStringList{"B"});
    EXPECT_TRUE(dialog.Changed);
}

// Return in the name field is OK in the index, unique and check dialogs, also after a move of a column.
TEST(KeyDialogs, ReturnInTheNameFieldAccepts)
{
    // The index and unique dialogs get columns A and B. The check dialog has no picker, so its
    // case passes nullptr.
    TIndexEditor index;
    index.Picker->SetColumns({"A", "B"});
    TUniqueEditor unique;
    unique.Picker->SetColumns({"A", "B"});
    TCheckEditor check;
    check.CheckExpr->setPlainText("a > 0");
    struct Case {
        QDialog* dialog;
        QLineEdit* name;
        TColumnPicker* picker;
    } cases[] = {{&index, index.IName, index.Picker}, {&unique, unique.CName, unique.Picker},
                 {&check, check.CheckName, nullptr}};
    for (const Case& c : cases) {
        c.dialog->show();
        if (c.picker) {
            // Both columns are chosen and DownBtn moves one, so focus and state differ before
            // Return is pressed.
            c.picker->SetChosen({"A", "B"});
            c.dialog->findChild<QPushButton*>("DownBtn")->click();
        }
        c.name->setFocus();
        c.name->setText("X1");
        QTest::keyClick(c.name, Qt::Key_Return);
        EXPECT_EQ(c.dialog->result(), QDialog::Accepted) << c.dialog->objectName().toStdString();
        EXPECT_FALSE(c.dialog->isVisible()) << c.dialog->objectName().toStdString();
    }
}

} // namespace
