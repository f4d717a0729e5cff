// Trigger types as Firebird 3 stores them, decoded and written back without a database.
#include <gtest/gtest.h>

#include "QtPrint.h"
#include "support/CaseName.h"
#include "model/SQLTrigger.h"

namespace {

// One stored trigger type and what SetTriggerType, TriggerTypeText and TriggerTypeCaption must
// make of it.
struct TypeCase {
    const char* name;
    qint64 storedType;
    QList<int> styles;       // UTStyles expected
    int style;               // TriggerStyle expected (-1: left alone)
    const char* text;        // TriggerTypeText
    const char* caption;     // summary caption
};

// Single-event codes set TriggerStyle and leave UTStyles empty. Multi-event codes fill UTStyles
// and leave TriggerStyle alone, so 17 (before insert or update) gives {0, 2}. Connect, transaction
// and DDL codes set neither. Multi-event text keeps two blanks after BEFORE or AFTER, and the last
// two codes need more than 32 bits.
const TypeCase kTypes[] = {
    {"single event after update", 4, {}, 3, "AFTER UPDATE", "After Update"},
    {"single event before insert", 1, {}, 0, "BEFORE INSERT", "Before Insert"},
    {"before insert or update", 17, {0, 2}, -1, "BEFORE  INSERT OR UPDATE", "Before Insert Or Update"},
    {"after insert or update or delete", 114, {1, 3, 5}, -1, "AFTER  INSERT OR UPDATE OR DELETE",
     "After Insert Or Update Or Delete"},
    {"on connect", 8192, {}, -1, "ON CONNECT", "On Connect"},
    {"on transaction commit", 8195, {}, -1, "ON TRANSACTION COMMIT", "On Transaction Commit"},
    {"ddl before create or alter table", 16390, {}, -1, "BEFORE CREATE TABLE OR ALTER TABLE",
     "Before Create Table Or Alter Table"},
    {"ddl before drop sequence (bit 33)", 8589950976LL, {}, -1, "BEFORE DROP SEQUENCE", "Before Drop Sequence"},
    {"ddl after any statement", 9223372036854767615LL, {}, -1, "AFTER ANY DDL STATEMENT", "After Any Ddl Statement"},
};

class TriggerTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TriggerTypeTest, DecodesAndWritesTheStoredType)
{
    const TypeCase& c = GetParam();
    TSQLTrigger t;
    // 200 matches no expected style, so it survives only when SetTriggerType leaves TriggerStyle
    // untouched.
    t.TriggerStyle = 200;
    t.SetTriggerType(c.storedType);
    // Nothing relies on the order values() returns; sorting makes the comparison exact.
    QList<int> styles = t.UTStyles.values();
    std::sort(styles.begin(), styles.end());
    EXPECT_EQ(styles, c.styles);
    if (c.style >= 0)
        EXPECT_EQ(t.TriggerStyle, c.style);
    else
        EXPECT_EQ(t.TriggerStyle, 200);
    QString text;
    TSQLTrigger::TriggerTypeText(&t, text);
    EXPECT_EQ(text, QString::fromLatin1(c.text));
    EXPECT_EQ(TSQLTrigger::TriggerTypeCaption(c.storedType), QString::fromLatin1(c.caption));
}

INSTANTIATE_TEST_SUITE_P(Types, TriggerTypeTest, ::testing::ValuesIn(kTypes), ksntest::CaseName());

TEST(TriggerDDL, InactiveTableTriggerAtPositionZero)
{
    TSQLTrigger t;
    t.SetName(QStringLiteral("TRG"));
    t.TableName = QStringLiteral("T1");
    t.IsActive = false;
    t.SetTriggerType(3);  // BEFORE UPDATE
    t.Source = QStringLiteral("  new.a = 1;\n");
    QString ddl;
    // true builds CREATE with FOR and the table, false builds ALTER, which names no table. The
    // body is wrapped in begin and end with CRLF, while the source keeps its own line breaks;
    // TriggerSequence was never set, hence POSITION 0.
    TSQLTrigger::BuildTriggerDDL(&t, true, ddl);
    EXPECT_EQ(ddl, QStringLiteral("CREATE TRIGGER TRG FOR T1\r\nINACTIVE BEFORE UPDATE POSITION 0\r\nAS\r\n"
                                  "\r\nbegin\r\n  new.a = 1;\n\r\nend"));
    TSQLTrigger::BuildTriggerDDL(&t, false, ddl);
    EXPECT_TRUE(ddl.startsWith(QStringLiteral("ALTER TRIGGER TRG\r\nINACTIVE BEFORE UPDATE POSITION 0\r\nAS")));
}

TEST(TriggerDDL, DatabaseTriggerHasNoTableAndADescriptionCannotCloseItsComment)
{
    TSQLTrigger t;
    t.SetName(QStringLiteral("ON_CONN"));
    t.IsActive = true;
    t.SetTriggerType(8192);
    t.Description = QStringLiteral("opens */ drop table x; /*");
    QString ddl;
    t.GetDDL(ddl);
    EXPECT_TRUE(ddl.contains(QStringLiteral("CREATE TRIGGER ON_CONN\r\nACTIVE ON CONNECT POSITION 0\r\n")));
    EXPECT_FALSE(ddl.contains(QStringLiteral("FOR ")));
    EXPECT_EQ(ddl.count(QStringLiteral("*/")), 1);
    TSQLTrigger::BuildTriggerDDL(&t, false, ddl);
    // The ALTER form of a database trigger names no event, only its state and position.
    EXPECT_TRUE(ddl.contains(QStringLiteral("ALTER TRIGGER ON_CONN\r\nACTIVE POSITION 0\r\nAS\r\n")));
}

TEST(TriggerAssign, CopiesEventsDatabaseTypeAndLocalCharsets)
{
    TSQLTrigger a;
    a.SetName(QStringLiteral("A"));
    a.SetTriggerType(114);
    a.LocalParameters.AddParam(QStringLiteral("V"), QStringLiteral("VARCHAR(10)"), -1);
    a.LocalParameters.GetParam(0)->Charset = QStringLiteral("WIN1252");
    TSQLTrigger b;
    // Assign carries the event set and each local's charset, not only names and types.
    b.Assign(&a);
    EXPECT_EQ(b.UTStyles, a.UTStyles);
    ASSERT_EQ(b.LocalParameters.Count(), 1);
    EXPECT_EQ(b.LocalParameters.GetParam(0)->Charset, QStringLiteral("WIN1252"));
    TSQLTrigger d;
    d.SetTriggerType(16390);
    // A later Assign from a DDL trigger sets DBTriggerType and clears the UTStyles left by the
    // first Assign.
    b.Assign(&d);
    EXPECT_EQ(b.DBTriggerType, 16390);
    EXPECT_TRUE(b.UTStyles.isEmpty());
}

} // namespace
