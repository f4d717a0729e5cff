#pragma once
// Window positions in an INI file: per window class, the keys "<class>.X", ".Y", ".H" and ".W" (left,
// top, height, width in pixels) in one section. The window side (TFormStore in core/gui) reads and
// applies them; this part needs no widgets.
//
// The class name is the window's fixed class name as the workbench has always written it ("TMainForm",
// "TDBExplorer"), not whatever the C++ class is called, so that existing ".form_positions" files keep
// working.
#include <QRect>
#include <QString>

inline constexpr const char* FormPositionsFileName = ".form_positions";
inline constexpr const char* FormPositionsSection = "FormPositions";

// Writes the four keys and the file. Nothing happens while the file name is empty. Raises
// EIniFileError when the file cannot be written.
void SaveFormPosition(const QString& iniFileName, const QString& section, const QString& formClassName,
                      const QRect& geometry);
// The stored position, key by key, with the current geometry's values where a key is missing; the
// current geometry while the file name is empty.
QRect LoadFormPosition(const QString& iniFileName, const QString& section, const QString& formClassName,
                       const QRect& current);
