/*
 * Reaches the data module's current connection through its shared query and answers questions
 * about it, falling back to defaults when no database is connected.
 */
#include "model/ModelData.h"

#include <QHash>

#include "core/DataM.h"
#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBError.h"

namespace ModelData {

TIBDatabase* Database()
{
    TDM* dm = DM();
    return dm ? dm->Query->Database() : nullptr;
}

void SelectDatabase(int Index)
{
    TDM* dm = DM();
    if (!dm)
        throw EIBError(QStringLiteral("The data module does not exist"));
    dm->SelectDatabase(Index);
}

// Dialect 3 when there is no connection or it is not connected.
int Dialect()
{
    TIBDatabase* db = Database();
    return db && db->Connected() ? db->SQLDialect() : 3;
}

bool IsODS12()
{
    TIBDatabase* db = Database();
    if (!db || !db->Connected())
        return false;
    // One info request per attachment: the answer cannot change while it lasts.
    static QHash<QPair<const void*, unsigned int>, bool> known;
    // The key pairs the connection object with its attachment handle, so a reconnect gets a new
    // handle and asks the server again.
    const auto key = qMakePair(static_cast<const void*>(db), db->Handle());
    auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    TIBDatabaseInfo info(db);
    const bool ods12 = info.ODSMajorVersion() >= 12;
    known.insert(key, ods12);
    return ods12;
}

} // namespace ModelData
