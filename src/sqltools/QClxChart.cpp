/*
 * Works out the value axis of a horizontal bar chart and paints the chart on a QFrame. The drawing
 * is a 3-D frame of a yellow side wall, a white floor and a back panel, then dotted grid lines
 * with their values, then one bar per entry with its value in a yellow box and its name to the
 * left. Each setter stores its value and calls update, so a repaint uses the current bars, depth
 * and caption. PaintChart takes any painter, so it can draw into an image as well as from
 * paintEvent.
 */
#include "QClxChart.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>

int ChartGridStep(int s)
{
    if (s < 2)
        return 2;
    if (s <= 5)
        return 5;
    if (s <= 10)
        return 10;
    // The rounding works on the decimal digits: s = 37 has two digits, power 10, giving (3 + 1) *
    // 10 = 40; s = 100 gives power 100 and 200.
    const QString digits = QString::number(s);
    int power = 1;
    for (int i = 1; i < digits.size(); ++i)
        power *= 10;
    return (digits.at(0).digitValue() + 1) * power;
}

TChartScale ChartScaleFor(int maxValue, int room, int labelWidth)
{
    TChartScale scale;
    if (maxValue > 0) {
        scale.Unit = double(qMax(room, 0)) / maxValue;
        // As many labels as fit side by side at twice the label width each: room 400 and label
        // width 20 give 10 labels.
        scale.Labels = labelWidth > 0 ? qMax(1, room / (2 * labelWidth)) : 1;
    }
    // For example maxValue 95 with 10 labels gives a raw step of 95 / 10 + 1 = 10, a step of 10
    // and 9 grid lines.
    scale.Step = ChartGridStep(maxValue / scale.Labels + 1);
    scale.Lines = maxValue / scale.Step;
    return scale;
}

TClxChart::TClxChart(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(120, 80);
}

void TClxChart::SetDepth(int depth)
{
    m_depth = depth;
    update();
}

void TClxChart::SetCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

const TBar& TClxChart::AddBar(const QString& name, int value, const QColor& color)
{
    m_bars.append({name, value, color});
    update();
    return m_bars.last();
}

void TClxChart::Clear()
{
    m_bars.clear();
    update();
}

void TClxChart::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    PaintChart(p);
}

