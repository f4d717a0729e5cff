/*
 * Implements the diagram objects and their bookkeeping. Each object made with a container is
 * registered in its TModelItems, which owns it and hands out ItemIDs; pages store only item IDs
 * and look objects up through the registry. Each object holds one record per page (box position,
 * size and colours, or a line's points), and a cached current record set by SelectPage, which most
 * accessors read, so the page must be selected first. Connected boxes place their connections' end
 * points along their sides. Objects are saved to and loaded from XML, connection links are
 * resolved by ID after loading, and objects are created by class name through a factory table.
 */
#include "tools/ModelEngine.h"

#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "core/qelXMLTree.h"
#include "model/ModelSupport.h"

using namespace model;

namespace {

const char* const WrongPageID = "Wrong Page ID";
const char* const UndefinedConnectionEnd = "Undefined connection end !";

// The XML names of the page-specific data.
const QString PageSpecificData = QStringLiteral("PageSpecificData");
// Each page record is a child of this name under PageSpecificData; loaders skip children with
// other names.
const QString ObjectPageData = QStringLiteral("ObjectPageData");

// Pixels around a line point that still hit it.
constexpr int PointHitDistance = 4;

} // namespace

// ======================================================================== TModelBaseGraphic

TModelBaseGraphic::TModelBaseGraphic(TModelContainer* container) : m_container(container)
{
    // Objects made without a container get no ItemID from the registry and are not owned by it.
    if (m_container)
        ItemID = m_container->Items().Register(this);
}

TModelBaseGraphic::~TModelBaseGraphic()
{
    if (m_container)
        m_container->ForgetObject(this);
}

TZoomingCanvas& TModelBaseGraphic::Canvas() const
{
    // Needs a container; objects made without one have no canvas to draw on.
    return m_container->Canvas();
}

void TModelBaseGraphic::SelectPage(int pageID)
{
    // Cached: the same page with a valid index needs no search. An index of -1 forces a fresh
    // lookup.
    if (m_currentPageID == pageID && m_currentPageIndex >= 0)
        return;
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->PageID == pageID) {
            m_currentPageID = pageID;
            m_currentPageIndex = int(i);
            return;
        }
    // With no record for pageID the current page stays as it was.
    throw EModelError(QLatin1String(WrongPageID));
}

bool TModelBaseGraphic::HasPage(int pageID) const
{
    return std::any_of(m_pages.begin(), m_pages.end(), [&](const auto& d) { return d->PageID == pageID; });
}

TPageData* TModelBaseGraphic::CurrentData() const
{
    // nullptr when no record is current: before any page, after ClearPages, or after the current
    // page was removed.
    return m_currentPageIndex >= 0 ? m_pages[size_t(m_currentPageIndex)].get() : nullptr;
}

TBoxPageData* TModelBaseGraphic::BoxData() const
{
    // nullptr for line records, so the box accessors below do nothing for lines.
    return dynamic_cast<TBoxPageData*>(CurrentData());
}

TPageData* TModelBaseGraphic::GetPageData(int pageID)
{
    SelectPage(pageID);
    return CurrentData();
}

int TModelBaseGraphic::GetLeft(int pageID)
{
    SelectPage(pageID);
    // Gives 0 for an object without a box record; the page stays selected afterwards.
    return BoxData() ? BoxData()->Left : 0;
}

void TModelBaseGraphic::SetLeft(int pageID, int value)
{
    SelectPage(pageID);
    if (TBoxPageData* d = BoxData())
        d->Left = value;
}

int TModelBaseGraphic::GetTop(int pageID)
{
    SelectPage(pageID);
    return BoxData() ? BoxData()->Top : 0;
}

void TModelBaseGraphic::SetTop(int pageID, int value)
{
    SelectPage(pageID);
    if (TBoxPageData* d = BoxData())
        d->Top = value;
}

void TModelBaseGraphic::SetSelected(bool flag)
{
    // No change, no redraw.
    if (Selected == flag)
        return;
    Selected = flag;
    Changed();
    // An object on no page yet has nothing to redraw.
    if (CurrentData())
        Draw(m_currentPageID);
}

void TModelBaseGraphic::AppendPage(std::unique_ptr<TPageData> data)
{
    // The appended record becomes current. Duplicate page IDs are not checked; SelectPage finds
    // the first.
    const int id = data->PageID;
    m_pages.push_back(std::move(data));
    m_currentPageID = id;
    m_currentPageIndex = int(m_pages.size()) - 1;
}

void TModelBaseGraphic::AddPage(int pageID)
{
    // The base form adds a box record; TModelPolyline::AddPage adds a line record instead.
    auto d = std::make_unique<TBoxPageData>();
    d->PageID = pageID;
    AppendPage(std::move(d));
}

void TModelBaseGraphic::RemovePage(int pageID)
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->PageID == pageID) {
            m_pages.erase(m_pages.begin() + std::ptrdiff_t(i));
            // The index of the current record may have moved; look it up again when next asked.
            if (m_currentPageID == pageID)
                m_currentPageID = -1;
            // Erasing shifts later records down, so the index is always reset. If another page was
            // current, it is looked up at its new place: with records 3, 5 and 7 and page 7
            // current, removing 5 moves 7 from index 2 to 1. An unknown pageID changes nothing.
            m_currentPageIndex = -1;
            if (m_currentPageID >= 0)
                SelectPage(m_currentPageID);
            return;
        }
}

