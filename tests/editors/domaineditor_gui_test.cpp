// The domain editor on fresh embedded databases: new domains (keyword question, name checks, type
// controls, description), existing domains loaded and compiled unchanged, changes applied with ALTER
// DOMAIN in one transaction, and the Metadata page.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "core/Options.h"
#include "editors/EditDomain.h"
#include "model/SQLDomain.h"
#include "sqltools/SynEditKestrin.h"
#include "support/CaseName.h"

namespace {

using editorstest::EditorDatabases;
using editorstest::MessageTexts;
using editorstest::OpenEditor;

// The editor's controls, found by their names.
struct Controls {
    // Each pointer is null when no child has that object name, and the tests use them unchecked,
    // so renaming a control in the editor breaks these tests.
    explicit Controls(QWidget* e)
        : DomainName(e->findChild<QLineEdit*>("DomainName")), DataType(e->findChild<QComboBox*>("DataType")),
          ExtraTypeData(e->findChild<QStackedWidget*>("ExtraTypeData")), Size(e->findChild<QLineEdit*>("Size")),
          Precision(e->findChild<QLineEdit*>("Precision")), Scale(e->findChild<QLineEdit*>("Scale")),
          BlobSubType(e->findChild<QLineEdit*>("BlobSubType")), SegmentSize(e->findChild<QLineEdit*>("SegmentSize")),
          Nullable(e->findChild<QCheckBox*>("Nullable")), DefaultValue(e->findChild<QComboBox*>("DefaultValue")),
          Charset(e->findChild<QComboBox*>("Charset")), Collation(e->findChild<QComboBox*>("Collation")),
          Check(e->findChild<QPlainTextEdit*>("Check"))
    {
    }
    QLineEdit* DomainName;
    QComboBox* DataType;
    QStackedWidget* ExtraTypeData;
    QLineEdit *Size, *Precision, *Scale, *BlobSubType, *SegmentSize;
    QCheckBox* Nullable;
    QComboBox *DefaultValue, *Charset, *Collation;
    QPlainTextEdit* Check;
    // Lets the tests write ui->Size as well as ui.Size.
    Controls* operator->() { return this; }
};

// One row of rdb$fields as text, to compare a domain before and after.
QString StoredDomain(EditorDatabases& dbs, const QString& name)
{
    // Joins 13 columns with '/' and turns nulls into '', so a null and an empty column read alike.
    // For numeric(15,2) not null default 0 it gives "16/1/8/-2/15///1///DEFAULT 0/CHECK (value >=
    // 0)/...", as checked below. The text columns are cast to varchar(100), so only their first
    // 100 characters are compared. Callers treat an empty result as no such domain.
    return dbs.Scalar(QStringLiteral(
                          "select f.rdb$field_type || '/' || coalesce(f.rdb$field_sub_type, '') || '/' || "
                          "coalesce(f.rdb$field_length, '') || '/' || coalesce(f.rdb$field_scale, '') || '/' || "
                          "coalesce(f.rdb$field_precision, '') || '/' || coalesce(f.rdb$character_set_id, '') || '/' || "
                          "coalesce(f.rdb$collation_id, '') || '/' || coalesce(f.rdb$null_flag, '') || '/' || "
                          "coalesce(f.rdb$segment_length, '') || '/' || coalesce(f.rdb$dimensions, '') || '/' || "
                          "coalesce(cast(f.rdb$default_source as varchar(100)), '') || '/' || "
                          "coalesce(cast(f.rdb$validation_source as varchar(100)), '') || '/' || "
                          "coalesce(cast(f.rdb$description as varchar(100)), '') "
                          "from rdb$fields f where f.rdb$field_name = '%1'")
                          .arg(name));
}

struct UnchangedCase {
    const char* name;
    int dialect;
    const char* create;
    const char* domain;
    // The DataType combo's text after loading, such as "TimeStamp" for a timestamp domain.
    const char* typeItem;    // what the type list shows
    // The character set and collation shown (checked for text types): the ones stored, also when they
    // are the database's (the fixture's databases default to UTF8).
    const char* charset = nullptr;
    const char* collation = nullptr;
};

// Each entry is a kind of stored domain that must load and compile back to the identical
// rdb$fields row.
const UnchangedCase kUnchanged[] = {
    {"bigint", 3, "create domain D_BIG bigint check (value >= 0)", "D_BIG", "Bigint"},
    {"boolean", 3, "create domain D_FLAG boolean default true not null", "D_FLAG", "Boolean"},
    {"boolean in dialect 1", 1, "create domain D_FLAG boolean", "D_FLAG", "Boolean"},
    {"numeric 15 2", 3, "create domain D_MONEY numeric(15,2) default 0", "D_MONEY", "Numeric"},
    {"dialect 1 numeric", 1, "create domain D_MONEY numeric(15,2)", "D_MONEY", "Numeric"},
    {"text blob with segment", 3, "create domain D_MEMO blob sub_type 1 segment size 100", "D_MEMO", "Blob", "UTF8",
     "UTF8"},
    {"varchar with set and collation", 3,
     "create domain D_NAME varchar(20) character set win1251 default 'x' check (value > '') collate win1251_ua",
     "D_NAME", "Varchar", "WIN1251", "WIN1251_UA"},
    {"varchar in the database's set", 3, "create domain D_PHONE varchar(20)", "D_PHONE", "Varchar", "UTF8", "UTF8"},
    {"varchar with set none", 3, "create domain D_PHONE varchar(20) character set none", "D_PHONE", "Varchar", "NONE",
     "NONE"},
    {"char with the database's set and another collation", 3,
     "create domain D_CODE char(3) collate unicode_ci", "D_CODE", "Char", "UTF8", "UNICODE_CI"},
    {"array", 3, "create domain D_ARR integer[1:3,0:4]", "D_ARR", "Integer"},
    {"timestamp", 3, "create domain D_TS timestamp default current_timestamp", "D_TS", "TimeStamp"},
};

class DomainUnchanged : public ::testing::TestWithParam<UnchangedCase> {};

TEST_P(DomainUnchanged, LoadedAndCompiledStaysTheSame)
{
    const UnchangedCase& c = GetParam();
    EditorDatabases dbs({QString::fromUtf8(c.create)}, c.dialect);
    const QString name = QString::fromUtf8(c.domain);
    const QString before = StoredDomain(dbs, name);
    ASSERT_FALSE(before.isEmpty());
    auto e = OpenEditor<TDomainEditor>(name, 0, c.dialect);
    Controls ui(e.get());
    EXPECT_EQ(ui.DataType->currentText(), QString::fromUtf8(c.typeItem));
    if (c.charset) {
        EXPECT_EQ(ui.Charset->currentText(), QString::fromUtf8(c.charset));
        EXPECT_EQ(ui.Collation->currentText(), QString::fromUtf8(c.collation));
    }
    // Loading the domain into the controls must not count as a change.
    EXPECT_FALSE(e->Modified);
    // Forces Compile to run with nothing edited; the row must still be identical afterwards and no
    // message or question may appear.
    e->MarkModified();
    EXPECT_TRUE(e->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_TRUE(dbs.answers.Messages().isEmpty()) << MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_EQ(StoredDomain(dbs, name), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DomainUnchanged, ::testing::ValuesIn(kUnchanged), ksntest::CaseName());

TEST(DomainEditor, NewNumericDomainWithEverything)
{
    EditorDatabases dbs;
    auto e = OpenEditor<TDomainEditor>(QString());
    Controls ui(e.get());
    ui.DomainName->setText("D_MONEY");
    ui.DataType->setCurrentText("Numeric");
    // Choosing Numeric shows page 2 of the extra type data, with precision 15 and scale 2 filled
    // in by default.
    EXPECT_EQ(ui.ExtraTypeData->currentIndex(), 2);
    EXPECT_EQ(ui.Precision->text(), "15");
    EXPECT_EQ(ui.Scale->text(), "2");
    // The character set combo is disabled for a numeric type.
    EXPECT_FALSE(ui.Charset->isEnabled());
    ui.Nullable->setChecked(false);
    ui.DefaultValue->setEditText("0");
    ui.Check->setPlainText("value >= 0");
    e->Description()->setPlainText("money's worth");
    ASSERT_TRUE(e->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
    // Field type 16, subtype 1, length 8, scale -2, precision 15, no character set or collation,
    // null flag 1 from the unchecked Nullable, and default and check stored with their keywords.
    EXPECT_EQ(StoredDomain(dbs, "D_MONEY").toStdString(), "16/1/8/-2/15///1///DEFAULT 0/CHECK (value >= 0)/money's worth");
    // After the first successful compile the editor treats the domain as an existing one: IsNew is
    // cleared, ObjectName is set and the name can no longer be edited.
    EXPECT_FALSE(e->IsNew);
    EXPECT_EQ(e->ObjectName, "D_MONEY");
    EXPECT_TRUE(ui.DomainName->isReadOnly());
    // Compiled again, it is an existing domain: only what changed is altered.
    ui.DefaultValue->setEditText("1");
    ASSERT_TRUE(e->Compile());
    EXPECT_EQ(StoredDomain(dbs, "D_MONEY").toStdString(), "16/1/8/-2/15///1///DEFAULT 1/CHECK (value >= 0)/money's worth");
}

TEST(DomainEditor, ANewDomainStartsNullableAsNewFieldsDo)
{
    for (bool nullable : {true, false}) {
        SCOPED_TRACE(nullable);
        EditorDatabases dbs;
        // The option decides whether Nullable starts checked; each value is tried on a fresh
        // database, and a missing null flag reads as 0 through coalesce.
        MutableOptions().TableFieldsDefaultNull = nullable;
        auto e = OpenEditor<TDomainEditor>(QString());
        Controls ui(e.get());
        EXPECT_EQ(ui.Nullable->isChecked(), nullable);
        ui.DomainName->setText("D_N");
        ASSERT_TRUE(e->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
        EXPECT_EQ(dbs.Scalar("select coalesce(rdb$null_flag, 0) from rdb$fields where rdb$field_name = 'D_N'"),
                  nullable ? "0" : "1");
    }
}

TEST(DomainEditor, NameChecksAndTheKeywordQuestion)
{
    // answers are the results handed to the questions in order; messages are every text shown
    // during Compile; stored is the domain expected afterwards.
    struct Case {
        const char* name;
        int dialect;
        const char* typed;
        QList<int> answers;
        QStringList messages;
        const char* stored;   // the domain created; "" for none
    };
    const QList<Case> cases = {
        {"empty name", 3, "", {}, {"Domain Name cannot be empty !"}, ""},
        {"keyword answered No", 3, "DATE", {mrNo}, {"\"DATE\" is an Interbase keyword. Do you want to continue ?"}, ""},
        {"keyword answered Yes", 3, "DATE", {mrYes},
         {"\"DATE\" is an Interbase keyword. Do you want to continue ?"}, "DATE"},
        {"blank in dialect 1", 1, "MY DOMAIN", {}, {"\"MY DOMAIN\" is not valid indentifier !"}, ""},
        {"blank in dialect 3 is quoted", 3, "My Domain", {}, {}, "My Domain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDatabases dbs({}, c.dialect);
        auto e = OpenEditor<TDomainEditor>(QString(), 0, c.dialect);
        Controls(e.get()).DomainName->setText(c.typed);
        // Set before Compile, so the questions raised during Compile receive these answers.
        dbs.answers.AnswerMessages(c.answers);
        // Compile succeeds exactly when a domain is expected to be created.
        EXPECT_EQ(e->Compile(), *c.stored != 0);
        EXPECT_EQ(MessageTexts(dbs.answers), c.messages);
        // Counts the non-system domains, so a failed compile must leave none behind.
        EXPECT_EQ(dbs.Scalar("select count(*) from rdb$fields where rdb$system_flag = 0 and rdb$field_name not "
                             "starting 'RDB$'"),
                  *c.stored ? "1" : "0");
        if (*c.stored)
            EXPECT_EQ(dbs.Scalar(QStringLiteral("select count(*) from rdb$fields where rdb$field_name = '%1'")
                                     .arg(QString::fromUtf8(c.stored))),
                      "1");
    }
}

TEST(DomainEditor, NumbersThatAreNoNumbersRunNothing)
{
    EditorDatabases dbs;
    auto e = OpenEditor<TDomainEditor>(QString());
    Controls ui(e.get());
    ui.DomainName->setText("D_V");
    ui.DataType->setCurrentText("Varchar");
    // The second character is the letter O, not a zero; Compile refuses before running any
    // statement and the editor stays new.
    ui.Size->setText("1O");
    EXPECT_FALSE(e->Compile());
    EXPECT_EQ(MessageTexts(dbs.answers), QStringList{"Size: \"1O\" is not a valid integer value."});
    EXPECT_EQ(dbs.Scalar("select count(*) from rdb$fields where rdb$field_name = 'D_V'"), "0");
    EXPECT_TRUE(e->IsNew);
}

TEST(DomainEditor, AFailingSecondStatementChangesNothing)
{
    // Changing both default and check gives several statements, and the invalid check makes a
    // later one fail. Because all of them run in one transaction, the row is unchanged, one
    // message reports the parse error, and the editor is still marked modified.
    EditorDatabases dbs({"create domain D integer default 1 check (value > 0)"});
    const QString before = StoredDomain(dbs, "D");
    auto e = OpenEditor<TDomainEditor>("D");
    Controls(e.get()).DefaultValue->setEditText("2");
    Controls(e.get()).Check->setPlainText("value >");
    EXPECT_FALSE(e->Compile());
    ASSERT_EQ(dbs.answers.Messages().size(), 1);
    EXPECT_TRUE(dbs.answers.Messages()[0].Text.contains("Token unknown")) << dbs.answers.Messages()[0].Text.toStdString();
    EXPECT_EQ(StoredDomain(dbs, "D"), before);
    EXPECT_TRUE(e->Modified);
}

TEST(DomainEditor, TypeChangesAndTheirQuestion)
{
    EditorDatabases dbs({"create domain D varchar(10) character set win1251"});
    auto e = OpenEditor<TDomainEditor>("D");
    Controls ui(e.get());
    EXPECT_EQ(ui.Size->text(), "10");
    EXPECT_EQ(ui.Charset->currentText(), "WIN1251");
    ui.Size->setText("20");
    ASSERT_TRUE(e->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
    // The length is the new 20, and the character set id is unchanged from the one stored.
    EXPECT_EQ(dbs.Scalar("select rdb$character_length || '/' || rdb$character_set_id from rdb$fields where "
                         "rdb$field_name = 'D'"),
              "20/52");
    // This question names "Varchar(20)", the size compiled just above, so the comparison is made
    // against the freshly stored state; answered no, Compile fails and the field type read back is
    // unchanged.
    ui.DataType->setCurrentText("Integer");
    dbs.answers.AnswerMessages({mrNo});
    EXPECT_FALSE(e->Compile());
    EXPECT_EQ(MessageTexts(dbs.answers), QStringList{"You can't change domain type from \"Varchar(20)\" to "
                                                     "\"Integer\". Do you want to continue without change domain "
                                                     "datatype ?"});
    EXPECT_EQ(dbs.Scalar("select rdb$field_type from rdb$fields where rdb$field_name = 'D'"), "37");
}

TEST(DomainEditor, DescriptionOnlyAndCleared)
{
    EditorDatabases dbs({"create domain D integer"});
    auto e = OpenEditor<TDomainEditor>("D");
    // Editing only the description marks the editor modified and needs no ALTER DOMAIN.
    e->Description()->setPlainText("first");
    EXPECT_TRUE(e->Modified);
    ASSERT_TRUE(e->Compile());
    EXPECT_EQ(dbs.Scalar("select rdb$description from rdb$fields where rdb$field_name = 'D'"), "first");
    // A cleared description is stored as NULL, not as an empty string.
    e->Description()->setPlainText("");
    ASSERT_TRUE(e->Compile());
    EXPECT_EQ(dbs.Scalar("select coalesce(rdb$description, '<null>') from rdb$fields where rdb$field_name = 'D'"),
              "<null>");
}

TEST(DomainEditor, MetadataPageBreaksAfterTheNameAndShowsTheEditedDomain)
{
    // The name holds a blank and the word AS; the Metadata page quotes it, breaks the line with
    // \r\n after "AS ", and shows the default 5 before it is compiled.
    EditorDatabases dbs({"create domain \"HAS AS\" integer"});
    auto e = OpenEditor<TDomainEditor>("HAS AS");
    Controls(e.get()).DefaultValue->setEditText("5");
    e->PagesEditor()->setCurrentWidget(e->TabMetadata());
    EXPECT_EQ(e->MetadataText()->Text(), "CREATE DOMAIN \"HAS AS\" AS \r\nInteger DEFAULT 5");
}

TEST(DomainEditor, BlobInDialect1ShowsSubtypeAndSegment)
{
    EditorDatabases dbs({}, 1);
    auto e = OpenEditor<TDomainEditor>(QString(), 0, 1);
    Controls ui(e.get());
    ui.DomainName->setText("D_MEMO");
    // In dialect 1 the Blob item sits at index 9; choosing it shows page 3 and enables the
    // character set.
    ui.DataType->setCurrentIndex(9);
    EXPECT_EQ(ui.DataType->currentText(), "Blob");
    EXPECT_EQ(ui.ExtraTypeData->currentIndex(), 3);
    EXPECT_TRUE(ui.Charset->isEnabled());
    // With no segment size given, the composed type has only the subtype, which defaults to 0.
    EXPECT_EQ(e->ComposeDataType(), "Blob SUB_TYPE 0");
    ui.BlobSubType->setText("1");
    ui.SegmentSize->setText("512");
    EXPECT_EQ(e->ComposeDataType(), "Blob SUB_TYPE 1 SEGMENT SIZE 512");
    ASSERT_TRUE(e->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
    EXPECT_EQ(dbs.Scalar("select rdb$field_sub_type || '/' || rdb$segment_length from rdb$fields where "
                         "rdb$field_name = 'D_MEMO'"),
              "1/512");
}

TEST(DomainEditor, ANewDomainListsCharacterSetsAndCollationsFollowTheSet)
{
    EditorDatabases dbs;
    auto e = OpenEditor<TDomainEditor>(QString());
    Controls ui(e.get());
    // A new domain lists more than one character set and starts on the first.
    ASSERT_GT(ui.Charset->count(), 1);
    EXPECT_EQ(ui.Charset->currentIndex(), 0);
    // Changing the set refills the collations with that set's own: WIN1251_UA appears and
    // UNICODE_CI does not.
    ui.Charset->setCurrentText("WIN1251");
    EXPECT_GE(ui.Collation->findText("WIN1251_UA"), 0);
    EXPECT_LT(ui.Collation->findText("UNICODE_CI"), 0);
    ui.DomainName->setText("D_UA");
    ui.DataType->setCurrentText("Varchar");
    ui.Size->setText("5");
    ui.Collation->setCurrentText("WIN1251_UA");
    ASSERT_TRUE(e->Compile()) << MessageTexts(dbs.answers).join("\n").toStdString();
    // Collation ids are only unique within a character set, so the join matches on both ids.
    EXPECT_EQ(dbs.Scalar("select c.rdb$collation_name from rdb$fields f join rdb$collations c on "
                         "c.rdb$collation_id = f.rdb$collation_id and c.rdb$character_set_id = f.rdb$character_set_id "
                         "where f.rdb$field_name = 'D_UA'").trimmed(),
              "WIN1251_UA");
}

} // namespace