namespace {
// Rectangles in the manner of the chart's drawing: from (x1, y1) to (x2, y2), the right and bottom
// edges outside.
QRect ChartBox(int x1, int y1, int x2, int y2)
{
    // QRect's right and bottom edges are inclusive, hence the -1: ChartBox(0, 0, 10, 5) covers 10
    // by 5 pixels.
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

// Texts are written in the font's colour, whatever pen the lines use.
void TextAt(QPainter& p, int x, int y, const QString& text, const QColor& color)
{
    const QPen pen = p.pen();
    p.setPen(color);
    // A 10000-pixel square lets the text run from its top-left corner without being clipped.
    p.drawText(QRect(x, y, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, text);
    p.setPen(pen);
}
} // namespace

void TClxChart::PaintChart(QPainter& p) const
{
    const QFontMetrics fm(font());
    p.setFont(font());
    const int D = m_depth;
    // Names get at least 10 pixels, so a chart with no bars still has a left margin.
    int widest = 10;
    int maxValue = 0;
    for (const TBar& b : m_bars) {
        widest = qMax(widest, fm.horizontalAdvance(b.Name));
        maxValue = qMax(maxValue, b.Value);
    }
    // L is the left edge of the plot and T the top margin. H and W are the plot's height and width
    // once the depth D is taken off.
    const int L = widest + 10;
    // Half-way heights round to the even neighbour.
    const int T = int(std::lrint(1.5 * fm.height()));
    const int H = height() - 2 * T - D;
    const int W = width() - L - 2 * D;

    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    p.setBrush(Qt::yellow);
    // The side wall runs from the front-left edge to the back-left edge, offset by the depth D.
    p.drawPolygon(QPolygon({QPoint(L, T + D), QPoint(L, T + D + H), QPoint(L + D, T + H), QPoint(L + D, T)}));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(L, T + D + H), QPoint(L + W, T + D + H), QPoint(L + W + D, T + H), QPoint(L + D, T + H)}));
    p.setBrush(palette().color(QPalette::Window));
    // The back panel, in the window colour, is drawn over the floor's back edge.
    p.drawRect(ChartBox(L + D, T, L + W + D, T + H + 1));
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine));
    // The thick front axis lines go along the left edge and the floor's front edge.
    p.drawPolyline(QPolygon({QPoint(L, T + D), QPoint(L, T + D + H), QPoint(L + W, T + D + H)}));

    const QString maxText = QString::number(maxValue);
    const int m = fm.horizontalAdvance(maxText);
    // The longest bar keeps room right of it for its value label (end face, line and box), so the
    // label of a single or of the largest bar is not cut off at the panel's edge.
    const TChartScale scale = ChartScaleFor(maxValue, W - m - 6 - (D + 12 + m), m);
    const QColor textColor = palette().color(QPalette::WindowText);

    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    const int h = m / 2;
    // y is the top of the axis labels, 2 pixels under the floor's front edge.
    const int y = D + T + H + 2;
    if (maxValue > 0) {
        // Labels are centred on their grid line by moving back half the width of the widest label.
        TextAt(p, L - h, y, QStringLiteral("0"), textColor);
    } else {
        // With no positive value there is no scale, so one grid line marked 0 is drawn in the
        // middle of the plot.
        const int x = W / 2;
        p.drawPolyline(QPolygon({QPoint(x + L + D, T), QPoint(x + L + D, T + H), QPoint(x + L, T + D + H),
                                 QPoint(x + L, T + D + H + 2)}));
        TextAt(p, x + L - h, y, QStringLiteral("0"), textColor);
    }
    {
        const QPen pen = p.pen();
        p.setPen(textColor);
        p.drawText(QRect(0, 0, width(), fm.height() + 10), Qt::AlignCenter, m_caption);
        p.setPen(pen);
    }
    for (int j = 1; j <= scale.Lines; ++j) {
        // Grid line j sits j * Step value units from the axis: Step 10 and Unit 2.5 put the lines
        // at x = 25, 50, 75 and so on.
        const int x = int(std::lrint(scale.Step * scale.Unit * j));
        p.drawPolyline(QPolygon({QPoint(x + L + D, T), QPoint(x + L + D, T + H), QPoint(x + L, T + D + H),
                                 QPoint(x + L, T + D + H + 2)}));
        TextAt(p, x + L - h, y, QString::number(j * scale.Step), textColor);
    }

    if (!m_bars.isEmpty()) {
        // n bars and n + 1 gaps of the same height share H, hence 2n + 1 parts: H 210 and three
        // bars give b = 30.
        const int b = H / (2 * int(m_bars.size()) + 1);
        int yb = D + T + H;
        p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        for (const TBar& bar : m_bars) {
            // The first bar sits one gap above the floor and later ones stack upward, so the
            // list's first bar is drawn lowest.
            yb -= 2 * b;
            const int x2 = int(std::lrint(bar.Value * scale.Unit)) + L;
            p.setBrush(bar.Color);
            // Front face, then the top face and end face offset by D, all filled in the bar's
            // colour.
            p.drawRect(ChartBox(L + 1, yb - 1, x2 + 1, yb + b - 1));
            p.drawPolygon(QPolygon({QPoint(L, yb), QPoint(x2, yb), QPoint(x2 + D, yb - D), QPoint(L + D, yb - D)}));
            p.drawPolygon(QPolygon({QPoint(x2, yb), QPoint(x2, yb + b - 1), QPoint(x2 + D, yb + b - D - 1),
                                    QPoint(x2 + D, yb - D)}));
            // ye is the height of the leader line and the value box, about the middle of the bar's
            // front face once the depth is allowed for.
            const int ye = (b - D) / 2 + yb;
            p.drawLine(x2 + D / 2, ye, x2 + D + 5, ye);
            p.setBrush(Qt::yellow);
            const QString value = QString::number(bar.Value);
            const int th = fm.height();
            // The value box adds 3 pixels above and below the text and 6 pixels to its width.
            const QRect box = ChartBox(x2 + D + 5, ye - th / 2 - 3, x2 + D + 5 + fm.horizontalAdvance(value) + 6, ye + th / 2 + 3);
            p.drawRect(box);
            p.drawText(box, Qt::AlignCenter, value);
            // The name is right-aligned to end 5 pixels left of the axis and is centred on the
            // bar's height.
            p.drawText(QRect(QPoint(0, yb), QPoint(L - 5 - 1, yb + b - 1)), Qt::AlignRight | Qt::AlignVCenter, bar.Name);
        }
    }
    // The pen goes back to thin black solid, the state the frame drawing started with.
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
}
