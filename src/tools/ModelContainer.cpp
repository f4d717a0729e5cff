// TModelContainer: the diagram control. It draws the current page into a back buffer (a QImage), where
// the objects' XOR outlines and the rubber band can be drawn and taken away again between two paints;
// the paint event only shows that buffer. A full redraw of the buffer happens on Repaint and on resize.
#include <QMouseEvent>
#include <QPainter>

#include "tools/ModelEngine.h"

namespace {

// Page guides without a printer: an A4 page at 600 dpi.
constexpr int GuidePrinterDpi = 600;
// Millimetres turned into inches, so 210 mm becomes about 8.27 in.
constexpr double A4WidthInches = 210.0 / 25.4;
constexpr double A4HeightInches = 297.0 / 25.4;

// Any TModelPolyline counts as a line, connections included; MouseDown uses this to keep lines out
// of Shift-click selection.
bool IsLine(const TModelBaseGraphic* object)
{
    return dynamic_cast<const TModelPolyline*>(object) != nullptr;
}

// edges is a bit set of reLeft, reTop, reRight and reBottom. A corner picks a diagonal cursor, so
// left with top gives SizeFDiagCursor, and a single edge gives a straight one. With no bit set the
// result falls through to the vertical cursor.
Qt::CursorShape ResizeCursor(quint8 edges)
{
    const bool l = edges & reLeft, t = edges & reTop, r = edges & reRight, b = edges & reBottom;
    if ((l && t) || (r && b))
        return Qt::SizeFDiagCursor;
    if ((l && b) || (t && r))
        return Qt::SizeBDiagCursor;
    if (l || r)
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

} // namespace

// The canvases are chained: m_bufferCanvas gets m_buffer and m_canvas gets m_bufferCanvas. m_pages
// gets the item registry, through which its pages turn item IDs into objects.
TModelContainer::TModelContainer(QWidget* parent)
    : QWidget(parent), m_bufferCanvas(&m_buffer), m_canvas(&m_bufferCanvas), m_pages(&m_items)
{
    // Delivers moves with no button down, which HoverResizeTarget needs to show the resize cursor.
    setMouseTracking(true);
    // paintEvent covers the whole widget with the buffer, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pages.AddPage(QStringLiteral("Untitled Page 1"));
}

TModelContainer::~TModelContainer()
{
    // The objects go first, while the selection and the canvas they use still exist.
    m_items.Clear();
}

void TModelContainer::SetZoomScale(int value)
{
    // A zoom of 0 would divide by zero when a mouse position is mapped to the model.
    value = std::max(1, value);
    if (value == m_zoom)
        return;
    // The handler sees the old and the new zoom before m_zoom changes.
    if (OnZoomChange)
        OnZoomChange(this, m_zoom, value);
    m_zoom = value;
    m_canvas.SetZoom(value);
}

void TModelContainer::SetScrollOffset(const QPoint& offset)
{
    m_scrollOffset = offset;
    m_canvas.SetOffset(offset.x(), offset.y());
}

QPoint TModelContainer::ModelPoint(const QPoint& position) const
{
    // Undoes the screen mapping: subtract the scroll offset, then divide by the zoom percent. For
    // x 250, offset -100 and zoom 200: (250 + 100) * 100 / 200 = 175. Integer division drops the
    // fraction.
    return QPoint((position.x() - m_scrollOffset.x()) * 100 / m_zoom, (position.y() - m_scrollOffset.y()) * 100 / m_zoom);
}

// Called from an object's destructor, so no stale pointer stays in the selection, the resize
// target or the dragged points.
void TModelContainer::ForgetObject(TModelBaseGraphic* object)
{
    m_selection.removeAll(object);
    if (m_resizeTarget == object)
        m_resizeTarget = nullptr;
    m_draggedPoints.removeIf([object](const auto& e) { return e.first == object; });
}

// ---- painting

void TModelContainer::Repaint()
{
    // Paint rebuilds the buffer; update only schedules showing it.
    Paint();
    update();
}

void TModelContainer::Paint()
{
    if (m_buffer.size() != size())
        m_buffer = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_buffer.fill(ColorToQColor(BackgroundColor));
    TModelPage* page = CurrentPage();
    // Two passes: resting objects first, moving ones second, so the objects being dragged end up
    // on top.
    for (bool moving : {false, true})
        for (int i = 0; i < page->Count(); ++i)
            if (TModelBaseGraphic* o = page->Items(i); o && o->Moving == moving)
                o->Draw(page->PageID);
    if (!PrintPreview)
        DrawPageGuides();
}

void TModelContainer::DrawPageGuides()
{
    const double ppi = ScreenPixelsPerInch();
    // xf is printer dots per screen pixel. At 96 ppi, xf = 6.25, the page is 4961 dots wide and
    // stepX = round(4961 / 6.25) = 794 screen pixels.
    const double xf = GuidePrinterDpi / ppi;
    const double yf = GuidePrinterDpi / ppi;
    const int pageWidth = RoundHalfEven(A4WidthInches * GuidePrinterDpi);
    const int pageHeight = RoundHalfEven(A4HeightInches * GuidePrinterDpi);
    const int stepX = std::max(1, RoundHalfEven(pageWidth / xf));
    const int stepY = std::max(1, RoundHalfEven(pageHeight / yf));
    m_canvas.Pen().Style = TPenStyle::DashDot;
    m_canvas.Pen().Color = clGray;
    m_canvas.Pen().Width = 1;
    m_canvas.Pen().Mode = TPenMode::Copy;
    // The guides lie on the diagram, so they scale and scroll with it; they cover the part of the
    // diagram that is in view, also when it is scrolled or zoomed.
    const QPoint from = ModelPoint(QPoint(0, 0));
    const QPoint to = ModelPoint(QPoint(width(), height()));
    // Starts at one page width, so model 0 gets no line. Guides left of the view are skipped, and
    // the loop stops at the first guide past the right edge.
    for (int x = stepX; m_canvas.MapX(x) < width(); x += stepX)
        if (m_canvas.MapX(x) >= 0) {
            // Runs from the visible top, but never above model 0, to one past the visible bottom.
            m_canvas.MoveTo(x, std::max(0, from.y()));
            m_canvas.LineTo(x, to.y() + 1);
        }
    for (int y = stepY; m_canvas.MapY(y) < height(); y += stepY)
        if (m_canvas.MapY(y) >= 0) {
            m_canvas.MoveTo(std::max(0, from.x()), y);
            m_canvas.LineTo(to.x() + 1, y);
        }
    m_canvas.Pen().Style = TPenStyle::Solid;
}

void TModelContainer::paintEvent(QPaintEvent*)
{
    // Rebuilds only when the size no longer matches; otherwise the buffer is shown as it is, with
    // any XOR marks drawn since the last Paint.
    if (m_buffer.size() != size())
        Paint();
    QPainter p(this);
    p.drawImage(0, 0, m_buffer);
}

void TModelContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize always rebuilds the whole buffer, which also clears leftover XOR marks.
    Paint();
}

