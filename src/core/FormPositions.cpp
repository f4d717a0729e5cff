/*
 * Stores a window's left, top, height and width as four integer keys named after its class in one
 * INI section, through TMemIniFile. Saving rewrites the file on each call. Loading reads each key
 * separately, with the matching value of the current geometry as its default.
 */
#include "FormPositions.h"

#include "platform/clx/IniFiles.h"

void SaveFormPosition(const QString& iniFileName, const QString& section, const QString& formClassName,
                      const QRect& geometry)
{
    if (iniFileName.isEmpty())
        return;
    TMemIniFile ini(iniFileName);
    ini.WriteInteger(section, formClassName + QStringLiteral(".X"), geometry.x());
    ini.WriteInteger(section, formClassName + QStringLiteral(".Y"), geometry.y());
    ini.WriteInteger(section, formClassName + QStringLiteral(".H"), geometry.height());
    ini.WriteInteger(section, formClassName + QStringLiteral(".W"), geometry.width());
    // Without UpdateFile the values written above stay in memory and never reach the file.
    ini.UpdateFile();
}

QRect LoadFormPosition(const QString& iniFileName, const QString& section, const QString& formClassName,
                       const QRect& current)
{
    if (iniFileName.isEmpty())
        return current;
    const TMemIniFile ini(iniFileName);
    const int x = ini.ReadInteger(section, formClassName + QStringLiteral(".X"), current.x());
    const int y = ini.ReadInteger(section, formClassName + QStringLiteral(".Y"), current.y());
    const int h = ini.ReadInteger(section, formClassName + QStringLiteral(".H"), current.height());
    const int w = ini.ReadInteger(section, formClassName + QStringLiteral(".W"), current.width());
    // QRect takes the width before the height. Stored X=10, Y=20, H=300, W=400 gives QRect(10, 20,
    // 400, 300).
    return QRect(x, y, w, h);
}