void TModelBaseGraphic::ClearPages()
{
    m_pages.clear();
    m_currentPageID = -1;
    m_currentPageIndex = -1;
}

bool TModelBaseGraphic::InsideRect(int pageID, const TRect& rect)
{
    SelectPage(pageID);
    const TBoxPageData* d = BoxData();
    if (!d)
        return false;
    // True only when the box lies wholly inside, edges on the border allowed; objects without a
    // box record never count.
    return d->Left >= rect.Left && d->Top >= rect.Top && d->Left + d->Width <= rect.Right
        && d->Top + d->Height <= rect.Bottom;
}

// An XOR frame: drawing it twice restores the pixels, so the same call both draws and erases.
void TModelBaseGraphic::XorFrame(int pageID)
{
    SelectPage(pageID);
    const TBoxPageData* d = BoxData();
    if (!d)
        return;
    TZoomingCanvas& c = Canvas();
    c.Pen().Mode = TPenMode::Xor;
    c.Pen().Color = clSilver;
    c.Pen().Width = 1;
    c.Pen().Style = TPenStyle::Solid;
    c.MoveTo(d->Left, d->Top);
    c.LineTo(d->Left + d->Width, d->Top);
    c.LineTo(d->Left + d->Width, d->Top + d->Height);
    c.LineTo(d->Left, d->Top + d->Height);
    c.LineTo(d->Left, d->Top);
    // Back to Copy so later drawing is not XORed.
    c.Pen().Mode = TPenMode::Copy;
}

void TModelBaseGraphic::SaveBaseAttributes(TqelXMLNode* node) const
{
    XAttr(node, "Name", Name);
    XAttr(node, "ItemID", ItemID);
    XAttr(node, "Selected", Selected);
}

void TModelBaseGraphic::LoadBaseAttributes(TqelXMLNode* node)
{
    Name = XAttrText(node, "Name");
    // A missing ItemID keeps the one given at construction. Reserve keeps later registrations
    // above a loaded ID: loading 42 makes the next ID at least 43.
    ItemID = XAttrInt(node, "ItemID", ItemID);
    if (m_container)
        m_container->Items().Reserve(ItemID);
    Selected = XAttrBool(node, "Selected");
}

void TModelBaseGraphic::SaveToXML(TqelXMLNode* node) const
{
    SaveBaseAttributes(node);
    XAttr(node, "Sizeable", Sizeable);
    TqelXMLNode* pages = XAdd(node, PageSpecificData);
    XAttr(pages, "PageCount", PageCount());
    // Only box records are written, one ObjectPageData child each.
    for (const auto& p : m_pages) {
        const auto* d = dynamic_cast<const TBoxPageData*>(p.get());
        if (!d)
            continue;
        TqelXMLNode* n = XAdd(pages, ObjectPageData);
        XAttr(n, "PageID", d->PageID);
        XAttr(n, "Left", d->Left);
        XAttr(n, "Top", d->Top);
        XAttr(n, "Width", d->Width);
        XAttr(n, "Height", d->Height);
        XAttr(n, "Color", int(d->Color));
        XAttr(n, "BGColor", int(d->BGColor));
        XAttr(n, "PenWidth", d->PenWidth);
    }
}

void TModelBaseGraphic::LoadFromXML(TqelXMLNode* node)
{
    LoadBaseAttributes(node);
    Sizeable = XAttrBool(node, "Sizeable");
    // Existing records are dropped; loaded ones are appended in file order, and the last becomes
    // current.
    ClearPages();
    TqelXMLNode* pages = XFind(node, PageSpecificData);
    for (TqelXMLNode* n = XFirst(pages); n; n = XNext(n)) {
        if (n->Name() != ObjectPageData)
            continue;
        auto d = std::make_unique<TBoxPageData>();
        d->PageID = XAttrInt(n, "PageID");
        d->Left = XAttrInt(n, "Left");
        d->Top = XAttrInt(n, "Top");
        d->Width = XAttrInt(n, "Width");
        d->Height = XAttrInt(n, "Height");
        d->Color = TColor(XAttrInt(n, "Color"));
        // Missing BGColor becomes white and missing PenWidth becomes 1.
        d->BGColor = TColor(XAttrInt(n, "BGColor", int(clWhite)));
        d->PenWidth = XAttrInt(n, "PenWidth", 1);
        AppendPage(std::move(d));
    }
}

// ======================================================================== TModelGraphicBox

void TModelGraphicBox::SaveToXML(TqelXMLNode* node) const
{
    TModelBaseGraphic::SaveToXML(node);
    XAttr(node, "Shaded", Shaded);
}

void TModelGraphicBox::LoadFromXML(TqelXMLNode* node)
{
    TModelBaseGraphic::LoadFromXML(node);
    Shaded = XAttrBool(node, "Shaded");
}

