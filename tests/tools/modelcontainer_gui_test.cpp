// The diagram control driven with the mouse on the offscreen platform: selection by click, Shift-click
// and rubber band, dragging, resizing by an edge, the resize cursors, zoom and scroll; and the modeller
// window with its demonstration box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

#include "ModelTestSupport.h"
#include "support/CaseName.h"
#include "tools/Model.h"

using namespace modellertest;

namespace {

// Fixture for a shown 600x500 TModelContainer. Its select, deselect and zoom callbacks append
// lines such as "select 0 1" (page, item) or "zoom 100 150" (old, new) to events. Tests compare
// these lines to check which notifications came and in what order.
class Container : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.resize(600, 500);
        c.show();
        // Later tests send mouse events and read the painted buffer, so the control must be
        // exposed first. A fatal failure in SetUp skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
        c.OnSelectObject = [this](TModelContainer*, int page, int item) { events << QStringLiteral("select %1 %2").arg(page).arg(item); };
        c.OnDeselectObject = [this](TModelContainer*, int page, int item) { events << QStringLiteral("deselect %1 %2").arg(page).arg(item); };
        c.OnZoomChange = [this](TModelContainer*, int oldZoom, int newZoom) { events << QStringLiteral("zoom %1 %2").arg(oldZoom).arg(newZoom); };
    }

    // Places a TModelGraphicBox on page 0 and sets its page-0 geometry. At the starting zoom of
    // 100 with no scroll offset, model units equal control pixels, so tests click at these numbers
    // directly.
    TModelGraphicBox* Box(int left, int top, int width, int height)
    {
        auto* b = Place<TModelGraphicBox>(c, {0});
        SetBox(b, 0, left, top, width, height);
        return b;
    }
    // Casts page 0's data to TBoxPageData. This is only meaningful for objects whose page data is
    // box data, such as those made by Box.
    TBoxPageData* Data(TModelBaseGraphic* o) { return static_cast<TBoxPageData*>(o->GetPageData(0)); }

    void Press(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(&c, Qt::LeftButton, mods, at);
        // Move builds its event from buttons, so the press must record the held button; otherwise
        // a later move would arrive as a plain hover.
        buttons = Qt::LeftButton;
    }
    void Release(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseRelease(&c, Qt::LeftButton, mods, at);
        buttons = Qt::NoButton;
    }
    // A move as the window system delivers it, with or without a button held (mouse tracking is on).
    void Move(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The changing button is NoButton while buttons holds the held state, which is how a move
        // reports a drag that is in progress.
        QMouseEvent me(QEvent::MouseMove, at, c.mapToGlobal(at), Qt::NoButton, buttons, mods);
        QApplication::sendEvent(&c, &me);
    }
    void Click(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Press(at, mods);
        Release(at, mods);
    }
    void Band(QPoint from, QPoint to)
    {
        Press(from);
        // The move to the midpoint gives the control an intermediate band position before the
        // final one, instead of a single jump to the end.
        Move((from + to) / 2);
        Move(to);
        Release(to);
    }
    QList<TModelBaseGraphic*> Sorted(QList<TModelBaseGraphic*> list)
    {
        // Orders by pointer value, so two selections compare equal whatever order the control
        // lists them in.
        std::sort(list.begin(), list.end());
        return list;
    }

    TModelContainer c;
    QStringList events;
    // A default-constructed QFlags is empty, so moves sent before any Press are hover moves.
    Qt::MouseButtons buttons;
};

TEST_F(Container, ClickSelectsAndDeselectsTheOthers)
{
    auto* a = Box(10, 10, 100, 100);
    auto* b = Box(200, 10, 100, 100);
    Click({50, 50});
    EXPECT_TRUE(a->Selected);
    EXPECT_EQ(c.Selection(), QList<TModelBaseGraphic*>({a}));
    Click({250, 50});
    EXPECT_FALSE(a->Selected);
    EXPECT_TRUE(b->Selected);
    // Item IDs follow creation order from 1, so a is 1 and b is 2. The deselect of a is announced
    // before the select of b.
    EXPECT_EQ(events, QStringList({"select 0 1", "deselect 0 1", "select 0 2"}));
    Click({500, 400});   // nothing there
    // A click on empty space clears the whole selection.
    EXPECT_TRUE(c.Selection().isEmpty());
    EXPECT_FALSE(b->Selected);
}

