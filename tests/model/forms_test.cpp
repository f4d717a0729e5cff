// The XML form in the node tree and the old binary stream form.
#include <gtest/gtest.h>

#include <QBuffer>

#include "ModelFixture.h"
#include "core/StreamProcs.h"
#include "core/qelXMLTree.h"
#include "model/SQLConstraints.h"
#include "model/SQLProcedure.h"
#include "model/SQLTable.h"

using modeltest::ModelTest;

namespace {

// Uses the shared model fixture unchanged; every test below builds its own objects, so no per-test
// setup is needed.
class Forms : public ModelTest {};

TEST_F(Forms, FieldXmlEscapesAngleBrackets)
{
    // Every text member is set so that the load from the node can be checked against each one.
    TSQLField f;
    f.FieldName = "F";
    f.DataType = "D_NAME <varchar(20)>";
    f.IsNull = true;
    f.DefaultSource = "'x'";
    f.Description = "desc";
    f.CharsetName = "UTF8";
    TqelXMLNode node("Field");
    f.SaveToXML(&node);
    // In the saved attribute, each '<' is written as "---" and each '>' as "===", so "D_NAME
    // <varchar(20)>" becomes "D_NAME ---varchar(20)===".
    EXPECT_EQ(node.GetAttributeValue("DataType", QVariant()).toString(), "D_NAME ---varchar(20)===");
    // The default source is stored as a child element flagged as text rather than as an attribute.
    EXPECT_EQ(node.FindChild("DefaultSource")->TextFlag(), 1);
    TSQLField g;
    g.LoadFromXML(&node);
    // Loading turns the substitutes back into angle brackets, so the original type text comes back
    // unchanged.
    EXPECT_EQ(g.DataType, f.DataType);
    EXPECT_TRUE(g.IsNull);
    EXPECT_EQ(g.DefaultSource, "'x'");
    EXPECT_EQ(g.Description, "desc");
    EXPECT_EQ(g.CharsetName, "UTF8");
}

TEST_F(Forms, ListElementsAndNames)
{
    TSQLTable t("T");
    t.Fields.AddField("A", "INTEGER", 8, 3);
    t.PrimaryKeyFields = {"A"};
    t.SetPrimaryKeyName("PK_T");
    t.UniqueConstraints.AddUnique("U", "A");
    t.CheckConstraints.AddCheck("C", "(A > 0)");
    t.Indices.AddIndex("I", "A", false, true, false);
    t.ForeignKeys.AddForeignKey("F", "A", "T", "R", "X", "CASCADE", "SET NULL");
    TqelXMLNode root("Table");
    t.SaveToXML(&root);
    // These element names, spellings included, are the ones the saved form uses and the loader
    // looks for.
    for (const char* element : {"ObjectName", "Fields", "PrimaryKeyFields", "UniqueConstraints", "CheckConstraints",
                                "Indicies", "ForeignKeys"})
        EXPECT_NE(root.FindChild(element), nullptr) << element;
    EXPECT_EQ(root.FindChild("Fields")->GetAttributeValue("ItemCount", 0).toInt(), 1);
    // The fields list counts its items under "ItemCount" while the index list uses "ItemsCount".
    EXPECT_EQ(root.FindChild("Indicies")->GetAttributeValue("ItemsCount", 0).toInt(), 1);
    EXPECT_EQ(root.FindChild("Indicies")->FirstChild()->Name(), "Table_Index");
    EXPECT_EQ(root.FindChild("ForeignKeys")->FirstChild()->Name(), "Foreign_Key");
    EXPECT_EQ(root.FindChild("CheckConstraints")->FirstChild()->Name(), "CheckConstraint");

    TSQLTable back;
    back.LoadFromXML(&root);
    // Comparing the generated DDL checks the whole table after the round trip in one step.
    EXPECT_EQ(back.DDL(), t.DDL());
    EXPECT_EQ(back.PrimaryKeyName, "PK_T");
    // Active comes back false, matching the flags passed to AddIndex above.
    EXPECT_FALSE(back.Indices[0]->Active);
    EXPECT_EQ(back.ForeignKeys[0]->DeleteAction, "SET NULL");
    // A member never set before saving stays empty after loading.
    EXPECT_TRUE(back.ExternalFile.isEmpty());
}

// The stream form is only read; this writes what an older version wrote.
struct StreamWriter {
    // A read-write buffer lets the test write records and then hand the same device to the loader.
    QBuffer buffer;
    StreamWriter() { buffer.open(QIODevice::ReadWrite); }
    // Both writers return the writer itself so that a record can be written as one chain.
    StreamWriter& s(const QString& v)
    {
        WriteStreamString(buffer, v);
        return *this;
    }
    StreamWriter& i(int v)
    {
        WriteStreamInteger(buffer, v);
        return *this;
    }
    // Seeking back to the start is needed because writing leaves the position at the end, where
    // the loader would find nothing.
    QIODevice* rewind()
    {
        buffer.seek(0);
        return &buffer;
    }
};

TEST_F(Forms, ProcedureStream)
{
    StreamWriter w;
    // A procedure record is its name, source and description, followed by three parameter lists.
    w.s("P").s("  suspend;\n").s("desc");
    // Each list is a count followed by that many entries of name, type text, type code and
    // description; the three lines here are the input, output and local lists, one entry each.
    w.i(1).s("A").s("INTEGER").i(8).s("in");
    w.i(1).s("R").s("VARCHAR(10)").i(37).s("");
    w.i(1).s("X").s("INTEGER").i(-1).s("local");
    TSQLProcedure p;
    p.LoadFromStream(w.rewind());
    EXPECT_EQ(p.Name, "P");
    EXPECT_EQ(p.Source, "  suspend;\n");
    EXPECT_EQ(p.Description, "desc");
    ASSERT_EQ(p.InputParameters.Count(), 1);
    EXPECT_EQ(p.InputParameters[0]->Description, "in");
    EXPECT_EQ(p.OutputParameters[0]->DataTypeCode, 37);
    EXPECT_EQ(p.LocalParameters[0]->ParameterName, "X");
}

TEST_F(Forms, TableStreamAndEarlyEnd)
{
    StreamWriter w;
    w.s("T").s("").s("");
    // One field record, with the default source "1" and the description "col" among its values.
    w.i(1).s("A").s("INTEGER").i(8).i(3).i(0).s("").i(0).s("1").s("").s("").i(0).i(0).s("").s("").s("col");
    w.i(1).s("A").i(1).s("A").s("PK_T");
    w.i(1).s("U").s("").s("").s("T").i(1).s("A");                // unique
    w.i(1).s("C").s("").s("").s("(A > 0)");                        // check
    w.i(1).s("I").s("").s("T").i(0).i(1).i(1).i(1).s("A");         // index
    w.i(1).s("F").s("").s("").s("T").i(1).s("A").s("R").s("PK_R").s("CASCADE").s("").s("X");
    // The last two integers are read back as OnlyTableDDL true and ShowSystemConstraintName false.
    w.i(1).i(0);
    TSQLTable t;
    t.LoadFromStream(w.rewind());
    EXPECT_EQ(t.Name, "T");
    ASSERT_EQ(t.Fields.Count(), 1);
    EXPECT_EQ(t.Fields[0]->DefaultSource, "1");
    EXPECT_EQ(t.Fields[0]->Description, "col");
    EXPECT_FALSE(t.Fields[0]->IsNull);
    EXPECT_EQ(t.PrimaryKeyName, "PK_T");
    EXPECT_EQ(t.UniqueConstraints[0]->TableName, "T");
    EXPECT_EQ(t.CheckConstraints[0]->CheckSource, "(A > 0)");
    EXPECT_FALSE(t.Indices[0]->Ascending);
    EXPECT_TRUE(t.Indices[0]->Unique);
    EXPECT_EQ(t.ForeignKeys[0]->ReferencedConstraint, "PK_R");
    EXPECT_EQ(t.ForeignKeys[0]->RefFields, "X");
    EXPECT_TRUE(t.OnlyTableDDL);
    EXPECT_FALSE(t.ShowSystemConstraintName);

    // A stream that ends early gives empty texts and zero counts.
    StreamWriter shortStream;
    shortStream.s("ONLY");
    TSQLTable s;
    s.LoadFromStream(shortStream.rewind());
    EXPECT_EQ(s.Name, "ONLY");
    EXPECT_EQ(s.Fields.Count(), 0);
}

TEST_F(Forms, LyingCountStops)
{
    StreamWriter w;
    w.s("P").s("").s("");
    w.i(1).s("A").s("INTEGER").i(8).s("");
    w.i(0);
    // After two empty lists, the local count claims 0x7fffffff entries but no entries follow, so
    // loading must raise a stream error.
    w.i(0x7fffffff);
    TSQLProcedure p;
    EXPECT_THROW(p.LoadFromStream(w.rewind()), EStreamError);
    TSQLTable t;
    StreamWriter w2;
    // The field count is 0 and the next count claims a million entries with nothing after it,
    // which must also raise a stream error.
    w2.s("T").s("").s("").i(0).i(1000000);
    EXPECT_THROW(t.LoadFromStream(w2.rewind()), EStreamError);
}

} // namespace
