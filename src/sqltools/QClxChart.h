#pragma once
// TClxChart: a small horizontal 3-D bar chart on a panel, with the panel's caption as its title. The
// SQL editor's statistics page shows four of them (reads, inserts, updates, deletes per table).
//
// The scale is worked out by ChartScaleFor (a plain function, so it can be checked without painting):
// the value axis gets as many labelled grid lines as fit beside each other, at a rounded step.
#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

struct TBar {
    QString Name;
    int Value = 0;
    QColor Color;
};

// The value axis of a chart: pixels per value unit, room for labels, the rounded step between grid
// lines and the number of grid lines.
struct TChartScale {
    // Pixels per value unit. Fractional: with whole pixels every count above the chart's width in
    // pixels would draw a bar of no length.
    double Unit = 1;
    int Labels = 1;
    int Step = 2;
    int Lines = 0;
};
// The rounded grid step for a raw step s: 2 below 2, 5 up to 5, 10 up to 10, then the first decimal
// digit plus one, times the power of ten below s (11..19 give 20, 37 gives 40, 101 gives 200).
int ChartGridStep(int s);
// maxValue: the largest bar value; room: the axis length left for bars (W - label width - 6);
// labelWidth: the width of the text of maxValue.
TChartScale ChartScaleFor(int maxValue, int room, int labelWidth);

class TClxChart : public QFrame {
    Q_OBJECT
public:
    explicit TClxChart(QWidget* parent = nullptr);

    // The 3-D depth in pixels.
    int Depth() const { return m_depth; }
    void SetDepth(int depth);
    // The title drawn at the top.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    const QList<TBar>& Bars() const { return m_bars; }
    // Appends a bar and repaints; returns it.
    const TBar& AddBar(const QString& name, int value, const QColor& color);
    void Clear();

    // Draws the chart on any paint device of the chart's size (a QImage in tests).
    void PaintChart(QPainter& p) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_depth = 5;
    QString m_caption;
    QList<TBar> m_bars;
};