void TModelGraphicBox::Draw(int pageID)
{
    TModelBaseGraphic::Draw(pageID);
    const TBoxPageData* d = BoxData();
    if (!d)
        return;
    TZoomingCanvas& c = Canvas();
    // The rectangle starts TopOffset below the record's Top.
    TRect r{d->Left, d->Top + TopOffset, d->Left + d->Width, d->Top + d->Height};
    // While moving or resizing, the area is filled with the background and only an XOR frame is
    // drawn, which the drag and resize steps erase and redraw.
    if (Moving || Resizing) {
        c.Brush().Color = m_container->BackgroundColor;
        c.Brush().Style = TBrushStyle::Solid;
        c.FillRect(r);
        EraseOutline(pageID);
        return;
    }
    c.Pen().Color = d->Color;
    c.Pen().Width = d->PenWidth;
    c.Pen().Mode = TPenMode::Copy;
    c.Pen().Style = TPenStyle::Solid;
    // Shadow: with the pen off, a dotted rectangle 3 pixels right and down, then the box shrinks
    // by 3 at right and bottom. A box from 10 to 260 gets a shadow from 13 to 260 and a frame from
    // 10 to 257.
    if (Shaded) {
        c.Brush().Color = d->BGColor ^ 0x808080;
        c.Brush().Style = TBrushStyle::DenseDotted;
        c.Pen().Style = TPenStyle::Clear;
        c.Rectangle(r.Left + 3, r.Top + 3, r.Right, r.Bottom);
        r.Right -= 3;
        r.Bottom -= 3;
        c.Pen().Style = TPenStyle::Solid;
        c.Brush().Style = TBrushStyle::Solid;
    }
    c.Brush().Color = d->BGColor;
    // Selection colours override the record's colours.
    if (Selected) {
        c.Pen().Color = m_container->SelectedObjectPenColor;
        c.Brush().Color = m_container->SelectedObjectBGColor;
    }
    c.Rectangle(r);
}

void TModelGraphicBox::EraseOutline(int pageID)
{
    XorFrame(pageID);
}

void TModelGraphicBox::DrawOutline(int pageID)
{
    XorFrame(pageID);
}

void TModelGraphicBox::MoveBy(int dx, int dy)
{
    TBoxPageData* d = BoxData();
    if (!d)
        return;
    // Works on the current page, so the caller selects it first, as DragMove does.
    EraseOutline(m_currentPageID);
    d->Top += dy;
    d->Left += dx;
    DrawOutline(m_currentPageID);
}

bool TModelGraphicBox::ContainsPoint(const QPoint& point)
{
    const TBoxPageData* d = BoxData();
    return d && d->Left <= point.x() && point.x() <= d->Left + d->Width && d->Top <= point.y()
        && point.y() <= d->Top + d->Height;
}

// The point must lie inside the box. An edge hits within w pixels inside it, where w is the pen
// width but at least 3. With Left 10, Width 250 and pen 1, x from 10 to 13 hits left and 257 to
// 260 hits right; near a corner two bits are set.
bool TModelGraphicBox::HitResizeEdge(int pageID, const QPoint& point, quint8& edges)
{
    SelectPage(pageID);
    edges = 0;
    if (!ContainsPoint(point))
        return false;
    const TBoxPageData* d = BoxData();
    const int w = std::max(3, d->PenWidth);
    auto within = [w](int v) { return v >= 0 && v <= w; };
    if (within(point.x() - d->Left))
        edges |= reLeft;
    if (within(point.y() - d->Top))
        edges |= reTop;
    if (within(d->Left + d->Width - point.x()))
        edges |= reRight;
    if (within(d->Top + d->Height - point.y()))
        edges |= reBottom;
    return edges != 0;
}

// ======================================================================== TModelPolyline

TLinePageData* TModelPolyline::LineData() const
{
    return dynamic_cast<TLinePageData*>(CurrentData());
}

TPointArray TModelPolyline::Points() const
{
    // Without a line record the points collected before any page, InitialPoints, stand in.
    const TLinePageData* d = LineData();
    if (!d)
        return InitialPoints;
    return TPointArray(d->Points, d->Points + d->PointCount);
}

int TModelPolyline::PointCount() const
{
    const TLinePageData* d = LineData();
    return d ? d->PointCount : InitialPoints.size();
}

void TModelPolyline::AddPage(int pageID)
{
    auto d = std::make_unique<TLinePageData>();
    d->PageID = pageID;
    AppendPage(std::move(d));
    // Each new line record starts with a copy of InitialPoints, up to what a record holds.
    for (const QPoint& p : std::as_const(InitialPoints))
        AddPoint(p);
}

void TModelPolyline::AddPoint(const QPoint& point)
{
    TLinePageData* d = LineData();
    // Before any page exists, points go to InitialPoints, which each page added later copies.
    if (!d) {
        InitialPoints.append(point);
        return;
    }
    // A page record holds 16 points; further points are dropped.
    if (d->PointCount < MaxLinePoints)
        d->Points[d->PointCount++] = point;
}