// ---- mouse

void TModelContainer::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    // The press is handled in model coordinates; update then shows whatever the handler drew into
    // the buffer.
    MouseDown(ModelPoint(event->position().toPoint()), event->modifiers());
    update();
}

void TModelContainer::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    MouseMove(ModelPoint(event->position().toPoint()), event->modifiers());
    update();
}

void TModelContainer::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    MouseUp(ModelPoint(event->position().toPoint()));
    update();
}

TModelBaseGraphic* TModelContainer::HitObject(const QPoint& p)
{
    TModelPage* page = CurrentPage();
    // Searched last to first, the reverse of the drawing order, so the object drawn on top wins.
    for (int i = page->Count() - 1; i >= 0; --i) {
        TModelBaseGraphic* o = page->Items(i);
        if (!o)
            continue;
        // Makes ContainsPoint use this page's record; throws EModelError if the object has none
        // for this page.
        o->SelectPage(page->PageID);
        if (o->ContainsPoint(p))
            return o;
    }
    return nullptr;
}

void TModelContainer::SelectObject(TModelBaseGraphic* object)
{
    // SetSelected redraws the object; the list never holds it twice.
    object->SetSelected(true);
    if (!m_selection.contains(object))
        m_selection.append(object);
    if (OnSelectObject)
        OnSelectObject(this, CurrentPageID(), object->ItemID);
}

void TModelContainer::DeselectAll()
{
    // Only objects on the current page are deselected and reported, but the whole selection list
    // is emptied.
    TModelPage* page = CurrentPage();
    for (int i = 0; i < page->Count(); ++i) {
        TModelBaseGraphic* o = page->Items(i);
        if (!o || !o->Selected)
            continue;
        o->SetSelected(false);
        if (OnDeselectObject)
            OnDeselectObject(this, page->PageID, o->ItemID);
    }
    m_selection.clear();
}

