#pragma once
// The options' plain font and colour data as Qt's types, for window code. The character set has no Qt
// counterpart (Qt picks glyphs by script) and is kept only in the options.
#include <QColor>
#include <QFont>

#include "core/Options.h"

QFont ToQFont(const TFontData& font);
// Name, size and style from the font; colour and character set stay as they were in `into`.
void FromQFont(const QFont& font, TFontData& into);
// 0x00BBGGRR as a colour, and back.
QColor ToQColor(quint32 colorRef);
quint32 ToColorRef(const QColor& color);