void TModelPolyline::Path()
{
    const TPointArray pts = Points();
    TZoomingCanvas& c = Canvas();
    // Reads pts[0], so it needs at least one point; Draw and EraseOutline check for that first.
    c.MoveTo(pts[0].x(), pts[0].y());
    for (int i = 1; i < pts.size(); ++i)
        c.LineTo(pts[i].x(), pts[i].y());
}

void TModelPolyline::Draw(int pageID)
{
    TModelBaseGraphic::Draw(pageID);
    const TLinePageData* d = LineData();
    if (!d || d->PointCount == 0)
        return;
    // While moving, a line shows only its XOR path.
    if (Moving) {
        EraseOutline(pageID);
        return;
    }
    TZoomingCanvas& c = Canvas();
    const TColor color = Selected ? m_container->SelectedObjectPenColor : d->Color;
    c.Pen().Color = color;
    c.Pen().Width = d->PenWidth;
    c.Pen().Mode = TPenMode::Copy;
    c.Pen().Style = TPenStyle::Solid;
    Path();
    if (DrawPoints) {
        c.Brush().Color = color;
        c.Brush().Style = TBrushStyle::Solid;
        // Squares 6 pixels wide on the inner points only; the ends get none, so 4 points give
        // markers at indexes 1 and 2.
        for (int i = 1; i < d->PointCount - 1; ++i) {
            const QPoint& p = d->Points[i];
            c.FillRect(TRect{p.x() - 3, p.y() - 3, p.x() + 3, p.y() + 3});
        }
    }
}

void TModelPolyline::EraseOutline(int pageID)
{
    TModelBaseGraphic::EraseOutline(pageID);
    if (PointCount() == 0)
        return;
    TZoomingCanvas& c = Canvas();
    c.Pen().Color = clGray;
    c.Pen().Width = 1;
    c.Pen().Mode = TPenMode::Xor;
    c.Pen().Style = TPenStyle::Solid;
    Path();
    c.Pen().Mode = TPenMode::Copy;
}

void TModelPolyline::DrawOutline(int pageID)
{
    // The same XOR path: drawing it again takes it away.
    EraseOutline(pageID);
}

void TModelPolyline::MoveBy(int dx, int dy)
{
    TLinePageData* d = LineData();
    // With a record the path is erased, moved and drawn again; without one only InitialPoints
    // shift, with no drawing.
    if (d)
        EraseOutline(m_currentPageID);
    if (d)
        for (int i = 0; i < d->PointCount; ++i)
            d->Points[i] += QPoint(dx, dy);
    else
        for (QPoint& p : InitialPoints)
            p += QPoint(dx, dy);
    if (d)
        DrawOutline(m_currentPageID);
}

// A point hits within 4 pixels on both axes, and the first one found wins. The index counts from 1
// when a line record exists and from 0 into InitialPoints otherwise.
bool TModelPolyline::HitPoint(const QPoint& point, int& index)
{
    const TPointArray pts = Points();
    for (int i = 0; i < pts.size(); ++i)
        if (std::abs(pts[i].x() - point.x()) <= PointHitDistance
            && std::abs(pts[i].y() - point.y()) <= PointHitDistance) {
            index = LineData() ? i + 1 : i;
            return true;
        }
    index = -1;
    return false;
}

void TModelPolyline::SetPoint(int index, int x, int y)
{
    if (TLinePageData* d = LineData()) {
        // Indexes out of range are ignored.
        if (index >= 1 && index <= d->PointCount)
            d->Points[index - 1] = QPoint(x, y);
    } else if (index >= 0 && index < InitialPoints.size())
        InitialPoints[index] = QPoint(x, y);
}

// Each segment's box, grown by 2 pixels, is checked first. The cross product then equals the
// distance from the line times the segment's true length. Since |dx| + |dy| is at least that
// length, the tolerance is pen width + 2 or more, up to about 1.4 times that on diagonals. For
// segment (0,0)-(100,0), pen 1: point (50,3) gives 300 <= 300, a hit; (50,4) gives 400, a miss.
bool TModelPolyline::ContainsPoint(const QPoint& point)
{
    const TPointArray pts = Points();
    const int penWidth = LineData() ? LineData()->PenWidth : 1;
    // 64-bit values keep the products from overflowing.
    const qint64 a = point.x(), b = point.y();
    for (int i = 0; i + 1 < pts.size(); ++i) {
        const qint64 x0 = pts[i].x(), y0 = pts[i].y(), x1 = pts[i + 1].x(), y1 = pts[i + 1].y();
        if (a < std::min(x0, x1) - 2 || a > std::max(x0, x1) + 2 || b < std::min(y0, y1) - 2
            || b > std::max(y0, y1) + 2)
            continue;
        // The distance from the segment, scaled by its length (taken as |dx| + |dy|).
        const qint64 cross = std::llabs((a - x0) * (y0 - y1) - (b - y0) * (x0 - x1));
        if ((penWidth + 2) * (std::llabs(x1 - x0) + std::llabs(y1 - y0)) >= cross)
            return true;
    }
    return false;
}

