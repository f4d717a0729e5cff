/*
 * Each TCanvas drawing call opens a QPainter on the target image through Begin, applies the pen,
 * brush or font from the canvas state, draws once, and ends when the painter leaves scope. With no
 * image, or a null image, drawing calls return early, though LineTo still moves the pen.
 * TZoomingCanvas passes each call on after mapping its coordinates through MapX, MapY and Map. It
 * does nothing while no canvas is attached, except that text measuring falls back to the spare
 * canvas. Font pixel heights come from point sizes and the screen's pixels per inch.
 */
#include "tools/ME_ZoomingCanvas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>

QColor ColorToQColor(TColor color)
{
    // TColor keeps red in its low byte, so the bytes are read from low to high as red, green and
    // blue: clRed 0x0000FF gives QColor(255, 0, 0).
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

int RoundHalfEven(double value)
{
    // std::nearbyint rounds in the current mode, which is to nearest with ties to even.
    return int(std::nearbyint(value));
}

int ScreenPixelsPerInch()
{
    // This needs a QGuiApplication with a primary screen; otherwise the result is 96, and qMax
    // keeps it at least 1.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = app->primaryScreen())
            return qMax(1, qRound(screen->logicalDotsPerInchY()));
    return 96;
}

void TFont::SetSize(int size)
{
    Size = size;
    // Converts points to pixels: size 8 at 96 pixels per inch gives 8 * 96 / 72 = 10.67, which
    // rounds to 11, the default Height.
    Height = RoundHalfEven(size * ScreenPixelsPerInch() / 72.0);
}

QFont TFont::ToQFont() const
{
    QFont f(Name);
    // setPixelSize needs a positive value, so heights of zero or below become 1.
    f.setPixelSize(qMax(1, Height));
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    f.setStrikeOut(StrikeOut);
    return f;
}

// ---- TCanvas

bool TCanvas::Begin(QPainter& p) const
{
    if (!m_image || m_image->isNull())
        return false;
    p.begin(m_image);
    // Pixel-exact figures: XOR drawn twice must cancel out.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Text antialiasing is used only in copy mode, because blended edge pixels drawn twice under
    // XOR would not cancel.
    p.setRenderHint(QPainter::TextAntialiasing, Pen.Mode == TPenMode::Copy);
    if (Pen.Mode == TPenMode::Xor)
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    return true;
}

void TCanvas::ApplyPen(QPainter& p) const
{
    if (Pen.Style == TPenStyle::Clear) {
        p.setPen(Qt::NoPen);
        return;
    }
    QPen pen(ColorToQColor(Pen.Color));
    // Width 1 is the one-pixel cosmetic line; wider pens are centred on the figure.
    pen.setWidth(Pen.Width <= 1 ? 0 : Pen.Width);
    pen.setStyle(Pen.Style == TPenStyle::DashDot ? Qt::DashDotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
}

void TCanvas::ApplyBrush(QPainter& p) const
{
    switch (Brush.Style) {
    case TBrushStyle::Clear:
        p.setBrush(Qt::NoBrush);
        break;
    case TBrushStyle::DenseDotted:
        p.setBrush(QBrush(ColorToQColor(Brush.Color), Qt::Dense4Pattern));
        break;
    case TBrushStyle::Solid:
        p.setBrush(QBrush(ColorToQColor(Brush.Color)));
        break;
    }
}

void TCanvas::LineTo(int x, int y)
{
    QPainter p;
    if (Begin(p)) {
        ApplyPen(p);
        p.drawLine(PenPos, QPoint(x, y));
    }
    // The pen position moves even when nothing could be drawn, so the next LineTo starts from
    // here.
    PenPos = QPoint(x, y);
}

namespace {
// The outline of a rectangle with exclusive right and bottom edges, as QPainter::drawRect wants it.
QRect OutlineRect(const TRect& r)
{
    // A one-pixel outline from drawRect covers width + 1 pixels, so one is taken off:
    // TRect{0,0,10,5} becomes QRect(0,0,9,4), which covers pixels 0..9 by 0..4.
    return QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
}
QRect AreaRect(const TRect& r)
{
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}
} // namespace

void TCanvas::Rectangle(const TRect& r)
{
    QPainter p;
    if (r.Width() <= 0 || r.Height() <= 0 || !Begin(p))
        return;
    // With no pen, only the brush fills the full area; fillRect adds no extra pixel.
    if (Pen.Style == TPenStyle::Clear) {
        ApplyBrush(p);
        p.fillRect(AreaRect(r), p.brush());
        return;
    }
    ApplyPen(p);
    ApplyBrush(p);
    p.drawRect(OutlineRect(r));
}

void TCanvas::FillRect(const TRect& r)
{
    QPainter p;
    // A clear brush would fill nothing, so the call returns before a painter is opened.
    if (r.Width() <= 0 || r.Height() <= 0 || Brush.Style == TBrushStyle::Clear || !Begin(p))
        return;
    ApplyBrush(p);
    p.fillRect(AreaRect(r), p.brush());
}

void TCanvas::Ellipse(const TRect& r)
{
    QPainter p;
    if (!Begin(p))
        return;
    ApplyPen(p);
    ApplyBrush(p);
    // Uses the same inset rectangle as Rectangle, so the ellipse stays inside the exclusive edges.
    p.drawEllipse(OutlineRect(r));
}

void TCanvas::RoundRect(const TRect& r, int cornerWidth, int cornerHeight)
{
    QPainter p;
    if (!Begin(p))
        return;
    ApplyPen(p);
    ApplyBrush(p);
    // drawRoundedRect takes radii, while the corner sizes are the full width and height of the
    // corner ellipse, so they are halved: 10 becomes 5.
    p.drawRoundedRect(OutlineRect(r), cornerWidth / 2.0, cornerHeight / 2.0);
}

void TCanvas::Draw(int x, int y, const QImage& graphic)
{
    QPainter p;
    if (graphic.isNull() || !Begin(p))
        return;
    p.drawImage(QPoint(x, y), graphic);
}

void TCanvas::TextOut(int x, int y, const QString& text)
{
    QPainter p;
    if (!Begin(p))
        return;
    p.setFont(Font.ToQFont());
    p.setPen(ColorToQColor(Font.Color));
    const QFontMetrics fm(p.font(), m_image);
    // drawText places the baseline at the point, so adding the ascent makes y the top of the text.
    p.drawText(QPoint(x, y + fm.ascent()), text);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const QString& text)
{
    QPainter p;
    if (!Begin(p))
        return;
    // Text that runs past the exclusive right or bottom edge of r is clipped away.
    p.setClipRect(AreaRect(r));
    p.setFont(Font.ToQFont());
    p.setPen(ColorToQColor(Font.Color));
    const QFontMetrics fm(p.font(), m_image);
    p.drawText(QPoint(x, y + fm.ascent()), text);
}

int TCanvas::TextWidth(const QString& text) const
{
    return QFontMetrics(Font.ToQFont(), m_image).horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString& text) const
{
    // The text is not used; the result is the font's line height.
    return QFontMetrics(Font.ToQFont(), m_image).height();
}

// ---- TZoomingCanvas

void TZoomingCanvas::MoveTo(int x, int y)
{
    if (m_canvas)
        m_canvas->MoveTo(MapX(x), MapY(y));
}

void TZoomingCanvas::LineTo(int x, int y)
{
    if (m_canvas)
        m_canvas->LineTo(MapX(x), MapY(y));
}

void TZoomingCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Rectangle(TRect{x1, y1, x2, y2});
}

void TZoomingCanvas::Rectangle(const TRect& r)
{
    if (m_canvas)
        m_canvas->Rectangle(Map(r));
}

void TZoomingCanvas::FillRect(const TRect& r)
{
    if (m_canvas)
        m_canvas->FillRect(Map(r));
}

void TZoomingCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (m_canvas)
        m_canvas->Ellipse(Map(TRect{x1, y1, x2, y2}));
}

void TZoomingCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight)
{
    if (m_canvas)
        m_canvas->RoundRect(Map(TRect{x1, y1, x2, y2}), MapSize(cornerWidth), MapSize(cornerHeight));
}

void TZoomingCanvas::Draw(int x, int y, const QImage& graphic)
{
    // Only the position is mapped; the image is drawn at its own size whatever the zoom.
    if (m_canvas)
        m_canvas->Draw(MapX(x), MapY(y), graphic);
}

void TZoomingCanvas::TextOut(int x, int y, const QString& text)
{
    if (m_canvas)
        m_canvas->TextOut(MapX(x), MapY(y), text);
}

void TZoomingCanvas::TextRect(const TRect& r, int x, int y, const QString& text)
{
    if (m_canvas)
        m_canvas->TextRect(Map(r), MapX(x), MapY(y), text);
}

void TZoomingCanvas::SetFontSize(int size)
{
    TFont& font = Font();
    font.SetSize(size);
    // Height is first derived from the size, then scaled: size 8 at 96 pixels per inch gives 11,
    // and at zoom 150 this is 16.5, which rounds to the even 16.
    font.Height = RoundHalfEven(font.Height * m_zoom / 100.0);
}

int TZoomingCanvas::TextWidth(const QString& text) const
{
    // Without a canvas, the spare canvas is measured, so a font set while detached is the one
    // used.
    return (m_canvas ? *m_canvas : m_spare).TextWidth(text);
}

int TZoomingCanvas::TextHeight(const QString& text) const
{
    return (m_canvas ? *m_canvas : m_spare).TextHeight(text);
}