void TModelContainer::MouseDown(const QPoint& p, Qt::KeyboardModifiers modifiers)
{
    // Exactly Shift: Shift together with Ctrl counts as a plain press.
    const bool shiftOnly = modifiers == Qt::ShiftModifier;
    if (TModelBaseGraphic* hit = HitObject(p)) {
        if (shiftOnly) {
            if (!IsLine(hit) && !hit->Selected)
                SelectObject(hit);
        } else if (!hit->Selected) {
            DeselectAll();
            SelectObject(hit);
        }
        // A hit on a selected object keeps the selection: a drag then moves all of it.
    } else if (shiftOnly)
        m_rubberBand = true;
    else
        DeselectAll();
    m_buttonPressed = true;
    // Start and last point are equal, so the first erase of the band finds an empty rectangle and
    // draws nothing.
    m_startPoint = m_lastPoint = p;
}

void TModelContainer::MouseMove(const QPoint& p, Qt::KeyboardModifiers modifiers)
{
    if (!m_buttonPressed) {
        HoverResizeTarget(p);
        return;
    }
    // The resize target comes from the last hover before the press. Without one, a Shift band, or
    // a press with nothing selected and no Shift, draws the band, and a selection without a band
    // is dragged. With a target it is resized. Shift with nothing selected and no band does
    // nothing.
    if (!m_resizeTarget && (m_rubberBand || (m_selection.isEmpty() && !(modifiers & Qt::ShiftModifier))))
        RubberBandMove(p);
    else if (!m_rubberBand && !m_selection.isEmpty() && !m_resizeTarget)
        DragMove(p);
    else if (m_resizeTarget)
        ResizeMove(p);
}

void TModelContainer::HoverResizeTarget(const QPoint& p)
{
    // Cleared on every hover move; the topmost sizeable object with an edge under the pointer
    // becomes the target.
    unsetCursor();
    m_resizeTarget = nullptr;
    m_resizeEdges = 0;
    TModelPage* page = CurrentPage();
    for (int i = page->Count() - 1; i >= 0; --i) {
        TModelBaseGraphic* o = page->Items(i);
        quint8 edges = 0;
        if (o && o->Sizeable && o->HitResizeEdge(page->PageID, p, edges)) {
            setCursor(ResizeCursor(edges));
            m_resizeTarget = o;
            m_resizeEdges = edges;
            return;
        }
    }
}