void TModelPolyline::SaveToXML(TqelXMLNode* node) const
{
    // Writes the shared attributes but not Sizeable, and only line records, each with its points.
    SaveBaseAttributes(node);
    XAttr(node, "DrawPoints", DrawPoints);
    TqelXMLNode* pages = XAdd(node, PageSpecificData);
    XAttr(pages, "PageCount", PageCount());
    for (const auto& p : m_pages) {
        const auto* d = dynamic_cast<const TLinePageData*>(p.get());
        if (!d)
            continue;
        TqelXMLNode* n = XAdd(pages, ObjectPageData);
        XAttr(n, "PageID", d->PageID);
        XAttr(n, "PenWidth", d->PenWidth);
        XAttr(n, "Color", int(d->Color));
        TqelXMLNode* points = XAdd(n, "Points");
        XAttr(points, "Count", d->PointCount);
        for (int i = 0; i < d->PointCount; ++i) {
            TqelXMLNode* pt = XAdd(points, "Point");
            XAttr(pt, "X", d->Points[i].x());
            XAttr(pt, "Y", d->Points[i].y());
        }
    }
}

void TModelPolyline::LoadFromXML(TqelXMLNode* node)
{
    LoadBaseAttributes(node);
    DrawPoints = XAttrBool(node, "DrawPoints");
    ClearPages();
    TqelXMLNode* pages = XFind(node, PageSpecificData);
    for (TqelXMLNode* n = XFirst(pages); n; n = XNext(n)) {
        if (n->Name() != ObjectPageData)
            continue;
        auto d = std::make_unique<TLinePageData>();
        d->PageID = XAttrInt(n, "PageID");
        d->PenWidth = XAttrInt(n, "PenWidth", 1);
        d->Color = TColor(XAttrInt(n, "Color"));
        // The points that are there, at most as many as a page holds, whatever "Count" says.
        for (TqelXMLNode* pt = XFirst(XFind(n, "Points")); pt && d->PointCount < MaxLinePoints; pt = XNext(pt))
            if (pt->Name() == QLatin1String("Point"))
                d->Points[d->PointCount++] = QPoint(XAttrInt(pt, "X"), XAttrInt(pt, "Y"));
        AppendPage(std::move(d));
    }
}

// ======================================================================== TConnectedBox

TConnectedBox::~TConnectedBox()
{
    // Connections keep raw pointers to their boxes; clearing them keeps a connection from reaching
    // this box after it is gone.
    for (TModelConnection* c : std::as_const(m_connections))
        c->Disconnect(this);
}

void TConnectedBox::AddConnection(TModelConnection* connection)
{
    // null and duplicates are ignored.
    if (connection && !m_connections.contains(connection))
        m_connections.append(connection);
}

void TConnectedBox::RemoveConnection(TModelConnection* connection)
{
    m_connections.removeAll(connection);
}

void TConnectedBox::SetMoving(bool flag)
{
    // Moving passes to the connections, so they are drawn as XOR paths together with the box.
    TModelGraphicBox::SetMoving(flag);
    for (TModelConnection* c : std::as_const(m_connections))
        c->SetMoving(flag);
}

void TConnectedBox::Draw(int pageID)
{
    TModelGraphicBox::Draw(pageID);
    // While moving, connections on this page are drawn with the box; each one lays out its boxes
    // again before drawing.
    if (Moving)
        for (TModelConnection* c : std::as_const(m_connections))
            if (c->HasPage(pageID))
                c->Draw(pageID);
}

void TConnectedBox::EraseOutline(int pageID)
{
    ++m_outlineNesting;
    TModelGraphicBox::EraseOutline(pageID);
    for (TModelConnection* c : std::as_const(m_connections))
        if (c->HasPage(pageID))
            c->EraseOutline(pageID);
    --m_outlineNesting;
}

void TConnectedBox::DrawOutline(int pageID)
{
    ++m_outlineNesting;
    TModelGraphicBox::DrawOutline(pageID);
    for (TModelConnection* c : std::as_const(m_connections))
        if (c->HasPage(pageID))
            c->DrawOutline(pageID);
    --m_outlineNesting;
}

void TConnectedBox::MoveBy(int dx, int dy)
{
    TBoxPageData* d = BoxData();
    if (!d)
        return;
    const int page = m_currentPageID;
    EraseOutline(page);
    d->Top += dy;
    d->Left += dx;
    for (TModelConnection* c : std::as_const(m_connections)) {
        if (!c->HasPage(page))
            continue;
        c->SelectPage(page);
        const TPointArray pts = c->Points();
        // The end on this box moves by the delta, the first point if this is the first box and the
        // last point otherwise. The other box then lays out its connections again, because the
        // boxes now sit differently.
        if (c->FirstBox() == this) {
            if (!pts.isEmpty())
                c->SetFirstPoint(pts.first().x() + dx, pts.first().y() + dy);
            if (c->SecondBox() && c->SecondBox()->HasPage(page)) {
                c->SecondBox()->SelectPage(page);
                c->SecondBox()->LayoutConnections();
            }
        } else {
            if (pts.size() > 1)
                c->SetLastPoint(pts.last().x() + dx, pts.last().y() + dy);
            if (c->FirstBox() && c->FirstBox()->HasPage(page)) {
                c->FirstBox()->SelectPage(page);
                c->FirstBox()->LayoutConnections();
            }
        }
    }
    // Done after every end is updated, so this box's own placement wins; then the outline is drawn
    // at the new place.
    LayoutConnections();
    DrawOutline(page);
}