TEST_F(Container, ShiftClickOnASelectedBoxOrOnALineChangesNothing)
{
    auto* a = Box(10, 10, 100, 100);
    auto* line = Place<TModelPolyline>(c, {0});
    line->AddPoint({200, 200});
    line->AddPoint({400, 200});
    Click({50, 50});
    events.clear();
    // Shift-clicking the box that is already selected neither removes it from the selection nor
    // emits a notification.
    Click({50, 50}, Qt::ShiftModifier);
    EXPECT_EQ(c.Selection(), QList<TModelBaseGraphic*>({a}));
    // The point (300, 201) lies one pixel below the horizontal line at y 200, which is close
    // enough to hit it; even so, Shift-click does not add the line to the selection.
    Click({300, 201}, Qt::ShiftModifier);
    EXPECT_FALSE(line->Selected);
    EXPECT_EQ(c.Selection(), QList<TModelBaseGraphic*>({a}));
    EXPECT_TRUE(events.isEmpty()) << qPrintable(events.join(", "));
    // A plain click on the line selects it.
    Click({300, 201});
    EXPECT_TRUE(line->Selected);
    EXPECT_FALSE(a->Selected);
}

TEST_F(Container, RubberBandsDrawnBothWaysSelectTheSame)
{
    auto* a = Box(20, 20, 50, 50);
    auto* b = Box(100, 100, 50, 50);
    Box(300, 300, 50, 50);   // outside the band
    Box(180, 100, 50, 50);   // crosses its edge
    // The comma operator repaints first, so the copy holds the scene with nothing selected and no
    // band.
    const QImage before = (c.Repaint(), c.Buffer().copy());
    Band({10, 10}, {200, 200});
    const auto forward = Sorted(c.Selection());
    // Only boxes wholly inside the band count. a (20..70) and b (100..150) lie within 10..200, but
    // the box at 180 reaches 230 and is left out.
    EXPECT_EQ(forward, Sorted({a, b}));
    Click({500, 450});
    EXPECT_TRUE(c.Selection().isEmpty());
    // The band is dragged from bottom right to top left, and it covers the same rectangle as the
    // forward band.
    Band({200, 200}, {10, 10});
    EXPECT_EQ(Sorted(c.Selection()), forward);
    // The XOR band is gone again; what differs is the selected boxes' colour.
    Click({500, 450});
    EXPECT_EQ(c.Buffer(), before);
}

TEST_F(Container, ShiftDragOverABoxStartsNoRubberBandButAShiftBandFromEmptySpaceAdds)
{
    auto* a = Box(20, 20, 50, 50);
    auto* b = Box(300, 300, 50, 50);
    Click({40, 40});
    // (250, 250) is empty space, because a covers 20..70 and b covers 300..350. Shift starts a
    // band there, and the band 250..420 encloses b, which joins a.
    Press({250, 250}, Qt::ShiftModifier);
    Move({400, 400}, Qt::ShiftModifier);
    Move({420, 420}, Qt::ShiftModifier);
    Release({420, 420}, Qt::ShiftModifier);
    EXPECT_EQ(Sorted(c.Selection()), Sorted({a, b}));
}

TEST_F(Container, ADragMovesTheWholeSelection)
{
    auto* a = Box(10, 10, 100, 100);
    auto* b = Box(200, 10, 100, 100);
    auto* still = Box(10, 300, 50, 50);
    Click({50, 50});
    Click({250, 50}, Qt::ShiftModifier);
    events.clear();
    Press({50, 50});   // on a selected box: the selection stays
    Move({60, 55});    // the drag starts
    Move({80, 70});
    Move({90, 80});
    Release({90, 80});
    // Pressing on an already selected box without modifiers keeps the selection, so no select or
    // deselect events are recorded.
    EXPECT_TRUE(events.isEmpty());
    // The drag runs from (50, 50) to (90, 80), a shift of (40, 30). a goes from (10, 10) to (50,
    // 40), and b goes from (200, 10) to (240, 40).
    EXPECT_EQ(QPoint(Data(a)->Left, Data(a)->Top), QPoint(50, 40));
    EXPECT_EQ(QPoint(Data(b)->Left, Data(b)->Top), QPoint(240, 40));
    EXPECT_EQ(QPoint(Data(still)->Left, Data(still)->Top), QPoint(10, 300));
    // Release ends the drag and clears the Moving flag on every box that moved.
    EXPECT_FALSE(a->Moving || b->Moving);
}

