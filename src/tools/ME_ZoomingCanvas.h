#pragma once
// The drawing surface of the data modeller.
//
// TCanvas draws on a QImage (not owned) with the state a diagram object sets before each call: a pen
// (colour, width, copy or XOR mode, solid or dash-dotted), a brush (solid, clear or a dense dotted
// pattern), a font and the pen position of MoveTo/LineTo. Rectangles take their right and bottom edges
// as exclusive, as the diagram's coordinates expect. XOR works because the target is a raster image:
// drawing the same figure twice in XOR mode leaves the image as it was, which the outlines of dragged
// objects and the rubber band rely on. Without an image every call does nothing.
//
// TZoomingCanvas sits on a TCanvas (not owned) and maps every coordinate it is given from the model to
// the image: x * zoom div 100 + horizontal offset, likewise y (integer division truncating toward zero).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

// A colour as the diagram's page records and XML forms keep it: 0x00BBGGRR.
using TColor = quint32;
constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0x0000FF, clLime = 0x00FF00, clAqua = 0xFFFF00,
                 clSilver = 0xC0C0C0, clGray = 0x808080;
QColor ColorToQColor(TColor color);

// Rounds to the nearest integer, a half to the even neighbour.
int RoundHalfEven(double value);
// The screen's logical pixels per inch (96 without a screen).
int ScreenPixelsPerInch();

// A rectangle by its edges; Right and Bottom are exclusive.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

enum class TPenMode { Copy, Xor };
enum class TPenStyle { Solid, DashDot, Clear };
enum class TBrushStyle { Solid, Clear, DenseDotted };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenMode Mode = TPenMode::Copy;
    TPenStyle Style = TPenStyle::Solid;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::Solid;
};

// A font as the diagram keeps it. Height is in pixels; setting Size through SetSize recomputes it.
struct TFont {
    QString Name = QStringLiteral("Sans Serif");
    int Size = 8;
    int Height = 11;
    TColor Color = clBlack;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;

    void SetSize(int size);
    QFont ToQFont() const;
    bool operator==(const TFont&) const = default;
};

class TCanvas {
public:
    explicit TCanvas(QImage* image = nullptr) : m_image(image) {}

    QImage* Image() const { return m_image; }
    void SetImage(QImage* image) { m_image = image; }

    TPen Pen;
    TBrush Brush;
    TFont Font;
    QPoint PenPos;

    void MoveTo(int x, int y) { PenPos = QPoint(x, y); }
    void LineTo(int x, int y);
    void Rectangle(const TRect& r);
    void FillRect(const TRect& r);
    void Ellipse(const TRect& r);
    void RoundRect(const TRect& r, int cornerWidth, int cornerHeight);
    void Draw(int x, int y, const QImage& graphic);
    void TextOut(int x, int y, const QString& text);
    // The text at (x, y), clipped to the rectangle.
    void TextRect(const TRect& r, int x, int y, const QString& text);
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;

private:
    bool Begin(class QPainter& p) const;
    void ApplyPen(class QPainter& p) const;
    void ApplyBrush(class QPainter& p) const;

    QImage* m_image;
};

class TZoomingCanvas {
public:
    explicit TZoomingCanvas(TCanvas* canvas = nullptr) : m_canvas(canvas) {}

    TCanvas* Canvas() const { return m_canvas; }
    void SetCanvas(TCanvas* canvas) { m_canvas = canvas; }
    int Zoom() const { return m_zoom; }
    void SetZoom(int zoom) { m_zoom = zoom; }
    int OffsetX() const { return m_offsetX; }
    int OffsetY() const { return m_offsetY; }
    void SetOffset(int x, int y)
    {
        m_offsetX = x;
        m_offsetY = y;
    }

    TPen& Pen() { return m_canvas ? m_canvas->Pen : m_spare.Pen; }
    TBrush& Brush() { return m_canvas ? m_canvas->Brush : m_spare.Brush; }
    TFont& Font() { return m_canvas ? m_canvas->Font : m_spare.Font; }

    int MapX(int x) const { return x * m_zoom / 100 + m_offsetX; }
    int MapY(int y) const { return y * m_zoom / 100 + m_offsetY; }
    int MapSize(int size) const { return size * m_zoom / 100; }
    TRect Map(const TRect& r) const { return {MapX(r.Left), MapY(r.Top), MapX(r.Right), MapY(r.Bottom)}; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r);
    void FillRect(const TRect& r);
    void Ellipse(int x1, int y1, int x2, int y2);
    // The corner sizes scale with the zoom but are no positions, so they do not shift.
    void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
    void Draw(int x, int y, const QImage& graphic);
    void TextOut(int x, int y, const QString& text);
    void TextRect(const TRect& r, int x, int y, const QString& text);

    // Sets the font's size, then scales its pixel height by the zoom.
    void SetFontSize(int size);
    // Measured with the canvas's font as it is, in image pixels.
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;

private:
    TCanvas* m_canvas;
    TCanvas m_spare;   // state that calls set while no canvas is attached
    int m_zoom = 100;
    int m_offsetX = 0;
    int m_offsetY = 0;
};
