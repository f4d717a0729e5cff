#pragma once
// How readable a line of an editor control is as it is drawn: the lowest contrast of any character's
// text colour against the line's background. The text colour of a character is what the display
// paints it with (a text-colour indicator over it, otherwise its style's colour); the background is
// read from the painted control (the most frequent colour in the line's strip of the text area), so
// line marks, caret-line colours and the like count as the user sees them.
#include <QColor>
#include <QHash>
#include <QImage>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cmath>

namespace ksntest {

inline QColor ScintillaColor(long bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline double ContrastOf(const QColor& a, const QColor& b)
{
    auto lum = [](const QColor& c) {
        auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline QColor LineBackground(QsciScintilla* e, int line)
{
    const QImage img = e->viewport()->grab().toImage();
    const long start = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
    const int x0 = int(e->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, start));
    const int y0 = int(e->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, start));
    const int h = int(e->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, line));
    QHash<QRgb, int> counts;
    const qreal ratio = img.devicePixelRatio();
    for (int y = int(y0 * ratio); y < int((y0 + h) * ratio) && y < img.height(); ++y)
        for (int x = int(x0 * ratio); x < img.width(); ++x)
            ++counts[img.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

inline QColor CharacterColor(QsciScintilla* e, long pos)
{
    const long onFor = e->SendScintilla(QsciScintilla::SCI_INDICATORALLONFOR, static_cast<unsigned long>(pos));
    for (int k = 0; k < 32; ++k)
        if ((onFor >> k) & 1)
            if (e->SendScintilla(QsciScintilla::SCI_INDICGETSTYLE, static_cast<unsigned long>(k)) == QsciScintilla::INDIC_TEXTFORE)
                return ScintillaColor(e->SendScintilla(QsciScintilla::SCI_INDICGETFORE, static_cast<unsigned long>(k)));
    const long style = e->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(pos));
    return ScintillaColor(e->SendScintilla(QsciScintilla::SCI_STYLEGETFORE, static_cast<unsigned long>(style)));
}

// The lowest contrast of the line's visible characters against its background (21 for a blank line).
inline double LineContrast(QsciScintilla* e, int line)
{
    const QColor background = LineBackground(e, line);
    const long start = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
    const long end = e->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
    double lowest = 21;
    for (long p = start; p < end; ++p) {
        const int ch = int(e->SendScintilla(QsciScintilla::SCI_GETCHARAT, static_cast<unsigned long>(p)));
        if (ch == ' ' || ch == '\t')
            continue;
        lowest = std::min(lowest, ContrastOf(CharacterColor(e, p), background));
    }
    return lowest;
}

} // namespace ksntest
