#include "model/ModelData.h"

#include <QHash>

#include "core/DataM.h"
#include "core/Keywords.h"
#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBError.h"

namespace ModelData {

namespace {

TDM& Module()
{
    TDM* dm = DM();
    if (!dm)
        throw EIBError(QStringLiteral("The data module does not exist"));
    return *dm;
}

} // namespace

TIBSQL& Query() { return *Module().Query; }
TIBDataSet& DataSet() { return *Module().IBDs; }
TIBTransaction& Transaction() { return *Module().IBTran; }

TIBDatabase* Database()
{
    TDM* dm = DM();
    return dm ? dm->Query->Database() : nullptr;
}

int CurrentIndex()
{
    TDM* dm = DM();
    return dm ? dm->CurrentIndex() : -1;
}

void SelectDatabase(int Index) { Module().SelectDatabase(Index); }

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
    const auto key = qMakePair(static_cast<const void*>(db), db->Handle());
    auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    TIBDatabaseInfo info(db);
    const bool ods12 = info.ODSMajorVersion() >= 12;
    known.insert(key, ods12);
    return ods12;
}

LoadTransaction::LoadTransaction(bool CallerOwnsTransaction)
{
    TIBTransaction& tr = Transaction();
    if (!CallerOwnsTransaction && !tr.Active()) {
        tr.StartTransaction();
        m_started = true;
    }
}

LoadTransaction::~LoadTransaction()
{
    if (!m_started)
        return;
    try {
        TIBTransaction& tr = Transaction();
        if (tr.Active())
            tr.Rollback();
    } catch (const std::exception&) {
        // The load already failed; its error is the one the caller needs.
    }
}

void LoadTransaction::Commit()
{
    if (!m_started)
        return;
    m_started = false;
    Transaction().Commit();
}

KeywordsUse::KeywordsUse() { Keywords().Acquire(); }
KeywordsUse::~KeywordsUse() { Keywords().Release(); }

void RaiseNotFound(const QString& KindWord, const QString& Name)
{
    throw EIBError(QStringLiteral("%1 \"%2\" not found").arg(KindWord, Name));
}

} // namespace ModelData