// Each connection on this page is grouped by where the other box lies: above, below, left or
// right, tested in that order; overlapping boxes fall in no group and are left alone. Each group
// is spread evenly along that side, ordered by the other box's Left or Top so the lines do not
// cross. Three connections above a box 250 wide get step 62 and ends at Left + 62, 124 and 186.
void TConnectedBox::LayoutConnections()
{
    const TBoxPageData* d = BoxData();
    if (!d)
        return;
    const int page = m_currentPageID;
    struct Attached {
        TModelConnection* connection;
        int key;   // the other box's Left (above, below) or Top (left, right)
    };
    QList<Attached> above, below, left, right;
    for (TModelConnection* c : std::as_const(m_connections)) {
        TConnectedBox* other = c->FirstBox() == this ? c->SecondBox() : c->FirstBox();
        // Only what is on this page takes part.
        if (!other || !other->HasPage(page) || !c->HasPage(page))
            continue;
        // Changes the other box's current page as a side effect.
        other->SelectPage(page);
        const TBoxPageData* o = other->BoxData();
        if (o->Top + o->Height < d->Top - 1)
            above.append({c, o->Left});
        else if (d->Top + d->Height + 1 < o->Top)
            below.append({c, o->Left});
        else if (o->Left + o->Width + 1 < d->Left)
            left.append({c, o->Top});
        else if (d->Left + d->Width < o->Left)
            right.append({c, o->Top});
    }
    auto place = [&](QList<Attached>& group, bool horizontal, auto attachPoint) {
        std::stable_sort(group.begin(), group.end(), [](const Attached& a, const Attached& b) { return a.key < b.key; });
        // Integer division, so the last end stays at least one step short of the far corner.
        const int step = (horizontal ? d->Width : d->Height) / (int(group.size()) + 1);
        for (int k = 1; k <= group.size(); ++k) {
            TModelConnection* c = group[k - 1].connection;
            const QPoint p = attachPoint(k * step);
            // The end point is written to the current record, so the page is selected first.
            c->SelectPage(page);
            if (c->FirstBox() == this)
                c->SetFirstPoint(p.x(), p.y());
            else
                c->SetLastPoint(p.x(), p.y());
        }
    };
    place(above, true, [&](int off) { return QPoint(d->Left + off, d->Top); });
    place(below, true, [&](int off) { return QPoint(d->Left + off, d->Top + d->Height); });
    place(left, false, [&](int off) { return QPoint(d->Left, d->Top + off); });
    place(right, false, [&](int off) { return QPoint(d->Left + d->Width, d->Top + off); });
}

// Needs every object loaded first. IDs that are not found or are not connections give null, which
// AddConnection ignores.
void TConnectedBox::ResolveReferences()
{
    for (int id : std::as_const(m_storedConnectionIDs))
        AddConnection(dynamic_cast<TModelConnection*>(m_container->Items().Find(id)));
    m_storedConnectionIDs.clear();
}

void TConnectedBox::SaveToXML(TqelXMLNode* node) const
{
    TModelGraphicBox::SaveToXML(node);
    TqelXMLNode* list = XAdd(node, "Connections");
    XAttr(list, "Count", ConnectionCount());
    for (TModelConnection* c : m_connections)
        XAttr(XAdd(list, "Connection"), "ItemID", c->ItemID);
}

void TConnectedBox::LoadFromXML(TqelXMLNode* node)
{
    TModelGraphicBox::LoadFromXML(node);
    // IDs are kept until ResolveReferences turns them into pointers.
    m_storedConnectionIDs.clear();
    for (TqelXMLNode* n = XFirst(XFind(node, "Connections")); n; n = XNext(n))
        if (n->Name() == QLatin1String("Connection"))
            m_storedConnectionIDs.append(XAttrInt(n, "ItemID"));
}

// ======================================================================== TModelConnection

TModelConnection::~TModelConnection()
{
    // Each box drops its pointer to this connection.
    for (TConnectedBox* b : {m_firstBox, m_secondBox})
        if (b)
            b->RemoveConnection(this);
}

void TModelConnection::Disconnect(TConnectedBox* box)
{
    if (m_firstBox == box)
        m_firstBox = nullptr;
    if (m_secondBox == box)
        m_secondBox = nullptr;
}

void TModelConnection::Connect(TConnectedBox* first, TConnectedBox* second, bool direction)
{
    if (!first || !second)
        throw EModelError(QLatin1String(UndefinedConnectionEnd));
    m_firstBox = first;
    m_secondBox = second;
    Line_Direction = direction;
    // A new connection gets two points at the origin, which LayoutConnections moves to the box
    // sides; without a line record they go to InitialPoints.
    if (PointCount() == 0) {
        AddPoint(QPoint(0, 0));
        AddPoint(QPoint(0, 0));
    }
    first->AddConnection(this);
    second->AddConnection(this);
}

