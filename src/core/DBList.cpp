#include "DBList.h"

#include <stdexcept>

#include "DataM.h"

namespace {
TDBList* g_dbList = nullptr;
}

TDBList* DBList() { return g_dbList; }

TDatabaseInfo::TDatabaseInfo(bool withObjectGroups) : HasObjectGroups(withObjectGroups) {}

TDatabaseInfo::~TDatabaseInfo()
{
    delete Database;
}

QString TDatabaseInfo::GroupsStorageName() const
{
    return ObjectGroupsAlias.isEmpty() ? Alias : ObjectGroupsAlias;
}

TDBList::TDBList(const QString& fileName) : m_fileName(fileName)
{
    g_dbList = this;
}

TDBList::~TDBList()
{
    if (g_dbList == this)
        g_dbList = nullptr;
}

TDatabaseInfo& TDBList::At(int index) const
{
    if (!Valid(index))
        throw std::out_of_range("Database index out of range");
    return *m_items[size_t(index)];
}

int TDBList::Add(const QString& alias)
{
    auto info = std::make_unique<TDatabaseInfo>((Flags & 1) != 0);
    info->Alias = alias;
    info->Index = Count();
    m_items.push_back(std::move(info));
    return Count() - 1;
}

int TDBList::IndexOf(const QString& alias) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->Alias == alias)
            return i;
    return -1;
}

QString TDBList::GetAlias(int index) const { return At(index).Alias; }
QString TDBList::GetDBPath(int index) const { return At(index).DBPath; }
QString TDBList::GetUserName(int index) const { return At(index).UserName; }
QString TDBList::GetUserPassword(int index) const { return At(index).UserPassword; }
QString TDBList::GetCharset(int index) const { return At(index).DBCharset; }
int TDBList::GetSQLDialect(int index) const { return At(index).SQLDialect; }
void TDBList::SetDBPath(int index, const QString& v) { At(index).DBPath = v; }
void TDBList::SetUserName(int index, const QString& v) { At(index).UserName = v; }
void TDBList::SetUserPassword(int index, const QString& v) { At(index).UserPassword = v; }
void TDBList::SetCharset(int index, const QString& v) { At(index).DBCharset = v; }
void TDBList::SetSQLDialect(int index, int v) { At(index).SQLDialect = v; }
void TDBList::SetAlias(int index, const QString& v) { At(index).Alias = v; }

TIBDatabase* TDBList::GetDatabase(int index) const
{
    return Valid(index) ? m_items[size_t(index)]->Database : nullptr;
}

TDatabaseInfo* TDBList::GetInfo(int index) const
{
    return Valid(index) ? m_items[size_t(index)].get() : nullptr;
}

QString TDBList::GetActualCharset(int index)
{
    return QString();
}
