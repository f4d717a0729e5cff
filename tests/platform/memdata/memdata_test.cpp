// The in-memory table: typed fields, the current record through append/insert/edit/cancel/delete,
// locate, record numbers, structure copies, and the item model the grids read and write.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/memdata/MemData.h"

namespace {

// The fixture defines four fields by index: 0 FileName (size 8, with a header label), 1 FileSize
// (LargeInt), 2 Password (hidden by the false argument), 3 Unique (Boolean). Open comes only after
// all definitions.
class MemData : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.AddField("FileName", TMemFieldType::String, 8, "Filename(s)");
        t.AddField("FileSize", TMemFieldType::LargeInt, 0, "File Size(Bytes)");
        t.AddField("Password", TMemFieldType::String, 0, "", false);
        t.AddField("Unique", TMemFieldType::Boolean);
        // Index 3 is Unique, counted from zero in AddField order; "Yes;No" makes the model show
        // true as "Yes".
        t.SetDisplayValues(3, "Yes;No");
        t.Open();
    }
    // Names are passed in upper and lower case on purpose, so every row also checks that field
    // lookup ignores case.
    void AddRow(const QString& name, const QVariant& size)
    {
        t.Append();
        t.SetValue("FILENAME", name);
        t.SetValue("filesize", size);
        t.Post();
    }
    TdxMemData t;
};

TEST_F(MemData, AppendEditCancelAndDeleteMoveTheCurrentRecord)
{
    // Record numbers are 1-based, and 0 means no current record.
    EXPECT_EQ(t.RecNo(), 0);
    AddRow("a.gbk", 100);
    AddRow("b.gbk", QVariant());
    EXPECT_EQ(t.RecordCount(), 2);
    // An appended record becomes current once posted.
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_TRUE(t.IsNull("FileSize"));

    t.SetRecNo(1);
    t.Edit();
    t.SetValue("FileName", "changed");
    t.Cancel();
    EXPECT_EQ(t.AsString("FileName"), "a.gbk") << "Cancel puts an edited record back";

    t.Append();
    t.SetValue("FileName", "c");
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 2) << "Cancel takes an appended record away";

    // Insert places the new record before the current one: it lands at row 0 (RecordValue is
    // zero-based) and stays current as RecNo 1.
    t.SetRecNo(1);
    t.Insert();
    t.SetValue("FileName", "first");
    t.Post();
    EXPECT_EQ(t.RecordValue(0, 0).toString(), "first");
    EXPECT_EQ(t.RecNo(), 1);

    // After the insert there are three records, so record 3 is the last one.
    t.SetRecNo(3);
    t.Delete();
    EXPECT_EQ(t.RecNo(), 2) << "deleting the last record makes the one before it current";
    // A number past the end returns false and leaves the current record where it was.
    EXPECT_FALSE(t.SetRecNo(5));
    EXPECT_EQ(t.RecNo(), 2);
}

TEST_F(MemData, ValuesAreConvertedToTheFieldsTypeOrRefused)
{
    t.Append();
    // "longer than eight" is cut to its first 8 characters, "longer t".
    t.SetValue("FileName", "longer than eight");
    EXPECT_EQ(t.AsString("FileName"), "longer t") << "a string field keeps its size";
    t.SetValue("FileSize", "5000000000");
    EXPECT_EQ(t.AsInteger("FileSize"), 5000000000LL) << "64-bit sizes";
    t.SetValue("FileSize", "");
    EXPECT_TRUE(t.IsNull("FileSize")) << "an empty text is NULL in a number field";
    // Text that is not a whole number throws invalid_argument, and an unknown field name throws
    // out_of_range.
    EXPECT_THROW(t.SetValue("FileSize", "12x"), std::invalid_argument);
    EXPECT_THROW(t.SetValue("NoSuchField", 1), std::out_of_range);
}

TEST_F(MemData, LocateFindsByOneColumnsValue)
{
    AddRow("a.gbk", 1);
    AddRow("B.gbk", 2);
    AddRow("c.gbk", 2);
    // The current record is 3 after the rows are added, yet Locate lands on 2, so the search
    // starts from the first record, not from the current one.
    EXPECT_TRUE(t.Locate("FileSize", 2));
    EXPECT_EQ(t.RecNo(), 2) << "the first match";
    EXPECT_FALSE(t.Locate("FileName", "b.gbk"));
    EXPECT_EQ(t.RecNo(), 2) << "no move without a match";
    // The third argument makes the comparison ignore case, which is why "b.gbk" now finds "B.gbk".
    EXPECT_TRUE(t.Locate("FileName", "b.gbk", true));
    t.First();
    EXPECT_TRUE(t.Locate("FileName", "c.gbk"));
    EXPECT_EQ(t.RecNo(), 3);
}

TEST_F(MemData, IterationEndsAtEof)
{
    AddRow("a", 1);
    AddRow("b", 2);
    QStringList names;
    for (t.First(); !t.Eof(); t.Next())
        names << t.AsString("FileName");
    EXPECT_EQ(names, QStringList({"a", "b"}));
    // EmptyTable leaves the table open with no records, so First lands on Eof with RecNo 0.
    t.EmptyTable();
    t.First();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 0);
}

TEST_F(MemData, CopyStructureTakesFieldsWithoutRecords)
{
    AddRow("a", 1);
    TdxMemData copy;
    copy.CopyStructure(t);
    copy.Open();
    // The copy takes all four definitions, including the hidden flag, but none of the records, and
    // it has to be opened before use.
    EXPECT_EQ(copy.FieldCount(), 4);
    EXPECT_EQ(copy.RecordCount(), 0);
    copy.Append();
    copy.SetValue("Password", "x");
    EXPECT_EQ(copy.AsString("password"), "x");
    EXPECT_FALSE(copy.FieldDef(2).Visible);
}

TEST_F(MemData, ModelShowsVisibleFieldsAndWritesBack)
{
    AddRow("a", 1);
    t.SetValue("Unique", true);
    t.Post();
    // Hidden fields get no column, so model column 2 is the Unique field even though its field
    // index is 3.
    EXPECT_EQ(t.columnCount(), 3) << "the hidden password is no column";
    EXPECT_EQ(t.headerData(0, Qt::Horizontal).toString(), "Filename(s)");
    EXPECT_EQ(t.headerData(2, Qt::Horizontal).toString(), "Unique");
    EXPECT_EQ(t.data(t.index(0, 2)).toString(), "Yes");

    QSignalSpy changed(&t, &QAbstractItemModel::dataChanged);
    // Column 1 is FileSize. The text "77" is converted to the field's type, and a single
    // dataChanged is emitted.
    EXPECT_TRUE(t.setData(t.index(0, 1), "77"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(t.AsInteger("FileSize"), 77);
    // A value that fails conversion makes setData return false and keeps the old value.
    EXPECT_FALSE(t.setData(t.index(0, 1), "x")) << "a bad value is refused";
    EXPECT_EQ(t.AsInteger("FileSize"), 77);

    QSignalSpy inserted(&t, &QAbstractItemModel::rowsInserted);
    AddRow("b", 2);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(t.rowCount(), 2);
    // Closing removes every row from the model.
    t.Close();
    EXPECT_EQ(t.rowCount(), 0) << "a closed table has no records";
}

} // namespace