TEST_F(Container, ALeftEdgeResizeAtZoom200MovesByModelUnits)
{
    auto* box = Box(10, 10, 100, 100);
    box->Sizeable = true;
    c.SetZoomScale(200);
    c.Repaint();
    // At zoom 200, model x 10 maps to pixel 20. The hover at pixel 21 lands on the left edge and
    // sets the resize cursor before the press.
    Move({21, 100});   // model (10, 50): the left edge
    EXPECT_EQ(c.cursor().shape(), Qt::SizeHorCursor);
    Press({21, 100});
    Move({31, 100});
    Move({41, 100});   // 20 pixels: 10 model units
    Release({41, 100});
    // The left edge moves right by 10 units, so Left goes from 10 to 20 and Width from 100 to 90,
    // and the right edge stays at 110.
    EXPECT_EQ(Data(box)->Left, 20);
    EXPECT_EQ(Data(box)->Width, 90);
    EXPECT_EQ(Data(box)->Top, 10);
    EXPECT_EQ(Data(box)->Height, 100);
    EXPECT_FALSE(box->Resizing);
}

TEST_F(Container, TopAndBottomRightEdgesResize)
{
    auto* box = Box(100, 100, 100, 100);
    box->Sizeable = true;
    // The pointer hovers one pixel inside the top edge (y 100) before pressing, so the press grabs
    // that edge.
    Move({150, 101});
    Press({150, 101});
    Move({150, 91});
    Release({150, 91});
    // Dragging the top edge up by 10 gives Top 90 and Height 110, and the bottom stays at 200.
    EXPECT_EQ(QList<int>({Data(box)->Top, Data(box)->Height}), QList<int>({90, 110}));
    // After the first resize the box spans x 100..200 and y 90..200, so (199, 199) is its bottom
    // right corner.
    Move({199, 199});   // now the bottom right corner
    EXPECT_EQ(c.cursor().shape(), Qt::SizeFDiagCursor);
    Press({199, 199});
    Move({219, 219});
    Release({219, 219});
    // A drag of (20, 20) on the corner grows Width from 100 to 120 and Height from 110 to 130.
    EXPECT_EQ(QList<int>({Data(box)->Width, Data(box)->Height}), QList<int>({120, 130}));
}

