/*
 * Converts the options' font data and 0x00BBGGRR colour values to Qt types and back.
 */
#include "FontData.h"

QFont ToQFont(const TFontData& font)
{
    QFont f(font.Name);
    // A size of 0 or less keeps QFont's default size; FromQFont likewise keeps the old Size when
    // the font has no point size.
    if (font.Size > 0)
        f.setPointSize(font.Size);
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    return f;
}

void FromQFont(const QFont& font, TFontData& into)
{
    into.Name = font.family();
    if (font.pointSize() > 0)
        into.Size = font.pointSize();
    into.Style = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                 (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0);
}

QColor ToQColor(quint32 colorRef)
{
    return QColor::fromRgb(ColorRefToRgb(colorRef & 0xFFFFFF));
}

quint32 ToColorRef(const QColor& color)
{
    return RgbToColorRef(color.rgb() & 0xFFFFFF);
}