void TModelContainer::XorRubberBand(const QPoint& a, const QPoint& b)
{
    // Normalised so that dragging in any direction gives Left <= Right and Top <= Bottom.
    const TRect r{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
    // Nothing for an empty rectangle, so that the first erase of a gesture takes nothing away.
    if (r.Width() == 0 || r.Height() == 0)
        return;
    m_canvas.Pen().Mode = TPenMode::Xor;
    m_canvas.Pen().Color = clSilver;
    m_canvas.Pen().Width = 1;
    m_canvas.Pen().Style = TPenStyle::Solid;
    m_canvas.MoveTo(r.Left, r.Top);
    m_canvas.LineTo(r.Right, r.Top);
    m_canvas.LineTo(r.Right, r.Bottom);
    m_canvas.LineTo(r.Left, r.Bottom);
    m_canvas.LineTo(r.Left, r.Top);
    m_canvas.Pen().Mode = TPenMode::Copy;
}

void TModelContainer::RubberBandMove(const QPoint& p)
{
    m_rubberBand = true;
    // XOR: drawing the previous rectangle again removes it, then the new one is drawn.
    XorRubberBand(m_startPoint, m_lastPoint);
    XorRubberBand(m_startPoint, p);
    m_lastPoint = p;
}

void TModelContainer::DragMove(const QPoint& p)
{
    const int pageID = CurrentPageID();
    // The first move only prepares. Setting Moving makes Repaint draw the selection as XOR
    // outlines, which later moves erase and redraw. m_lastPoint goes back to the press point, so
    // the next move's delta counts from the press.
    if (!m_dragStarted) {
        m_dragStarted = true;
        m_draggedPoints.clear();
        for (TModelBaseGraphic* o : std::as_const(m_selection)) {
            o->SetMoving(true);
            if (auto* line = dynamic_cast<TModelPolyline*>(o)) {
                line->SelectPage(pageID);
                int index = -1;
                // HitPoint and SetPoint share their index scheme, so the stored index fits
                // SetPoint later.
                if (line->HitPoint(m_startPoint, index))
                    m_draggedPoints.append({line, index});
            }
        }
        Repaint();
        m_lastPoint = m_startPoint;
        return;
    }
    const QPoint d = p - m_lastPoint;
    for (TModelBaseGraphic* o : std::as_const(m_selection)) {
        if (!o->Movable)
            continue;
        o->SelectPage(pageID);
        if (auto* line = dynamic_cast<TModelPolyline*>(o)) {
            // A line moves only its grabbed point, to the pointer position; a selected line
            // grabbed elsewhere stays put.
            for (const auto& [dragged, index] : std::as_const(m_draggedPoints))
                if (dragged == line) {
                    line->EraseOutline(pageID);
                    line->SetPoint(index, p.x(), p.y());
                    line->DrawOutline(pageID);
                }
        } else
            o->MoveBy(d.x(), d.y());
    }
    m_lastPoint = p;
}

void TModelContainer::ResizeMove(const QPoint& p)
{
    const int pageID = CurrentPageID();
    // nullptr for boxes without connections; then only the box itself is handled.
    auto* connected = dynamic_cast<TConnectedBox*>(m_resizeTarget);
    if (!m_resizeStarted) {
        m_resizeStarted = true;
        // Resizing makes the box's Draw blank its area and leave an XOR frame; ResizeEdges records
        // which edges follow the mouse.
        m_resizeTarget->Resizing = true;
        m_resizeTarget->ResizeEdges = m_resizeEdges;
        if (connected)
            for (int i = 0; i < connected->ConnectionCount(); ++i)
                connected->Connections(i)->SetMoving(true);
        Repaint();
        // After the repaint, each connection's XOR path on this page is drawn once more.
        if (connected)
            for (int i = 0; i < connected->ConnectionCount(); ++i)
                if (connected->Connections(i)->HasPage(pageID))
                    connected->Connections(i)->EraseOutline(pageID);
    }
    // Outline erased at the old size, record changed, connections laid out again, outline drawn at
    // the new size.
    m_resizeTarget->EraseOutline(pageID);
    TBoxPageData* d = m_resizeTarget->BoxData();
    if (d) {
        const int dx = p.x() - m_lastPoint.x(), dy = p.y() - m_lastPoint.y();
        // Right and bottom change only the size. Top and left move the position and change the
        // size by the opposite amount, so the far edge stays: with Left 10 and Width 250, dragging
        // the left edge 5 to the right gives Left 15 and Width 245.
        if (m_resizeEdges & reRight)
            d->Width += dx;
        if (m_resizeEdges & reBottom)
            d->Height += dy;
        if (m_resizeEdges & reTop) {
            d->Top += dy;
            d->Height -= dy;
        }
        if (m_resizeEdges & reLeft) {
            d->Left += dx;
            d->Width -= dx;
        }
    }
    if (connected)
        connected->LayoutConnections();
    m_resizeTarget->DrawOutline(pageID);
    m_lastPoint = p;
}

void TModelContainer::MouseUp(const QPoint& p)
{
    if (!m_buttonPressed)
        return;
    if (m_rubberBand) {
        // Erases the band last drawn; the selection rectangle then runs from the press to the
        // release point.
        XorRubberBand(m_startPoint, m_lastPoint);
        const TRect r{std::min(m_startPoint.x(), p.x()), std::min(m_startPoint.y(), p.y()),
                      std::max(m_startPoint.x(), p.x()), std::max(m_startPoint.y(), p.y())};
        TModelPage* page = CurrentPage();
        // Objects wholly inside the band are added to the current selection, which is not cleared
        // first.
        for (int i = page->Count() - 1; i >= 0; --i)
            if (TModelBaseGraphic* o = page->Items(i); o && o->InsideRect(page->PageID, r))
                SelectObject(o);
        m_rubberBand = false;
    }
    if (m_dragStarted) {
        for (TModelBaseGraphic* o : std::as_const(m_selection))
            o->SetMoving(false);
        m_dragStarted = false;
        m_draggedPoints.clear();
        // A full repaint replaces the XOR outlines with normal drawing.
        Repaint();
    }
    if (m_resizeTarget && m_resizeStarted) {
        m_resizeTarget->Resizing = false;
        if (auto* connected = dynamic_cast<TConnectedBox*>(m_resizeTarget))
            for (int i = 0; i < connected->ConnectionCount(); ++i)
                connected->Connections(i)->SetMoving(false);
        m_resizeStarted = false;
        // The target itself stays set until the next hover move clears it.
        Repaint();
    }
    m_buttonPressed = false;
}
