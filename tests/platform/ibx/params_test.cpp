// Named-parameter splitting: what becomes a marker and what is left alone.
#include <gtest/gtest.h>

#include "platform/ibx/IBSQL.h"
#include "support/CaseName.h"

namespace {

// One table row: the SQL handed to IBPreprocessParams, the text it must return with each named
// parameter turned into a ? marker, and the parameter names expected in marker order.
struct Case {
    const char* name;
    const char* sql;
    const char* sent;
    // Empty means no names at all. A leading comma, as in ",B", means two entries with the first
    // empty: a plain ? keeps its slot in the list with an empty name.
    const char* names;  // comma-separated
};

// Unquoted names come back upper-cased (":Bee" gives "BEE") and a quoted name keeps its case
// ("Mixed"). Colons inside string literals, quoted identifiers and comments stay as they are.
const Case kCases[] = {
    {"plain names", "select * from t where a = :a and b = :Bee", "select * from t where a = ? and b = ?", "A,BEE"},
    {"a name used twice", "update t set x = :v where y = :v", "update t set x = ? where y = ?", "V,V"},
    {"colon inside a string literal", "select ':nope' from t where a = :yes", "select ':nope' from t where a = ?", "YES"},
    {"doubled quote inside a literal", "select 'it''s :x' from t", "select 'it''s :x' from t", ""},
    {"colon inside a quoted name", "select \"a:b\" from t", "select \"a:b\" from t", ""},
    {"line comment", "select 1 from t -- :c\nwhere a = :d", "select 1 from t -- :c\nwhere a = ?", "D"},
    {"block comment", "select /* :c */ 1 from t where a=:d", "select /* :c */ 1 from t where a=?", "D"},
    {"quoted parameter name", "insert into t values (:\"Mixed\")", "insert into t values (?)", "Mixed"},
    {"question marks keep their place", "insert into t values (?, :b)", "insert into t values (?, ?)", ",B"},
    {"time literal untouched", "select time '10:30:00' from rdb$database", "select time '10:30:00' from rdb$database", ""},
    {"lone colon", "select a : b", "select a : b", ""},
    {"names with dollar and digits", "select :x$1 from t", "select ? from t", "X$1"},
};

// Found by gtest through argument-dependent lookup, so a failing case is reported by its name
// rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ParamSplit : public ::testing::TestWithParam<Case> {};

TEST_P(ParamSplit, MarkersAndNames)
{
    const Case& c = GetParam();
    QStringList names;
    QList<bool> quoted;
    EXPECT_EQ(IBPreprocessParams(c.sql, &names, &quoted), QByteArray(c.sent));
    EXPECT_EQ(names.join(','), QString::fromUtf8(c.names));
    // One quoted flag is kept per name, including the empty entries for plain ? markers, so the
    // two lists must always be the same length.
    EXPECT_EQ(quoted.size(), names.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, ParamSplit, ::testing::ValuesIn(kCases), ksntest::CaseName());

} // namespace