void TModelConnection::SetFirstPoint(int x, int y)
{
    if (TLinePageData* d = LineData(); d && d->PointCount > 0)
        d->Points[0] = QPoint(x, y);
}

void TModelConnection::SetLastPoint(int x, int y)
{
    if (TLinePageData* d = LineData(); d && d->PointCount > 0)
        d->Points[d->PointCount - 1] = QPoint(x, y);
}

void TModelConnection::Draw(int pageID)
{
    // Both boxes lay out their connections first, so the ends match the boxes' present size and
    // place.
    for (TConnectedBox* b : {m_firstBox, m_secondBox})
        if (b && b->HasPage(pageID)) {
            b->SelectPage(pageID);
            b->LayoutConnections();
        }
    TModelPolyline::Draw(pageID);
}

void TModelConnection::ResolveReferences()
{
    auto* first = dynamic_cast<TConnectedBox*>(m_container->Items().Find(m_firstBoxID));
    auto* second = dynamic_cast<TConnectedBox*>(m_container->Items().Find(m_secondBoxID));
    // An end that is not found, or is not a connected box, makes Connect throw.
    Connect(first, second, Line_Direction);
}

void TModelConnection::SaveToXML(TqelXMLNode* node) const
{
    TModelPolyline::SaveToXML(node);
    // An unresolved end writes its stored ID, so saving before ResolveReferences keeps the link.
    XAttr(node, "FirstBox_Item_ID", m_firstBox ? m_firstBox->ItemID : m_firstBoxID);
    XAttr(node, "SecondBox_Item_ID", m_secondBox ? m_secondBox->ItemID : m_secondBoxID);
    XAttr(node, "Line_Direction", Line_Direction);
}

void TModelConnection::LoadFromXML(TqelXMLNode* node)
{
    TModelPolyline::LoadFromXML(node);
    // Loading detaches from the current boxes; ResolveReferences links the loaded IDs later.
    for (TConnectedBox* b : {m_firstBox, m_secondBox})
        if (b)
            b->RemoveConnection(this);
    m_firstBox = m_secondBox = nullptr;
    m_firstBoxID = XAttrInt(node, "FirstBox_Item_ID");
    m_secondBoxID = XAttrInt(node, "SecondBox_Item_ID");
    Line_Direction = XAttrBool(node, "Line_Direction");
}

// ======================================================================== TNamedBox

TNamedBox::TNamedBox(TModelContainer* container) : TConnectedBox(container)
{
    // The font starts as the container's model font.
    if (container)
        Font = container->ModelFont();
}

void TNamedBox::Draw(int pageID)
{
    TConnectedBox::Draw(pageID);
    const TBoxPageData* d = BoxData();
    if (Moving || !d)
        return;
    TZoomingCanvas& c = Canvas();
    const int tw = c.TextWidth(Caption);
    const int th = c.TextHeight(Caption);
    c.Font() = Font;
    c.SetFontSize(Font.Size);
    int x;
    // TextAlign 0 is left, 1 right, 2 centred in the area right of the indent; any other value
    // starts at Left. With Left 10, Width 250, text 50 and indent 0, centring gives x = 10 + 100 =
    // 110.
    switch (TextAlign) {
    case 0: x = d->Left + 2; break;
    case 1: x = d->Left + d->Width - tw - 2; break;
    case 2: x = d->Left + (d->Width - tw - TextIndent) / 2; break;
    default: x = d->Left; break;
    }
    // Clipped to the box right of the indent and centred vertically.
    c.TextRect(TRect{d->Left + TextIndent, d->Top, d->Left + d->Width, d->Top + d->Height}, x + TextIndent,
               d->Top + (d->Height - th) / 2, Caption);
}

void TNamedBox::SaveToXML(TqelXMLNode* node) const
{
    TConnectedBox::SaveToXML(node);
    XAttr(node, "Caption", Caption);
    XAttr(node, "TextAlign", TextAlign);
    TqelXMLNode* f = XAdd(node, "Font");
    XAttr(f, "Name", Font.Name);
    XAttr(f, "Size", Font.Size);
    XAttr(f, "Color", int(Font.Color));
    // The character set of the font no longer selects anything; kept in the form as the default.
    XAttr(f, "Charset", 1);
    XAttr(f, "Bold", Font.Bold);
    XAttr(f, "Italic", Font.Italic);
    XAttr(f, "Underline", Font.Underline);
    XAttr(f, "StrikeOut", Font.StrikeOut);
}

void TNamedBox::LoadFromXML(TqelXMLNode* node)
{
    TConnectedBox::LoadFromXML(node);
    Caption = XAttrText(node, "Caption");
    TextAlign = XAttrInt(node, "TextAlign");
    TqelXMLNode* f = XFind(node, "Font");
    if (!f)
        return;
    // Missing name, size or colour keep the current font values.
    Font.Name = XAttrText(f, "Name", Font.Name);
    Font.SetSize(XAttrInt(f, "Size", Font.Size));
    Font.Color = TColor(XAttrInt(f, "Color", int(Font.Color)));
    Font.Bold = XAttrBool(f, "Bold");
    Font.Italic = XAttrBool(f, "Italic");
    Font.Underline = XAttrBool(f, "Underline");
    Font.StrikeOut = XAttrBool(f, "StrikeOut");
}