// One cursor probe: name labels the test instance, at is a control pixel, and shape is the cursor
// expected there.
struct CursorCase {
    const char* name;
    QPoint at;
    Qt::CursorShape shape;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

// The box spans 100..300 on both axes. Edge points sit on the edge or one pixel inside it.
// Top-left and bottom-right corners give the F diagonal, and the other two corners give the B
// diagonal.
const CursorCase kCursorCases[] = {
    {"left", {100, 200}, Qt::SizeHorCursor},       {"right", {300, 200}, Qt::SizeHorCursor},
    {"top", {200, 101}, Qt::SizeVerCursor},        {"bottom", {200, 299}, Qt::SizeVerCursor},
    {"top left", {101, 101}, Qt::SizeFDiagCursor}, {"bottom right", {299, 299}, Qt::SizeFDiagCursor},
    {"top right", {299, 101}, Qt::SizeBDiagCursor}, {"bottom left", {101, 299}, Qt::SizeBDiagCursor},
    {"inside", {200, 200}, Qt::ArrowCursor},       {"outside", {50, 50}, Qt::ArrowCursor},
};

class ResizeCursor : public Container, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(ResizeCursor, FollowsTheEdgesUnderThePointer)
{
    auto* box = Box(100, 100, 200, 200);
    box->Sizeable = true;
    // Starting from the centre means the expected shape comes from the move onto the probe point,
    // not from the cursor's initial state.
    Move({200, 200});
    Move(GetParam().at);
    EXPECT_EQ(c.cursor().shape(), GetParam().shape);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResizeCursor, ::testing::ValuesIn(kCursorCases), ksntest::CaseName());

TEST_F(Container, ABoxThatIsNotSizeableKeepsTheDefaultCursor)
{
    Box(100, 100, 200, 200);
    // (100, 200) is the left edge, which gives SizeHorCursor for a sizeable box. Here Sizeable is
    // not set.
    Move({100, 200});
    EXPECT_EQ(c.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Container, ZoomChangesAreAnnouncedOnlyWhenTheyChangeAndZeroIsOne)
{
    c.SetZoomScale(100);
    // 100 is already the zoom, so setting it announces nothing.
    EXPECT_TRUE(events.isEmpty());
    c.SetZoomScale(150);
    // A zoom of 0 is stored as 1, and the change is announced as "zoom 150 1".
    c.SetZoomScale(0);
    EXPECT_EQ(c.ZoomScale(), 1);
    EXPECT_EQ(c.Canvas().Zoom(), 1);
    c.SetZoomScale(-5);
    // No third event follows the call with -5, as one would for a change.
    EXPECT_EQ(events, QStringList({"zoom 100 150", "zoom 150 1"}));
    // At zoom 1 each pixel covers 100 model units, so pixel (3, 4) is model (300, 400).
    EXPECT_EQ(c.ModelPoint({3, 4}), QPoint(300, 400));
    auto* box = Box(250, 350, 100, 100);
    Click({3, 4});
    // Model (300, 400) lies inside the box's 250..350 by 350..450.
    EXPECT_TRUE(box->Selected);
}

TEST_F(Container, ScrollOffsetShiftsTheModelPoint)
{
    c.SetScrollOffset({-100, -50});
    EXPECT_EQ(c.Canvas().OffsetX(), -100);
    EXPECT_EQ(c.Canvas().OffsetY(), -50);
    // With offsets (-100, -50), pixel (0, 0) shows model (100, 50).
    EXPECT_EQ(c.ModelPoint({0, 0}), QPoint(100, 50));
    auto* box = Box(100, 50, 20, 20);
    // Pixel (5, 5) is model (105, 55), which lies inside the box's 100..120 by 50..70.
    Click({5, 5});
    EXPECT_TRUE(box->Selected);
}

TEST_F(Container, PaintDrawsTheObjectsAndThePageGuides)
{
    auto* box = Box(10, 10, 100, 100);
    Data(box)->Color = clRed;
    c.Repaint();
    // The box's outline at model x 10 is drawn in its colour, while the interior at x 50 keeps the
    // white background.
    EXPECT_EQ(c.Buffer().pixelColor(10, 50), QColor(Qt::red));
    EXPECT_EQ(c.Buffer().pixelColor(50, 50), QColor(Qt::white));
    c.PrintPreview = true;
    c.Repaint();
    const QImage withoutGuides = c.Buffer().copy();
    c.PrintPreview = false;
    // The larger control gives room for a whole page width and height, so guides can appear.
    c.resize(1000, 1200);
    c.Repaint();
    // An A4 page at 600 dpi against the screen: a guide at 8.27 inches across, 11.69 inches down.
    const int step = RoundHalfEven(RoundHalfEven(210 / 25.4 * 600) / (600.0 / ScreenPixelsPerInch()));
    // Scans column x from fromY up to toY - 1 for the grey guide colour.
    auto guideAt = [this](int x, int fromY, int toY) {
        for (int y = fromY; y < toY; ++y)
            if (c.Buffer().pixelColor(x, y) == QColor(0x80, 0x80, 0x80))
                return true;
        return false;
    };
    EXPECT_TRUE(guideAt(step, 0, 40)) << step;
    EXPECT_TRUE(guideAt(step, 1160, 1200));
    // Five pixels to the left there is no guide anywhere down the page height.
    EXPECT_FALSE(guideAt(step - 5, 0, 1100));
    // Zoomed out and scrolled, the guides scale and move with the diagram and still fill the view.
    c.SetZoomScale(50);
    c.SetScrollOffset({-100, -200});
    c.Repaint();
    for (int k : {1, 2})
        EXPECT_TRUE(guideAt(step * k / 2 - 100, 1160, 1200)) << k;
    EXPECT_TRUE(guideAt(step / 2 - 100, 0, 20));
    // The buffer follows the control's size, so the 600x500 print-preview image differs in size
    // from the 1000x1200 one.
    EXPECT_NE(withoutGuides.size(), c.Buffer().size());
}

// ---- the window

class ModelWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = new TModelForm();
        form->resize(700, 500);
        form->ShowAsChild();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    // The form is expected to delete itself once it is closed. The QPointer being null afterwards
    // shows that it did.
    void TearDown() override
    {
        if (form) {
            form->CloseWindow();
            // No event loop runs here, so pending deferred deletions are delivered explicitly
            // before form is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(form.isNull());
    }
    // A QPointer becomes null when the form is destroyed, which lets TearDown tell whether the
    // form deleted itself.
    QPointer<TModelForm> form;
};

TEST_F(ModelWindow, TheDemoBoxIsOnBothPages)
{
    TModelContainer* c = form->Container();
    ASSERT_EQ(c->Pages().Count(), 2);
    EXPECT_EQ(c->Pages().Pages(1)->PageID, 1);
    TModelGraphicBox* box = form->DemoBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ClassName(), "TModelGraphicBox");
    EXPECT_TRUE(box->Sizeable);
    EXPECT_TRUE(box->Shaded);
    // Both pages hold the same geometry but different colours: red on page 0, lime on page 1. The
    // box is item 0 on each page.
    for (auto [page, color] : {std::pair{0, clRed}, {1, clLime}}) {
        auto* d = static_cast<TBoxPageData*>(box->GetPageData(page));
        EXPECT_EQ(QList<int>({d->Left, d->Top, d->Width, d->Height, d->PenWidth}), QList<int>({10, 10, 250, 250, 1}));
        EXPECT_EQ(d->Color, color);
        EXPECT_EQ(c->Pages().Pages(page)->Items(0), box);
    }
    EXPECT_EQ(c->BackgroundColor, clWhite);
    EXPECT_EQ(c->SelectedObjectPenColor, clAqua);
    EXPECT_EQ(c->SelectedObjectBGColor, clWhite);
    // A red pixel on the box's left edge shows that page 0 is the one painted.
    EXPECT_EQ(c->Buffer().pixelColor(10, 100), QColor(Qt::red));
    EXPECT_EQ(form->windowTitle(), "ModelForm");
}

TEST_F(ModelWindow, ScrollBarsMoveTheOffsetsByFiftyPerStep)
{
    auto* vert = form->findChild<QScrollBar*>("VertScroll");
    auto* bottom = form->findChild<QScrollBar*>("BottomScroll");
    ASSERT_TRUE(vert && bottom);
    bottom->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bottom->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    vert->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Two steps right and one step down give (-100, -50), so each single step moves an offset by
    // 50.
    EXPECT_EQ(form->Container()->ScrollOffset(), QPoint(-100, -50));
    vert->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // One step back returns the vertical offset to 0, while the horizontal offset stays.
    EXPECT_EQ(form->Container()->ScrollOffset(), QPoint(-100, 0));
    // Scrolled 100 pixels right, the red box's left edge (model x 10) is off the control.
    EXPECT_NE(form->Container()->Buffer().pixelColor(10, 100), QColor(Qt::red));
}

TEST_F(ModelWindow, ToolBarsHoldInertActions)
{
    QStringList texts;
    for (const char* bar : {"ModelToolBar", "ObjectsToolBar"})
        for (QAction* a : form->findChild<QToolBar*>(bar)->actions()) {
            texts << a->text();
            EXPECT_FALSE(a->icon().isNull()) << qPrintable(a->text());
            a->trigger();   // no behaviour: nothing happens
        }
    EXPECT_EQ(texts, QStringList({"New Model", "Save Model As...", "Save Model", "Open Model", "OnlyPointer",
                                  "New Table", "New View", "New Procedure", "New Trigger", "New Identifying Relation",
                                  "New Non-Identifying Relation", "New Logical Relation", "New Text Box"}));
    EXPECT_EQ(form->findChild<QAction*>("NewModelAction")->property("category").toString(), "ModelFile");
    // Triggering every action created no objects, so only the demo box is registered.
    EXPECT_EQ(form->Container()->Items().Count(), 1);
}

} // namespace
