// The table box drawn into an image, its table loaded from a fresh embedded database: the separator
// below the key columns, none in a box too low for it, the key picture, and the XML form with the table
// definition under "TableData".
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "model/ModelFixture.h"
#include "model/SQLTable.h"
#include "tools/ModelKestrin.h"

using namespace modellertest;

namespace {

class ModelTableDraw : public modeltest::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        InitModelKestrin();
        modeltest::RunScriptOn(db, "create table KEYED (ID integer not null, CODE integer not null, NAME varchar(20),"
                                   " QTY integer, constraint PK_KEYED primary key (CODE, ID));"
                                   "create table PLAIN (A integer, B varchar(10));");
        Use(db);
        image.fill(Qt::white);
        container.Canvas().SetCanvas(&canvas);
    }
    void TearDown() override
    {
        DoneModelKestrin();
        ModelTest::TearDown();
    }

    // A table box on page 0 at (20, 20) with the table loaded, drawn once or twice into the image.
    TModelTable* Table(const QString& name, int height)
    {
        auto* t = Place<TModelTable>(container, {0});
        SetBox(t, 0, Left, Top, Width, height);
        t->Table()->Name = name;
        t->Table()->LoadFromDB();
        return t;
    }
    void Draw(TModelTable* t)
    {
        image.fill(Qt::white);
        t->Draw(0);
    }
    // The text height the drawing used: the title line is one text line and 2 pixels.
    static int TextHeight(const TModelTable* t) { return t->TopOffset - 2; }
    bool RowDrawn(int y) const { return !IsWhite(image, Left + Width - 20, y); }

    static constexpr int Left = 20, Top = 20, Width = 200;
    ksntest::TempDatabase db;
    QImage image{400, 500, QImage::Format_RGB32};
    TCanvas canvas{&image};
    TModelContainer container;
};

TEST_F(ModelTableDraw, SeparatorLiesBelowTheKeyColumnsOrOneLineWithoutAKey)
{
    for (auto [name, keys] : {std::pair{"KEYED", 2}, {"PLAIN", 0}}) {
        SCOPED_TRACE(name);
        TModelTable* t = Table(name, 300);
        Draw(t);
        const int h = TextHeight(t);
        ASSERT_GT(h, 4);
        const int k = (keys ? keys * h : h) + h + 2 + 10;
        EXPECT_EQ(t->KeySectionHeight(h), k);
        EXPECT_TRUE(RowDrawn(Top + k));
        EXPECT_FALSE(RowDrawn(Top + k - 2));
        EXPECT_FALSE(RowDrawn(Top + k + 2));
        // The key picture beside the first key column.
        if (keys) {
            bool picture = false;
            for (int y = Top + h + 2 + 5; y < Top + h + 2 + 5 + h && !picture; ++y)
                for (int x = Left + 2; x < Left + 18 && !picture; ++x)
                    picture = !IsWhite(image, x, y);
            EXPECT_TRUE(picture);
        }
    }
}

TEST_F(ModelTableDraw, ABoxLowerThanTheKeySectionHasNoSeparator)
{
    TModelTable* t = Table("KEYED", 300);
    Draw(t);
    const int k = t->KeySectionHeight(TextHeight(t));
    SetBox(t, 0, Left, Top, Width, k);
    Draw(t);
    EXPECT_TRUE(RowDrawn(Top + k));
    SetBox(t, 0, Left, Top, Width, k - 1);
    Draw(t);
    EXPECT_FALSE(RowDrawn(Top + k));
}

TEST_F(ModelTableDraw, TheFirstDrawingStartsTheRectangleAtTop)
{
    TModelTable* t = Table("PLAIN", 100);
    EXPECT_EQ(t->TopOffset, 0);
    Draw(t);
    EXPECT_TRUE(RowDrawn(Top));   // the box's top edge
    Draw(t);
    EXPECT_FALSE(RowDrawn(Top));  // now below the title line
    EXPECT_TRUE(RowDrawn(Top + t->TopOffset));
}

TEST_F(ModelTableDraw, TableDataKeepsTheColumnsAndTheKey)
{
    TModelTable* t = Table("KEYED", 300);
    EXPECT_EQ(t->Table()->PrimaryKeyFields, QStringList({"CODE", "ID"}));
    TqelXMLNode node("TModelTable");
    t->SaveToXML(&node);
    ASSERT_NE(node.FindChild("TableData"), nullptr);
    ASSERT_NE(node.FindChild("PageSpecificData"), nullptr);
    ASSERT_NE(node.FindChild("Connections"), nullptr);

    TModelContainer other;
    auto* loaded = static_cast<TModelTable*>(CreateModelObject("TModelTable", &other));
    EXPECT_EQ(loaded->Table()->Name, "NoName");
    loaded->LoadFromXML(&node);
    loaded->ResolveReferences();
    EXPECT_EQ(loaded->Table()->Name, "KEYED");
    EXPECT_EQ(loaded->Table()->PrimaryKeyFields, QStringList({"CODE", "ID"}));
    ASSERT_EQ(loaded->Table()->Fields.Count(), 4);
    EXPECT_EQ(loaded->Table()->Fields[2]->FieldName, "NAME");
    TqelXMLNode again("TModelTable");
    loaded->SaveToXML(&again);
    EXPECT_EQ(TreeText(&again), TreeText(&node));
}

TEST_F(ModelTableDraw, FivePicturesAreLoaded)
{
    for (const char* name : {"PK2", "FK2", "PROC", "TRIGGER", "VIEW"}) {
        const QImage p = ModelPicture(name);
        EXPECT_EQ(p.size(), QSize(16, 16)) << name;
    }
    DoneModelKestrin();
    EXPECT_TRUE(ModelPicture("PK2").isNull());
}

} // namespace
