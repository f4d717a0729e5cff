// The zooming canvas and the diagram objects without a window: mapping, hit tests, connection layout,
// pages and the registry, the XML forms and their errors.
#include <gtest/gtest.h>

#include <memory>

#include "ModelTestSupport.h"
#include "model/ModelSupport.h"

using namespace model;
#include "support/CaseName.h"
#include "tools/ME_ZoomingCanvas.h"
#include "tools/ModelEngine.h"

using namespace modellertest;

namespace {

// ---- mapping

struct MapCase {
    const char* name;
    // The zoom is a percentage, and the offsets are added after scaling.
    int zoom, offsetX, offsetY;
    QPoint in, out;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

// A model value maps to value * zoom / 100, truncated toward zero, plus the offset. For example,
// 100 * 1.5 + 10 = 160; -5 * 1.5 = -7.5 becomes -7; -1 * 0.5 = -0.5 becomes 0; -1 * 1.5 becomes
// -1, plus 10 gives 9.
const MapCase kMapCases[] = {
    {"zoom 150 with offsets", 150, 10, 20, {100, 100}, {160, 170}},
    {"zoom 100 is the offset alone", 100, -50, 7, {3, 4}, {-47, 11}},
    {"negative truncates toward zero", 150, 0, 0, {-3, -5}, {-4, -7}},
    {"negative at half size", 50, 0, 0, {-3, -1}, {-1, 0}},
    {"negative with offsets", 150, 10, 20, {-1, -1}, {9, 19}},
};

class CanvasMapping : public ::testing::TestWithParam<MapCase> {};

TEST_P(CanvasMapping, MapsModelPointsToImagePoints)
{
    const MapCase& c = GetParam();
    TZoomingCanvas canvas;
    canvas.SetZoom(c.zoom);
    canvas.SetOffset(c.offsetX, c.offsetY);
    EXPECT_EQ(QPoint(canvas.MapX(c.in.x()), canvas.MapY(c.in.y())), c.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, CanvasMapping, ::testing::ValuesIn(kMapCases), ksntest::CaseName());

TEST(ZoomingCanvas, DrawsWhereItMapsAndScalesCornersWithoutShifting)
{
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas target(&image);
    TZoomingCanvas canvas(&target);
    canvas.SetZoom(150);
    canvas.SetOffset(10, 20);
    canvas.Brush().Color = clBlack;
    // The one-unit rectangle at model 100 maps to pixel (160, 170) at zoom 150 with offsets (10,
    // 20). The pixels just left of it and just above it stay white.
    canvas.FillRect(TRect{100, 100, 101, 101});
    EXPECT_EQ(image.pixelColor(160, 170), QColor(Qt::black));
    EXPECT_TRUE(IsWhite(image, 159, 170));
    EXPECT_TRUE(IsWhite(image, 160, 169));
    // Corner sizes are lengths: scaled by the zoom, never moved by the offsets.
    EXPECT_EQ(canvas.MapSize(20), 30);
    EXPECT_EQ(canvas.MapSize(-20), -30);
}

TEST(ZoomingCanvas, XorDrawnTwiceLeavesTheImageAsItWas)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage before = image.copy();
    TCanvas target(&image);
    TZoomingCanvas canvas(&target);
    // XOR with the same colour twice cancels out, so the second pass restores every pixel the
    // first pass changed.
    canvas.Pen().Mode = TPenMode::Xor;
    canvas.Pen().Color = clSilver;
    for (int pass = 0; pass < 2; ++pass) {
        canvas.MoveTo(10, 10);
        canvas.LineTo(80, 10);
        canvas.LineTo(80, 80);
        canvas.LineTo(10, 10);
        // The first pass alone must change the image, or the final equality would prove nothing.
        if (pass == 0)
            EXPECT_NE(image, before);
    }
    EXPECT_EQ(image, before);
}

TEST(ZoomingCanvas, FontSizeScalesWithTheZoomAndTextIsMeasuredUnmapped)
{
    QImage image(10, 10, QImage::Format_RGB32);
    TCanvas target(&image);
    TZoomingCanvas canvas(&target);
    canvas.SetFontSize(10);
    const int height100 = canvas.Font().Height;
    const int width100 = canvas.TextWidth("Table name");
    canvas.SetZoom(200);
    canvas.SetFontSize(10);
    // The size is set again after the zoom change, and the pixel height is then twice the height
    // at zoom 100.
    EXPECT_EQ(canvas.Font().Height, 2 * height100);
    EXPECT_GT(canvas.TextWidth("Table name"), width100);
    // Halves round to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
}

// ---- lines

class ModelObjects : public ::testing::Test {
protected:
    // A container with no window and no shown surface, used for model logic only.
    TModelContainer c;
};

TEST_F(ModelObjects, APageHoldsSixteenPointsAndDropsTheSeventeenth)
{
    auto* line = Place<TModelPolyline>(c, {0});
    for (int i = 0; i < 17; ++i)
        line->AddPoint(QPoint(i, 2 * i));
    // The points are (i, 2i) for i from 0 to 16. The seventeenth point, (16, 32), is dropped, so
    // the last one kept is (15, 30).
    EXPECT_EQ(line->PointCount(), MaxLinePoints);
    EXPECT_EQ(line->Points().last(), QPoint(15, 30));
}

TEST_F(ModelObjects, LineHitWithinItsPenWidthAndTwoPixels)
{
    auto* line = Place<TModelPolyline>(c, {0});
    line->AddPoint({0, 0});
    line->AddPoint({100, 0});
    line->AddPoint({100, 100});
    // The segment lies on y 0. At pen width 1 a point 2 away hits, while a point 6 away misses.
    EXPECT_TRUE(line->ContainsPoint({50, 2}));
    EXPECT_FALSE(line->ContainsPoint({50, 6}));
    // x 102 is two pixels right of the vertical segment at x 100.
    EXPECT_TRUE(line->ContainsPoint({102, 50}));   // second segment
    EXPECT_FALSE(line->ContainsPoint({150, 50}));
    static_cast<TLinePageData*>(line->GetPageData(0))->PenWidth = 5;
    EXPECT_FALSE(line->ContainsPoint({50, 6}));    // still outside the widened bounding box
}

TEST_F(ModelObjects, HitPointCountsFromZeroAmongInitialPointsAndFromOneOnAPage)
{
    // The line is not on any page yet, so its points go to InitialPoints.
    auto* line = new TModelPolyline(&c);
    line->AddPoint({0, 0});
    line->AddPoint({100, 0});
    int index = 0;
    // Before the line is on a page, point indices count from 0. (97, 4) is near the second point
    // (100, 0), so the index is 1.
    EXPECT_TRUE(line->HitPoint({97, 4}, index));
    EXPECT_EQ(index, 1);
    // (95, 0) is too far from either point, so the call fails and sets the index to -1.
    EXPECT_FALSE(line->HitPoint({95, 0}, index));
    EXPECT_EQ(index, -1);
    line->SetPoint(1, 90, 0);
    EXPECT_EQ(line->InitialPoints[1], QPoint(90, 0));

    // Adding the line to page 0 copies its initial points onto the page.
    c.Pages().Pages(0)->AddItem(line->ItemID);   // the initial points go onto the page
    ASSERT_EQ(line->PointCount(), 2);
    EXPECT_TRUE(line->HitPoint({88, -3}, index));
    // On a page, indices count from 1, so the same point is now number 2, and SetPoint(2, ...)
    // writes Points()[1].
    EXPECT_EQ(index, 2);
    line->SetPoint(2, 70, 5);
    EXPECT_EQ(line->Points()[1], QPoint(70, 5));
}

// ---- resize edges

struct EdgeCase {
    const char* name;
    int penWidth;
    QPoint point;
    bool hit;
    quint8 edges;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

// The box edges are at 100 and 300. At pen width 1, the left band covers x 100..103, so 104 and 99
// miss. The right edge hits at 300 and the bottom edge at 297. A pen of 6 widens the left band to
// x 106, so 107 misses.
const EdgeCase kEdgeCases[] = {
    {"left", 1, {100, 150}, true, reLeft},
    {"top", 1, {150, 102}, true, reTop},
    {"right", 1, {300, 150}, true, reRight},
    {"bottom", 1, {150, 297}, true, reBottom},
    {"top left", 1, {101, 101}, true, reLeft | reTop},
    {"top right", 1, {299, 101}, true, reTop | reRight},
    {"bottom left", 1, {101, 299}, true, reLeft | reBottom},
    {"bottom right", 1, {299, 299}, true, reRight | reBottom},
    {"inside", 1, {150, 150}, false, 0},
    {"four pixels in", 1, {104, 150}, false, 0},
    {"outside", 1, {99, 150}, false, 0},
    {"wide pen widens the edge", 6, {106, 150}, true, reLeft},
    {"wide pen edge ends", 6, {107, 150}, false, 0},
};

class ResizeEdges : public ::testing::TestWithParam<EdgeCase> {
protected:
    TModelContainer c;
};

TEST_P(ResizeEdges, MaskOfTheEdgesUnderThePoint)
{
    const EdgeCase& e = GetParam();
    auto* box = Place<TModelGraphicBox>(c, {0});
    SetBox(box, 0, 100, 100, 200, 200)->PenWidth = e.penWidth;
    // The mask starts at 0xFF, so the misses show that HitResizeEdge writes 0 rather than leaving
    // the value alone.
    quint8 edges = 0xFF;
    EXPECT_EQ(box->HitResizeEdge(0, e.point, edges), e.hit);
    EXPECT_EQ(edges, e.edges);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResizeEdges, ::testing::ValuesIn(kEdgeCases), ksntest::CaseName());

// ---- layout of connections

struct LayoutCase {
    const char* name;
    TRect first, second;          // the other boxes (Left, Top, Width, Height in the fields)
    QPoint firstAt, secondAt;     // where their connections attach to the box in the middle
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// The box in the middle: Left 100, Top 100, Width 300, Height 300.
const LayoutCase kLayoutCases[] = {
    {"above ordered by Left", {250, 0, 40, 40}, {50, 0, 40, 40}, {300, 100}, {200, 100}},
    {"below ordered by Left", {250, 500, 40, 40}, {50, 500, 40, 40}, {300, 400}, {200, 400}},
    {"left ordered by Top", {0, 250, 40, 40}, {0, 150, 40, 40}, {100, 300}, {100, 200}},
    {"right ordered by Top", {500, 250, 40, 40}, {500, 150, 40, 40}, {400, 300}, {400, 200}},
};

class ConnectionLayout : public ::testing::TestWithParam<LayoutCase> {
protected:
    TModelContainer c;
};

TEST_P(ConnectionLayout, AttachesAtEqualStepsInTheOrderOfTheOtherBoxes)
{
    const LayoutCase& l = GetParam();
    auto* middle = Place<TConnectedBox>(c, {0});
    SetBox(middle, 0, 100, 100, 300, 300);
    auto* a = Place<TConnectedBox>(c, {0});
    // SetBox takes a width and a height, so the TRect's Right and Bottom fields are passed in
    // those places.
    SetBox(a, 0, l.first.Left, l.first.Top, l.first.Right, l.first.Bottom);
    auto* b = Place<TConnectedBox>(c, {0});
    SetBox(b, 0, l.second.Left, l.second.Top, l.second.Right, l.second.Bottom);
    // One connection starts at the middle box (its first point moves), the other ends there.
    auto* ca = new TModelConnection(&c);
    // ca starts at the middle box, and cb has the middle box as its second box, so both connection
    // ends are tested.
    ca->Connect(middle, a, true);
    auto* cb = new TModelConnection(&c);
    cb->Connect(b, middle, false);
    c.Pages().Pages(0)->AddItem(ca->ItemID);
    c.Pages().Pages(0)->AddItem(cb->ItemID);

    middle->SelectPage(0);
    // Two connections share one 300-unit side, so they attach at 100 + 300 / 3 and 100 + 2 * 300 /
    // 3, which are 200 and 300. The box further left or higher gets the smaller position.
    middle->LayoutConnections();
    ca->SelectPage(0);
    cb->SelectPage(0);
    EXPECT_EQ(ca->Points().first(), l.firstAt);
    // Only the middle box was laid out, so the other ends keep their starting point (0, 0).
    EXPECT_EQ(ca->Points().last(), QPoint(0, 0));
    EXPECT_EQ(cb->Points().last(), l.secondAt);
    EXPECT_EQ(cb->Points().first(), QPoint(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionLayout, ::testing::ValuesIn(kLayoutCases), ksntest::CaseName());

TEST_F(ModelObjects, OverlappingBoxesAreLeftAlone)
{
    auto* middle = Place<TConnectedBox>(c, {0});
    SetBox(middle, 0, 100, 100, 300, 300);
    auto* inside = Place<TConnectedBox>(c, {0});
    SetBox(inside, 0, 150, 150, 50, 50);
    auto* line = new TModelConnection(&c);
    line->Connect(inside, middle, false);
    c.Pages().Pages(0)->AddItem(line->ItemID);
    middle->SelectPage(0);
    middle->LayoutConnections();
    line->SelectPage(0);
    // The inner box overlaps the middle one, so no side is chosen and both points stay at (0, 0).
    EXPECT_EQ(line->Points(), TPointArray({{0, 0}, {0, 0}}));
}

TEST_F(ModelObjects, MovingAConnectedBoxCarriesItsConnections)
{
    auto* top = Place<TConnectedBox>(c, {0});
    SetBox(top, 0, 100, 0, 100, 50);
    auto* bottom = Place<TConnectedBox>(c, {0});
    SetBox(bottom, 0, 100, 200, 100, 50);
    auto* line = new TModelConnection(&c);
    line->Connect(top, bottom, false);
    c.Pages().Pages(0)->AddItem(line->ItemID);
    bottom->SelectPage(0);
    // The bottom box moves from (100, 200) to (120, 210). Both ends of the connection are placed,
    // not just the moved box's end.
    bottom->MoveBy(20, 10);
    line->SelectPage(0);
    EXPECT_EQ(line->Points().last(), QPoint(120 + 50, 210));   // the middle of the moved box's top edge
    EXPECT_EQ(line->Points().first(), QPoint(150, 50));       // laid out at the other box's bottom edge
}

// ---- registry, pages and errors

TEST_F(ModelObjects, ItemIDsCountFromOneAndRestartAfterClearing)
{
    auto* a = new TModelGraphicBox(&c);
    auto* b = new TModelPolyline(&c);
    // IDs count from 1 in creation order.
    EXPECT_EQ(a->ItemID, 1);
    EXPECT_EQ(b->ItemID, 2);
    EXPECT_EQ(c.Items().Find(2), b);
    // Looking up an ID that is not registered gives nullptr.
    EXPECT_EQ(c.Items().Find(3), nullptr);
    c.Items().Clear();
    EXPECT_EQ(c.Items().Count(), 0);
    // After Clear, the next object again gets ID 1.
    EXPECT_EQ((new TNamedBox(&c))->ItemID, 1);
}

TEST_F(ModelObjects, ANewPageTakesTheHighestPageIDPlusOne)
{
    // A new container starts with one page, ID 0, named "Untitled Page 1".
    ASSERT_EQ(c.Pages().Count(), 1);
    EXPECT_EQ(c.Pages().Pages(0)->PageID, 0);
    EXPECT_EQ(c.Pages().Pages(0)->PageName, "Untitled Page 1");
    EXPECT_EQ(c.Pages().Pages(c.Pages().AddPage())->PageID, 1);
    c.Pages().Pages(1)->PageID = 5;
    // Page 1 was renumbered to 5, so the new page gets 6. This is one above the highest ID, not
    // one above the count.
    EXPECT_EQ(c.Pages().Pages(c.Pages().AddPage())->PageID, 6);
    // An out-of-range index gives nullptr rather than an error.
    EXPECT_EQ(c.Pages().Pages(0)->Items(-1), nullptr);
}

TEST_F(ModelObjects, WrongPageIDAndUndefinedConnectionEnd)
{
    auto* box = Place<TConnectedBox>(c, {0});
    try {
        // The box is only on page 0, so page ID 3 raises EModelError.
        box->GetLeft(3);
        ADD_FAILURE() << "no error";
    } catch (const EModelError& e) {
        EXPECT_EQ(e.Message(), "Wrong Page ID");
    }
    auto* line = new TModelConnection(&c);
    // A null first end and a null second end are each rejected.
    for (auto ends : {std::pair<TConnectedBox*, TConnectedBox*>{box, nullptr}, {nullptr, box}}) {
        try {
            line->Connect(ends.first, ends.second, false);
            ADD_FAILURE() << "no error";
        } catch (const EModelError& e) {
            EXPECT_EQ(e.Message(), "Undefined connection end !");
        }
    }
    // The failed Connect calls left no connection on the box.
    EXPECT_EQ(box->ConnectionCount(), 0);
}

// ---- XML forms

class ModelXml : public ::testing::Test {
protected:
    // A scene with one object of every class on two pages, a connection between two of the boxes.
    void BuildScene(TModelContainer& c)
    {
        // This builds a scene with two pages: IDs 0 and 1.
        c.Pages().AddPage();
        auto* base = Place<TModelBaseGraphic>(c, {0});
        SetBox(base, 0, 1, 2, 3, 4);
        base->SetName("base");
        auto* box = Place<TModelGraphicBox>(c, {0, 1});
        SetBox(box, 0, 10, 20, 30, 40)->Color = clRed;
        SetBox(box, 1, 11, 21, 31, 41)->BGColor = clLime;
        box->Shaded = true;
        box->Sizeable = true;
        auto* line = Place<TModelPolyline>(c, {0});
        for (QPoint p : {QPoint(0, 0), QPoint(5, 6), QPoint(7, 8)})
            line->AddPoint(p);
        line->DrawPoints = true;
        auto* from = Place<TConnectedBox>(c, {0, 1});
        SetBox(from, 0, 100, 0, 50, 50);
        SetBox(from, 1, 100, 300, 50, 50);
        auto* named = Place<TNamedBox>(c, {0, 1});
        SetBox(named, 0, 100, 200, 80, 50);
        SetBox(named, 1, 300, 0, 80, 50);
        named->SetCaption("Customers");
        named->TextAlign = 2;
        named->Font.Bold = true;
        named->Font.SetSize(12);
        auto* iconed = Place<TIconedBox>(c, {1});
        SetBox(iconed, 1, 400, 400, 60, 30);
        iconed->SetCaption("Orders");
        auto* link = new TModelConnection(&c);
        link->Connect(from, named, true);
        for (int i = 0; i < 2; ++i)
            c.Pages().Pages(i)->AddItem(link->ItemID);
        // The link is selected, so its Selected attribute is saved as true.
        link->Selected = true;
    }

    // Saves every object of the registry, one child per object named by its class.
    static std::unique_ptr<TqelXMLNode> Save(TModelContainer& c)
    {
        auto root = std::make_unique<TqelXMLNode>("Model");
        for (int i = 0; i < c.Items().Count(); ++i) {
            TModelBaseGraphic* o = c.Items().Items(i);
            // Each child is named by its class name, which lets Load recreate the object with
            // CreateModelObject.
            o->SaveToXML(root->AddChild(o->ClassName()));
        }
        return root;
    }

    // Creates each object by its class name, loads it and resolves the references.
    static void Load(TModelContainer& c, TqelXMLNode* root)
    {
        QList<TModelBaseGraphic*> loaded;
        for (int i = 0; i < root->ChildCount(); ++i) {
            // CreateModelObject throws EModelError for an unknown class name.
            TModelBaseGraphic* o = CreateModelObject(root->Child(i)->Name(), &c);
            o->LoadFromXML(root->Child(i));
            loaded << o;
        }
        // References are resolved in a second pass, after every object has been created and
        // loaded, so IDs stored in a connection can be looked up whatever the order of the
        // children.
        for (TModelBaseGraphic* o : loaded)
            o->ResolveReferences();
    }
};

TEST_F(ModelXml, EveryClassSavesLoadsResolvesAndSavesTheSameTree)
{
    TModelContainer first;
    BuildScene(first);
    const auto saved = Save(first);
    for (const char* cls : {"TModelBaseGraphic", "TModelGraphicBox", "TModelPolyline", "TConnectedBox",
                            "TNamedBox", "TIconedBox", "TModelConnection"})
        EXPECT_NE(saved->FindChild(cls), nullptr) << cls;

    TModelContainer second;
    Load(second, saved.get());
    // Saving the loaded scene must give the same text as the first save, so the round trip loses
    // and changes nothing.
    EXPECT_EQ(TreeText(Save(second).get()), TreeText(saved.get()));

    // The connection joins the loaded boxes, on both pages.
    auto* link = dynamic_cast<TModelConnection*>(second.Items().Items(6));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->FirstBox(), second.Items().Items(3));
    EXPECT_EQ(link->SecondBox(), second.Items().Items(4));
    EXPECT_TRUE(link->Line_Direction);
    EXPECT_EQ(link->FirstBox()->ConnectionCount(), 1);
    EXPECT_EQ(link->SecondBox()->ConnectionCount(), 1);
    EXPECT_TRUE(link->HasPage(0) && link->HasPage(1));
    auto* named = dynamic_cast<TNamedBox*>(second.Items().Items(4));
    EXPECT_EQ(named->Caption, "Customers");
    EXPECT_EQ(named->Font.Size, 12);
    EXPECT_TRUE(named->Font.Bold);
    // GetLeft(1) reads the page-1 geometry, which differs from page 0's value of 100.
    EXPECT_EQ(named->GetLeft(1), 300);
}

TEST_F(ModelXml, TheFormsCarryTheirNames)
{
    TModelContainer c;
    BuildScene(c);
    const auto saved = Save(c);
    const QString text = TreeText(saved.get());
    for (const char* piece :
         {"TModelGraphicBox Name=\"\" ItemID=\"2\" Selected=\"false\" Sizeable=\"true\" Shaded=\"true\"",
          "PageSpecificData PageCount=\"2\"",
          "ObjectPageData PageID=\"0\" Left=\"10\" Top=\"20\" Width=\"30\" Height=\"40\" Color=\"255\" "
          "BGColor=\"16777215\" PenWidth=\"1\"",
          "TModelPolyline Name=\"\" ItemID=\"3\" Selected=\"false\" DrawPoints=\"true\"",
          "ObjectPageData PageID=\"0\" PenWidth=\"1\" Color=\"0\"", "Points Count=\"3\"", "Point X=\"5\" Y=\"6\"",
          "Connections Count=\"1\"", "Connection ItemID=\"7\"", "Caption=\"Customers\" TextAlign=\"2\"",
          "Font Name=", "Charset=\"1\" Bold=\"true\" Italic=\"false\" Underline=\"false\" StrikeOut=\"false\"",
          "FirstBox_Item_ID=\"4\" SecondBox_Item_ID=\"5\" Line_Direction=\"true\""})
        EXPECT_TRUE(text.contains(piece)) << piece << "\n" << qPrintable(text);
}

TEST_F(ModelXml, AMissingFontIsAccepted)
{
    TModelContainer c;
    TFont font;
    font.Name = "Serif";
    font.SetSize(14);
    // Objects created afterwards take this font from the container.
    c.SetModelFont(font);
    auto* named = new TNamedBox(&c);
    named->SetCaption("x");
    TqelXMLNode node("TNamedBox");
    named->SaveToXML(&node);
    TqelXMLNode noFont("TNamedBox");
    // Only the attributes are copied, so noFont has none of the saved child nodes, including the
    // font.
    for (int i = 0; i < node.AttributeCount(); ++i)
        noFont.AddAttribute(node.Attribute(i)->Name(), node.Attribute(i)->Value());
    auto* loaded = new TNamedBox(&c);
    EXPECT_NO_THROW(loaded->LoadFromXML(&noFont));
    EXPECT_EQ(loaded->Caption, "x");
    EXPECT_EQ(loaded->Font, font);   // the container's font it got at creation
}

TEST_F(ModelXml, AFormWithTwentyPointsKeepsSixteen)
{
    TqelXMLNode node("TModelPolyline");
    TqelXMLNode* page = XAdd(XAdd(&node, "PageSpecificData"), "ObjectPageData");
    XAttr(page, "PageID", 0);
    TqelXMLNode* points = XAdd(page, "Points");
    // The points are (i, -i) for i from 0 to 19.
    XAttr(points, "Count", 20);
    for (int i = 0; i < 20; ++i) {
        TqelXMLNode* p = XAdd(points, "Point");
        XAttr(p, "X", i);
        XAttr(p, "Y", -i);
    }
    TModelContainer c;
    auto* line = new TModelPolyline(&c);
    line->LoadFromXML(&node);
    // Points() is read after selecting page 0, the page the form described.
    line->SelectPage(0);
    // As with AddPoint, points past sixteen are dropped, so the last one kept is (15, -15).
    EXPECT_EQ(line->PointCount(), 16);
    EXPECT_EQ(line->Points().last(), QPoint(15, -15));
}

TEST_F(ModelXml, AConnectionToAnUnknownItemIsAnUndefinedEnd)
{
    TModelContainer c;
    auto* box = new TConnectedBox(&c);
    TqelXMLNode node("TModelConnection");
    XAttr(&node, "FirstBox_Item_ID", box->ItemID);
    // No object has ID 99. Loading accepts it, and the error appears only when references are
    // resolved.
    XAttr(&node, "SecondBox_Item_ID", 99);
    auto* line = new TModelConnection(&c);
    line->LoadFromXML(&node);
    try {
        line->ResolveReferences();
        ADD_FAILURE() << "no error";
    } catch (const EModelError& e) {
        EXPECT_EQ(e.Message(), "Undefined connection end !");
    }
}

TEST_F(ModelXml, LoadedItemIDsKeepNewIDsAboveThem)
{
    TModelContainer c;
    TqelXMLNode node("TModelGraphicBox");
    XAttr(&node, "ItemID", 40);
    auto* box = new TModelGraphicBox(&c);
    box->LoadFromXML(&node);
    EXPECT_EQ(box->ItemID, 40);
    EXPECT_EQ(c.Items().Find(40), box);
    // Loading ID 40 raises the next free ID above it, so the next object gets 41.
    EXPECT_EQ((new TModelGraphicBox(&c))->ItemID, 41);
}

TEST(ModelClasses, SevenClassesAreCreatedByName)
{
    TModelContainer c;
    for (const char* cls : {"TModelBaseGraphic", "TModelGraphicBox", "TModelPolyline", "TConnectedBox",
                            "TModelConnection", "TNamedBox", "TIconedBox"}) {
        TModelBaseGraphic* o = CreateModelObject(cls, &c);
        EXPECT_EQ(o->ClassName(), cls);
    }
    // An unknown class name throws EModelError instead of returning nullptr.
    EXPECT_THROW(CreateModelObject("TNoSuchBox", &c), EModelError);
}

TEST(ModelClasses, IconedBoxIndentIsThePictureWidthTimesOnePointTwoRoundedToEven)
{
    TModelContainer c;
    auto* box = new TIconedBox(&c);
    // The indent is width * 1.2: 10 gives 12, 15 gives 18, 5 gives 6, and 20 gives 24.
    for (auto [width, indent] : {std::pair{10, 12}, {15, 18}, {5, 6}, {20, 24}}) {
        box->fPicture.Graphic = QImage(width, 4, QImage::Format_ARGB32);
        box->PictureChange();
        // PictureChange must run after each new picture so that TextIndent is worked out again.
        EXPECT_EQ(box->TextIndent, indent) << width;
    }
    box->SetTransparent(false);
    EXPECT_FALSE(box->GetTransparent());
}

} // namespace

namespace {

// ---- drawing of the named and iconed boxes

bool AnyDark(const QImage& image, const QRect& area)
{
    // The scan is inclusive: QRect's bottom and right are top + height - 1 and left + width - 1.
    // It returns at the first pixel with grey level below 128.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

TEST(ModelDrawing, IconedBoxDrawsItsPictureBeforeTheCaption)
{
    TModelContainer c;
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    // The container's zooming canvas draws onto image at the starting zoom, so model units equal
    // pixels here.
    c.Canvas().SetCanvas(&canvas);
    auto* box = Place<TIconedBox>(c, {0});
    SetBox(box, 0, 10, 10, 200, 40);
    box->fPicture.Graphic = QImage(10, 10, QImage::Format_RGB32);
    box->fPicture.Graphic.fill(Qt::red);
    box->PictureChange();
    box->SetCaption("Hello");
    box->Draw(0);
    // The picture ends at the indent (12), centred in the height less 4 pixels.
    EXPECT_EQ(image.pixelColor(12, 23), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(21, 32), QColor(Qt::red));
    // (22, 27) is just right of the picture, and it stays white.
    EXPECT_TRUE(IsWhite(image, 22, 27));
    // The caption starts right of the picture and stays short of the box's right half.
    EXPECT_TRUE(AnyDark(image, QRect(24, 14, 80, 32)));
    EXPECT_FALSE(AnyDark(image, QRect(150, 14, 50, 32)));
    // Centred, it moves right.
    image.fill(Qt::white);
    // A TextAlign of 2 centres the caption, so the area right after the picture is left blank.
    box->TextAlign = 2;
    box->Draw(0);
    EXPECT_FALSE(AnyDark(image, QRect(24, 14, 40, 32)));
    EXPECT_TRUE(AnyDark(image, QRect(80, 14, 80, 32)));
}

} // namespace
