// The OK checks of the field and constraint dialogs and the foreign-key dialog's candidate lists.
#include <gtest/gtest.h>

#include "editors/TableDialogChecks.h"
#include "model/SQLDomainList.h"
#include "support/CaseName.h"

namespace {

// name labels the generated test through CaseName. message is empty when no rule fails. By
// position, as the case names show, input holds the name, the type index (-1 for none), a domain
// flag, the size text, the precision and scale texts, and a computed flag.
struct FieldCase {
    const char* name;
    TFieldDialogInput input;
    const char* message;
};

class FieldChecks : public ::testing::TestWithParam<FieldCase> {};

// Only the first failing rule's message is returned. The name check comes before any type rule, so
// computed_still_needs_a_name fails on its empty name.
TEST_P(FieldChecks, FirstFailingRule)
{
    EXPECT_EQ(CheckFieldDialog(GetParam().input).toStdString(), GetParam().message);
}

// Worked cases: numeric_5_6 has precision 5 and scale 6, so 5 < 6 gives the precision/scale
// message. In decimal_zero the precision "0" fails before any scale comparison. Type indexes 2 and
// 3 need a size, 4 and 5 need precision and scale, and index 0 needs neither, so its empty size
// passes. A blank name "  " counts as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldChecks,
    ::testing::Values(
        FieldCase{"empty_name", {"  ", 0}, "Field name cannot be empty !"},
        FieldCase{"no_type_no_domain", {"A", -1, false}, "Please select field datatype !"},
        FieldCase{"domain_only", {"A", -1, true}, ""},
        FieldCase{"char_without_size", {"A", 2, false, ""}, "Field size not specified !"},
        FieldCase{"char_zero", {"A", 2, false, "0"}, "Field size must be greater than zero !"},
        FieldCase{"varchar_ok", {"A", 3, false, "20"}, ""},
        FieldCase{"numeric_without_scale", {"A", 5, false, "", "5", ""}, "Field size not specified !"},
        FieldCase{"numeric_5_6", {"A", 5, false, "", "5", "6"}, "Field precision cannot be less than scale !"},
        FieldCase{"decimal_zero", {"A", 4, false, "", "0", "0"}, "Field precision must be greater than zero !"},
        FieldCase{"numeric_15_2", {"A", 5, false, "", "15", "2"}, ""},
        FieldCase{"integer_ignores_size", {"A", 0, false, ""}, ""},
        FieldCase{"computed_without_type", {"A", -1, false, "", "", "", true}, ""},
        FieldCase{"computed_still_needs_a_name", {"", -1, false, "", "", "", true}, "Field name cannot be empty !"}),
    ksntest::CaseName());

// The dialect decides whether a blank inside the name is accepted: dialect 1 rejects "a b" and
// dialect 3 takes it.
struct NameCase {
    const char* name;
    TNamedDialog dialog;
    const char* typed;
    int dialect;
    const char* message;
};

class NameChecks : public ::testing::TestWithParam<NameCase> {};

// Each dialog kind has its own wording, so the messages differ in case and trailing " !". Names of
// only spaces count as empty in either dialect.
TEST_P(NameChecks, Message)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(CheckConstraintName(c.dialog, c.typed, c.dialect).toStdString(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameChecks,
    ::testing::Values(
        NameCase{"fk_empty", TNamedDialog::ForeignKey, " ", 3, "Empty Foreign Key Name !"},
        NameCase{"fk_blank_dialect1", TNamedDialog::ForeignKey, "a b", 1, "\"a b\" is not valid Foreign Key Name !"},
        NameCase{"fk_blank_dialect3", TNamedDialog::ForeignKey, "a b", 3, ""},
        NameCase{"index_empty", TNamedDialog::Index, "", 1, "Index name cannot be empty !"},
        NameCase{"index_blank_dialect1", TNamedDialog::Index, "a b", 1, "\"a b\" is not valid index name !"},
        NameCase{"index_blank_dialect3", TNamedDialog::Index, "a b", 3, ""},
        NameCase{"unique_empty", TNamedDialog::Unique, "", 3, "Constraint name cannot be empty !"},
        NameCase{"unique_blank_dialect1", TNamedDialog::Unique, "a b", 1,
                 "\"a b\" is not valid constraint name !"},
        NameCase{"check_empty", TNamedDialog::Check, "  ", 3, "Check Constraint name cannot be empty !"},
        NameCase{"check_blank_dialect1", TNamedDialog::Check, "a b", 1, "\"a b\" is not valid check name"},
        NameCase{"check_plain_dialect1", TNamedDialog::Check, "CK_1", 1, ""}),
    ksntest::CaseName());

// CheckForeignKeySelection tests the referenced table before the fields. ForeignKeyComplete takes
// name, own fields, referenced table and constraint, and is false as soon as any one of the four
// is empty.
TEST(ForeignKeyDialog, SelectionChecksAndCompleteness)
{
    EXPECT_EQ(CheckForeignKeySelection("", {"A"}), "Referenced Table not selected !");
    EXPECT_EQ(CheckForeignKeySelection("P", {}), "None of fields selected !");
    EXPECT_EQ(CheckForeignKeySelection("P", {"A"}), "");
    EXPECT_FALSE(ForeignKeyComplete("", {"A"}, "P", "PK_P"));
    EXPECT_FALSE(ForeignKeyComplete("FK", {}, "P", "PK_P"));
    EXPECT_FALSE(ForeignKeyComplete("FK", {"A"}, "", "PK_P"));
    EXPECT_FALSE(ForeignKeyComplete("FK", {"A"}, "P", ""));
    EXPECT_TRUE(ForeignKeyComplete("FK", {"A"}, "P", "PK_P"));
}

// KeyTables keeps first-seen order without repeats and compares case-sensitively, so "p" is a
// table apart from "P". The RDB$ and SEC$ tables are left out. KeyColumns matches the table
// case-sensitively too: PK_LOWER belongs to "p", so asking for it under "P" gives nothing.
TEST(ForeignKeyDialog, CandidateListsAreDistinctInKeyOrder)
{
    TTableUniqueList keys;
    keys.AddKeySegment("P", "PK_P", "ID1");
    keys.AddKeySegment("P", "PK_P", "ID2");
    keys.AddKeySegment("P", "UQ_P", "CODE");
    keys.AddKeySegment("Q", "PK_Q", "ID");
    keys.AddKeySegment("p", "PK_LOWER", "X");
    keys.AddKeySegment("RDB$RELATIONS", "RDB$INDEX_0", "RDB$RELATION_NAME");
    keys.AddKeySegment("SEC$USERS", "SEC$KEY", "SEC$USER_NAME");
    EXPECT_EQ(KeyTables(keys), (QStringList{"P", "Q", "p"}));
    EXPECT_EQ(KeyConstraints(keys, "P"), (QStringList{"PK_P", "UQ_P"}));
    EXPECT_EQ(KeyConstraints(keys, "Q"), QStringList{"PK_Q"});
    EXPECT_EQ(KeyColumns(keys, "P", "PK_P"), (QStringList{"ID1", "ID2"}));
    EXPECT_EQ(KeyColumns(keys, "P", "PK_LOWER"), QStringList{});
}

TEST(FieldDialog, SizeFieldsKeepDigitsOnly)
{
    // Letters, the blank and the comma are dropped, leaving "1234".
    EXPECT_EQ(DigitsOnly("1a2 3,4"), "1234");
    // A non-ASCII digit is dropped as well, so only ASCII digits pass.
    EXPECT_EQ(DigitsOnly("٣"), "");
}

} // namespace