// ======================================================================== TIconedBox

QImage TPicture::Drawn() const
{
    // Transparent pictures are drawn as they are; others are first laid on white, so their
    // transparent pixels show white.
    if (Transparent || Graphic.isNull())
        return Graphic;
    QImage opaque(Graphic.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter p(&opaque);
    p.drawImage(0, 0, Graphic);
    return opaque;
}

void TIconedBox::PictureChange()
{
    // 1.2 times the picture width, rounded half to even: a 20-pixel picture gives an indent of 24.
    TextIndent = RoundHalfEven(fPicture.Width() * 1.2);
}

void TIconedBox::Draw(int pageID)
{
    TNamedBox::Draw(pageID);
    const TBoxPageData* d = BoxData();
    if (Moving || !d)
        return;
    // The picture sits just left of the indented text and is centred on a height 4 pixels less
    // than the box: Left 10, indent 24 and width 20 put it at x 14.
    Canvas().Draw(d->Left + TextIndent - fPicture.Width(), d->Top + (d->Height - fPicture.Height() - 4) / 2,
                  fPicture.Drawn());
}

// ======================================================================== TModelItems

TModelItems::~TModelItems()
{
    Clear();
}

int TModelItems::Register(TModelBaseGraphic* object)
{
    // IDs rise by one from 1 after Clear and are not reused until the next Clear.
    const int id = m_nextID++;
    m_items.emplace_back(object);
    return id;
}

TModelBaseGraphic* TModelItems::Find(int itemID) const
{
    // Linear search; if loaded IDs repeat, the first match wins.
    for (const auto& o : m_items)
        if (o->ItemID == itemID)
            return o.get();
    return nullptr;
}

void TModelItems::Reserve(int itemID)
{
    // Never lowers the next ID.
    m_nextID = std::max(m_nextID, itemID + 1);
}

void TModelItems::Clear()
{
    // Guards against re-entry when an object being destroyed leads back into Clear.
    if (m_clearing)
        return;
    m_clearing = true;
    // Take the objects out first: a destructor that looks into the registry finds it consistent.
    auto items = std::move(m_items);
    m_items.clear();
    items.clear();
    // Numbering starts again from 1.
    m_nextID = 1;
    m_clearing = false;
}

// ======================================================================== TModelPage, TModelPages

void TModelPage::AddItem(int itemID)
{
    // The ID is stored even when no object matches; Items then returns nullptr for it, which
    // callers skip.
    m_ids.append(itemID);
    if (TModelBaseGraphic* o = m_items ? m_items->Find(itemID) : nullptr)
        o->AddPage(PageID);
}

TModelBaseGraphic* TModelPage::Items(int index) const
{
    if (index < 0 || index >= m_ids.size() || !m_items)
        return nullptr;
    return m_items->Find(m_ids[index]);
}

int TModelPages::AddPage(const QString& name)
{
    // The new page ID is the largest one plus 1, or 0 on an empty list: pages 0 and 3 give 4. The
    // return value is the page's index, not its ID.
    int id = -1;
    for (const auto& p : m_pages)
        id = std::max(id, p->PageID);
    m_pages.push_back(std::make_unique<TModelPage>(id + 1, name, m_items));
    return int(m_pages.size()) - 1;
}

// ======================================================================== creation by name

namespace {

template <class T>
TModelBaseGraphic* Create(TModelContainer* container)
{
    return new T(container);
}

// A function-local static is built on the first call, so registrations from other units' start-up
// code find it ready whatever the order of initialisation.
QHash<QString, TModelClassFactory>& ClassTable()
{
    // Built on first use with the engine's own classes; other units add theirs at program start.
    static QHash<QString, TModelClassFactory> table{
        {QStringLiteral("TModelBaseGraphic"), &Create<TModelBaseGraphic>},
        {QStringLiteral("TModelGraphicBox"), &Create<TModelGraphicBox>},
        {QStringLiteral("TModelPolyline"), &Create<TModelPolyline>},
        {QStringLiteral("TConnectedBox"), &Create<TConnectedBox>},
        {QStringLiteral("TModelConnection"), &Create<TModelConnection>},
        {QStringLiteral("TNamedBox"), &Create<TNamedBox>},
        {QStringLiteral("TIconedBox"), &Create<TIconedBox>},
    };
    return table;
}

} // namespace

void RegisterModelClass(const QString& className, TModelClassFactory factory)
{
    // A second registration under the same name replaces the first factory.
    ClassTable().insert(className, factory);
}

bool IsModelClassRegistered(const QString& className)
{
    return ClassTable().contains(className);
}

TModelBaseGraphic* CreateModelObject(const QString& className, TModelContainer* container)
{
    // An unknown name gives a null factory, which turns into the exception below.
    const auto factory = ClassTable().value(className);
    if (!factory)
        throw EModelError(QStringLiteral("Class \"%1\" is not registered.").arg(className));
    return factory(container);
}
