/*
 * Keeps a slot for each registered database, holding an open flag, object-name lists loaded on
 * demand and a cache of object summaries, and keeps those slots aligned by index with the metadata
 * cache and the action logger as databases are inserted or removed. OpenDatabase connects, probes
 * whether a non-SYSDBA login can read the system tables, and creates the slot's empty lists.
 * GetList loads a list on first use or when a reload is pending, through LoadList, which wraps
 * FillList's per-kind queries with status text, busy cursor and a read transaction. GetObjectInfo
 * builds one-line summaries through BuildObjectInfo and caches them for each database. Each
 * instance sets itself as the global that DBObjects() returns.
 */
#include "model/DBObjects.h"

#include <algorithm>

#include "core/DBList.h"
#include "core/Dialogs.h"
#include "core/Logger.h"
#include "core/Options.h"
#include "model/MetadataCache.h"
#include "model/ModelData.h"
#include "model/ModelSupport.h"
#include "model/SQLDomain.h"
#include "model/SQLDomainList.h"
#include "model/SQLGenerator.h"
#include "model/SQLTrigger.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"

namespace {

TDBObjects* g_dbObjects = nullptr;

const QString kDatabaseDefault = QStringLiteral("Database Default");
// Separates the fields of each summary text that BuildObjectInfo builds.
const QChar kSep(5);

// Descriptions are shown on one line: each CRLF becomes two spaces, while a lone LF stays.
QString FlatDescription(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("  ")); }

QString StatusTextOf(TDBListKind kind)
{
    switch (kind) {
    case lkTables: return QStringLiteral("Loading Tables...");
    case lkViews: return QStringLiteral("Loading Views...");
    case lkProcedures: return QStringLiteral("Loading Stored Procedures...");
    case lkTriggers: return QStringLiteral("Loading Triggers...");
    case lkDomains: return QStringLiteral("Loading Domains...");
    case lkGenerators: return QStringLiteral("Loading Generators...");
    case lkExceptions: return QStringLiteral("Loading Exceptions...");
    case lkUDFs: return QStringLiteral("Loading User-Defined Functions...");
    // Kinds without a text (charsets, collations and the combined list) show no status and leave
    // the current status alone.
    default: return QString();
    }
}

// Shows the busy cursor for as long as it lives.
class BusyCursor {
public:
    // The hook is held by reference, so it must outlive the cursor. An empty hook does nothing on
    // either side.
    explicit BusyCursor(const std::function<void(bool)>& hook) : m_hook(hook) { if (m_hook) m_hook(true); }
    ~BusyCursor() { if (m_hook) m_hook(false); }
private:
    const std::function<void(bool)>& m_hook;
};

} // namespace

const QString TDBObjects::InsufficientRightsText = QStringLiteral(
    "Login name used to connect to the database seems to have insufficient rights. List of objects "
    "will not be available and some other features may be disabled. Do you want to continue ?");

TDBObjects* DBObjects() { return g_dbObjects; }

// ---------------------------------------------------------------------------------------------------

void TObjectNameList::Add(const QString& Name, int Tag)
{
    // Names and tags are parallel lists; every change touches both so that index i pairs a name
    // with its tag.
    m_names.append(Name);
    m_tags.append(Tag);
}

void TObjectNameList::Insert(int Index, const QString& Name, int Tag)
{
    m_names.insert(Index, Name);
    m_tags.insert(Index, Tag);
}

void TObjectNameList::Clear()
{
    m_names.clear();
    m_tags.clear();
}

void TObjectNameList::Sort()
{
    // Sorts a permutation of indices and rebuilds both lists from it, so each tag stays with its
    // name. The stable sort keeps equal names in their old order, and QString's < compares code
    // units, so "B" sorts before "a".
    QList<int> order(m_names.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return m_names[a] < m_names[b]; });
    QStringList names;
    QList<int> tags;
    for (int i : order) {
        names << m_names[i];
        tags << m_tags[i];
    }
    m_names = names;
    m_tags = tags;
}

// ---------------------------------------------------------------------------------------------------

struct SummaryLine {
    QString Name;
    int Kind;
    QString Summary;
};

// One database's state. It is held by pointer in m_slots, so its address stays the same when the
// vector grows or shifts, and CurrentSlot can hand out a raw pointer.
struct TDBObjects::DatabaseSlot {
    bool Open = false;
    // Created when the database opens, freed when it closes.
    std::unique_ptr<TObjectNameList> Lists[lkListCount];
    // Loaded marks a list as read from the server; ReloadPending forces a read on the next GetList
    // even when the list is already loaded.
    bool Loaded[lkListCount] = {};
    bool ReloadPending[lkListCount] = {};
    // Null while the database is closed. GetObjectInfo reaches it only through CurrentSlot, which
    // requires Open.
    std::unique_ptr<QList<SummaryLine>> SummaryCache;
};

TDBObjects::TDBObjects()
{
    // The slots are sized from the registry's count before the cache and the logger are created
    // with that same count, so all three start aligned.
    ResizeLists();
    SetMetadataCache(new TMetadataCache(int(m_slots.size())));
    m_logger = std::make_unique<TActionLogger>(int(m_slots.size()));
    m_domainList = std::make_unique<TSQLDomainList>();
    g_dbObjects = this;
}

TDBObjects::~TDBObjects()
{
    // Each open database is closed. If disconnecting throws, its lists are still freed so the
    // destructor can finish.
    for (int i = 0; i < int(m_slots.size()); ++i) {
        if (!m_slots[i]->Open)
            continue;
        try {
            CloseDatabase(i);
        } catch (const std::exception&) {
            FreeDatabaseLists(i);
        }
    }
    m_domainList.reset();
    // The metadata cache is owned here even though it is set through SetMetadataCache, so it is
    // deleted and the pointer cleared.
    delete MetadataCache();
    SetMetadataCache(nullptr);
    m_logger.reset();
    if (g_dbObjects == this)
        g_dbObjects = nullptr;
}

void TDBObjects::ResizeLists()
{
    // Without a registry the count is 0 and every slot is dropped.
    const int count = DBList() ? DBList()->Count() : 0;
    while (int(m_slots.size()) < count)
        m_slots.push_back(std::make_unique<DatabaseSlot>());
    while (int(m_slots.size()) > count)
        m_slots.pop_back();
}

void TDBObjects::InsertDatabase(int Index)
{
    // Out-of-range indices are clamped: inserting at 10 with 3 slots appends at position 3.
    const int at = std::clamp(Index, 0, int(m_slots.size()));
    // The three per-database states move together, whatever the registry's count says.
    m_slots.insert(m_slots.begin() + at, std::make_unique<DatabaseSlot>());
    if (MetadataCache())
        MetadataCache()->InsertDatabase(at);
    m_logger->InsertDatabase(at);
    // The current index follows its database: with current 2, inserting at 1 makes it 3. The upper
    // bound leaves a current index that was already past the old end unchanged.
    if (m_currentDB >= at && m_currentDB < int(m_slots.size()) - 1)
        ++m_currentDB;
}

void TDBObjects::RemoveDatabase(int Index)
{
    if (Index < 0 || Index >= int(m_slots.size()))
        return;
    m_slots.erase(m_slots.begin() + Index);
    if (MetadataCache())
        MetadataCache()->RemoveDatabase(Index);
    m_logger->RemoveDatabase(Index);
    // Removing the current database resets the current index to 0, not to a neighbour; removing an
    // earlier one moves it down by one.
    if (m_currentDB > Index)
        --m_currentDB;
    else if (m_currentDB == Index)
        m_currentDB = 0;
}

bool TDBObjects::ReloadRequested() const
{
    if (m_currentDB < 0 || m_currentDB >= int(m_slots.size()))
        return false;
    const DatabaseSlot& slot = *m_slots[m_currentDB];
    // Only the current database is checked, but a pending reload of any kind counts.
    return std::any_of(std::begin(slot.ReloadPending), std::end(slot.ReloadPending), [](bool b) { return b; });
}

void TDBObjects::SetReloadRequested(bool Value)
{
    // The value applies to every slot, open or not. OpenDatabase and FreeDatabaseLists clear it
    // again.
    for (auto& slot : m_slots)
        std::fill(std::begin(slot->ReloadPending), std::end(slot->ReloadPending), Value);
}

bool TDBObjects::OpenDatabase(int Index)
{
    if (Index < 0 || Index >= int(m_slots.size()))
        return false;
    // Opening an open database does nothing and reports success without reconnecting.
    if (m_slots[Index]->Open)
        return true;
    BusyCursor busy(SetBusyCursor);
    if (!DBList()->Connect(Index))
        return false;
    // The login name is compared without regard to case, and SYSDBA skips the probe.
    if (DBList()->GetUserName(Index).toUpper() != QLatin1String("SYSDBA")) {
        // A hint for the user only: the server decides what this login may read and do.
        bool probeFailed = false;
        // Selected here because SetCurrentDatabase runs only after the probe.
        ModelData::SelectDatabase(Index);
        try {
            model::LoadTransaction tr(false);
            TIBSQL& q = model::DMQuery();
            q.Close();
            q.SetSQL(QStringLiteral(
                "select rdb$relation_name from rdb$relations where rdb$relation_name='RDB$RELATIONS'"));
            q.ExecQuery();
            q.Close();
            tr.Commit();
        } catch (const EIBError&) {
            probeFailed = true;
        }
        // Declining the warning disconnects and reports failure.
        if (probeFailed && MessageDlg(InsufficientRightsText, TMsgDlgType::Warning, mbYesNo) != mrYes) {
            DBList()->Disconnect(Index);
            return false;
        }
    }
    SetCurrentDatabase(Index);
    DatabaseSlot& slot = *m_slots[Index];
    // Every kind gets a fresh empty list, and the flags are cleared so that each list loads on its
    // first GetList.
    for (auto& list : slot.Lists)
        list = std::make_unique<TObjectNameList>();
    std::fill(std::begin(slot.Loaded), std::end(slot.Loaded), false);
    std::fill(std::begin(slot.ReloadPending), std::end(slot.ReloadPending), false);
    slot.SummaryCache = std::make_unique<QList<SummaryLine>>();
    slot.Open = true;
    return true;
}

bool TDBObjects::CloseDatabase(int Index)
{
    if (Index < 0 || Index >= int(m_slots.size()))
        return false;
    // Returns what Disconnect reports, and frees the lists whatever that value is.
    const bool lost = DBList()->Disconnect(Index);
    FreeDatabaseLists(Index);
    return lost;
}

void TDBObjects::FreeDatabaseLists(int Index)
{
    if (Index < 0 || Index >= int(m_slots.size()))
        return;
    DatabaseSlot& slot = *m_slots[Index];
    // Open is cleared first, so CurrentSlot stops handing out this slot and GetList falls back to
    // the empty list.
    slot.Open = false;
    for (auto& list : slot.Lists)
        list.reset();
    slot.SummaryCache.reset();
    std::fill(std::begin(slot.Loaded), std::end(slot.Loaded), false);
    std::fill(std::begin(slot.ReloadPending), std::end(slot.ReloadPending), false);
}

void TDBObjects::SetCurrentDatabase(int Index)
{
    m_currentDB = Index;
    ModelData::SelectDatabase(Index);
}

bool TDBObjects::IsDatabaseOpen(int Index) const
{
    return Index >= 0 && Index < int(m_slots.size()) && m_slots[Index]->Open;
}

bool TDBObjects::IsListLoaded(int Index, TDBListKind Kind) const
{
    // Kind is not range-checked; it must be below lkListCount.
    return Index >= 0 && Index < int(m_slots.size()) && m_slots[Index]->Loaded[Kind];
}

TDBObjects::DatabaseSlot* TDBObjects::CurrentSlot()
{
    if (m_currentDB < 0 || m_currentDB >= int(m_slots.size()) || !m_slots[m_currentDB]->Open)
        return nullptr;
    return m_slots[m_currentDB].get();
}

const TObjectNameList& TDBObjects::GetList(TDBListKind Kind)
{
    DatabaseSlot* slot = CurrentSlot();
    if (!slot) {
        // With no open current database a shared empty list is returned. It is cleared on each
        // call so callers never see old names.
        m_empty.Clear();
        return m_empty;
    }
    // A pending reload rereads a list even when it is loaded; LoadList clears both flags when it
    // succeeds.
    if (!slot->Loaded[Kind] || slot->ReloadPending[Kind])
        LoadList(*slot, Kind);
    return *slot->Lists[Kind];
}

const TObjectNameList& TDBObjects::GetKindList(int objectKind)
{
    static constexpr TDBListKind Lists[] = {lkTables, lkViews, lkProcedures, lkTriggers, lkDomains, lkGenerators, lkUDFs};
    // Kinds 0 to 6 map through the table, and any other value, including a negative one, falls to
    // exceptions: kind 6 gives the UDF list and 7 the exceptions.
    return GetList(objectKind >= 0 && objectKind < 7 ? Lists[objectKind] : lkExceptions);
}

const TObjectNameList& TDBObjects::GetTables() { return GetList(lkTables); }
const TObjectNameList& TDBObjects::GetViews() { return GetList(lkViews); }
const TObjectNameList& TDBObjects::GetProcedures() { return GetList(lkProcedures); }
const TObjectNameList& TDBObjects::GetTriggers() { return GetList(lkTriggers); }
const TObjectNameList& TDBObjects::GetDomains() { return GetList(lkDomains); }
const TObjectNameList& TDBObjects::GetGenerators() { return GetList(lkGenerators); }
const TObjectNameList& TDBObjects::GetExceptions() { return GetList(lkExceptions); }
const TObjectNameList& TDBObjects::GetUDFs() { return GetList(lkUDFs); }
const TObjectNameList& TDBObjects::GetCharsets() { return GetList(lkCharsets); }
const TObjectNameList& TDBObjects::GetCollations() { return GetList(lkCollations); }
const TObjectNameList& TDBObjects::GetRelationsAndProcedures() { return GetList(lkRelationsAndProcedures); }

void TDBObjects::LoadList(DatabaseSlot& slot, TDBListKind Kind)
{
    // Used without a check: the slot must be open so that its lists exist.
    TObjectNameList& list = *slot.Lists[Kind];
    if (Kind == lkRelationsAndProcedures) {
        // Built from the other lists, each loading as it needs.
        list.Clear();
        // These calls go through GetList, so each source list is loaded or reloaded first. The
        // tags 1, 3 and 2 mark tables, procedures and views, and the order is tables, procedures,
        // views, unsorted.
        const TObjectNameList& tables = GetTables();
        for (int i = 0; i < tables.Count(); ++i)
            list.Add(tables[i], 1);
        const TObjectNameList& procedures = GetProcedures();
        for (int i = 0; i < procedures.Count(); ++i)
            list.Add(procedures[i], 3);
        const TObjectNameList& views = GetViews();
        for (int i = 0; i < views.Count(); ++i)
            list.Add(views[i], 2);
        slot.Loaded[Kind] = true;
        slot.ReloadPending[Kind] = false;
        return;
    }
    const QString status = StatusTextOf(Kind);
    // The old status text is saved only when there is a new one to show.
    const QString previous = (!status.isEmpty() && GetStatusText) ? GetStatusText() : QString();
    if (!status.isEmpty() && SetStatusText)
        SetStatusText(status);
    // The previous status text comes back also when the query fails.
    struct RestoreStatus {
        const std::function<void(const QString&)>& hook;
        const QString& status;
        const QString& previous;
        // Runs on every exit, including exceptions. Its members refer to locals declared before
        // it, which outlive it.
        ~RestoreStatus() { if (!status.isEmpty() && hook) hook(previous); }
    } restore{SetStatusText, status, previous};
    list.Clear();
    // Loaded stays false while the list is being filled, so a failed load is retried on the next
    // GetList.
    slot.Loaded[Kind] = false;
    BusyCursor busy(SetBusyCursor);
    // The data module may have been switched to another database since this one became current.
    ModelData::SelectDatabase(m_currentDB);
    if (Kind == lkDomains) {
        FillList(Kind, list);   // the domain list runs its own transaction
    } else {
        model::LoadTransaction tr(false);
        FillList(Kind, list);
        tr.Commit();
    }
    slot.Loaded[Kind] = true;
    slot.ReloadPending[Kind] = false;
}

namespace {

// Fills one object list from the system tables: a query per list kind, a callback per row.
struct ListLoader {
    TIBSQL& q;
    // True when the database has the ODS 12 layout; several queries then add filters for packaged
    // and PSQL objects.
    const bool fb3;
    TObjectNameList& List;

    TIBXSQLVAR& field(const char* name) { return q.FieldByName(QLatin1String(name)); }
    bool isSystem(const char* name)
    {
        TIBXSQLVAR& v = field(name);
        // Only the value 1 counts; null, 0 and any other value do not.
        return !v.IsNull() && v.AsInteger() == 1;
    }
    // A column's text, names read as their stored bytes (model::StoredBytesQuery).
    QString text(const char* name) { return model::CatalogueValue(q, q.Fields().IndexOf(QLatin1String(name))).toString(); }
    void run(const QString& sql, const std::function<void()>& row)
    {
        // Each query passes through StoredBytesQuery and is closed after its last row, which
        // leaves the shared query free for the next list.
        q.SetSQL(model::StoredBytesQuery(sql));
        q.ExecQuery();
        while (!q.Eof()) {
            row();
            q.Next();
        }
        q.Close();
    }

    void Tables()
    {
        const bool showSystem = Options().ShowSystemTables;
        run(QStringLiteral("select t.rdb$DBkey_length,t.RDB$RELATION_NAME,rdb$description,rdb$owner_name,"
                           "rdb$system_flag from rdb$relations t where rdb$relation_name not in "
                           "(select rdb$view_name from rdb$view_relations) order by rdb$relation_name"),
            [&] {
                if (field("rdb$dbkey_length").AsInteger() != 8)
                    return;
                const QString name = model::TrimRight(text("rdb$relation_name"));
                // When system tables are hidden, a name that contains RDB$ anywhere, or a system
                // flag of 1, drops the table.
                if (!showSystem && (name.contains(QLatin1String("RDB$")) || isSystem("rdb$system_flag")))
                    return;
                List.Add(name);
            });
    }

    void Views()
    {
        run(QStringLiteral("select rdb$relation_name, rdb$owner_name from rdb$relations "
                           "where rdb$view_blr is not null order by rdb$relation_name"),
            [&] { List.Add(text("rdb$relation_name").trimmed()); });
    }

    // Packaged procedures belong to their package, not to the list of procedures.
    void Procedures()
    {
        run(QStringLiteral("select rdb$procedure_name, rdb$description, rdb$system_flag, rdb$owner_name "
                           "from rdb$procedures ")
                + (fb3 ? QStringLiteral("where rdb$package_name is null ") : QString())
                + QStringLiteral("order by rdb$procedure_name"),
            [&] {
                if (!isSystem("rdb$system_flag"))
                    List.Add(model::TrimRight(text("rdb$procedure_name")));
            });
    }

    // Only the start of each source is needed; reading it as text spares a blob read per trigger.
    void Triggers()
    {
        // On ODS 12 only the first 16 characters of the source come back, as octets, which is
        // enough for the CHECK prefix test below.
        run(QStringLiteral("select rdb$trigger_name, ")
                + (fb3 ? QStringLiteral("cast(substring(rdb$trigger_source from 1 for 16) as varchar(48) character set octets)")
                       : QStringLiteral("rdb$trigger_source"))
                + QStringLiteral(" as source_head, rdb$system_flag, rdb$trigger_inactive from rdb$triggers t where ")
                + UserTriggerCondition(QStringLiteral("t"))
                + QStringLiteral(" order by rdb$trigger_name"),
            [&] {
                // A source that starts with CHECK, in any case and after leading blanks, leaves
                // the trigger out of the list.
                if (text("source_head").trimmed().toUpper().startsWith(QLatin1String("CHECK")))
                    return;
                // Tag 1 marks an inactive trigger and 0 an active one.
                List.Add(model::TrimRight(text("rdb$trigger_name")), isSystem("rdb$trigger_inactive") ? 1 : 0);
            });
    }

    void Generators()
    {
        run(QStringLiteral("select rdb$generator_name, rdb$system_flag from rdb$generators "
                           "where (rdb$system_flag is null or rdb$system_flag=0) "
                           "order by rdb$generator_name"),
            [&] {
                TIBXSQLVAR& flag = field("rdb$system_flag");
                // The SQL already filters on the flag; this repeats the test on the row and admits
                // null or any value below 1.
                if (flag.IsNull() || flag.AsInteger() < 1)
                    List.Add(text("rdb$generator_name").trimmed());
            });
    }

    void Exceptions()
    {
        run(QStringLiteral("select rdb$exception_name,rdb$description from rdb$exceptions where "
                           "(rdb$system_flag is null or rdb$system_flag=0) order by rdb$exception_name"),
            [&] {
                const QString name = model::TrimRight(text("rdb$exception_name"));
                // Names that contain RDB$ anywhere are skipped, not only names that start with it.
                if (!name.contains(QLatin1String("RDB$")))
                    List.Add(name);
            });
    }

    // PSQL and packaged functions of Firebird 3 are no external functions.
    void UDFs()
    {
        run(QStringLiteral("select rdb$function_name,rdb$description from rdb$functions ")
                + (fb3 ? QStringLiteral("where rdb$legacy_flag = 1 and rdb$package_name is null ") : QString())
                + QStringLiteral("order by rdb$function_name"),
            [&] {
                const QString name = text("rdb$function_name").trimmed();
                if (!name.contains(QLatin1String("RDB$")))
                    List.Add(name);
            });
    }

    void Charsets()
    {
        run(QStringLiteral("select rdb$character_set_name from rdb$character_sets order by rdb$character_set_name"),
            [&] { List.Add(model::TrimRight(text("rdb$character_set_name"))); });
        // Older servers do not list NONE; Firebird 3 does, and it must not appear twice.
        if (!List.Contains(QStringLiteral("NONE")))
            List.Add(QStringLiteral("NONE"));
        // Sorting comes after NONE is added so that NONE takes its sorted place. The default entry
        // is inserted after sorting so it stays first.
        List.Sort();
        List.Insert(0, kDatabaseDefault);
    }

    void Collations()
    {
        run(QStringLiteral("select rdb$character_set_name,rdb$collation_name from rdb$collations a left join "
                           "rdb$character_sets b on a.rdb$character_Set_ID=b.rdb$character_set_id "
                           "order by rdb$character_set_name,rdb$collation_id"),
            [&] {
                // Entries take the form CHARSET=COLLATION, grouped by charset in collation-id
                // order. GetCharsetCollations relies on this grouping and on the default entry at
                // position 0.
                List.Add(model::TrimRight(text("rdb$character_set_name")) + QLatin1Char('=')
                         + model::TrimRight(text("rdb$collation_name")));
            });
        List.Insert(0, kDatabaseDefault);
    }
};

} // namespace

void TDBObjects::FillList(TDBListKind Kind, TObjectNameList& List)
{
    TIBSQL& q = model::DMQuery();
    // The shared query may still be open from earlier work, so it is closed before the loader sets
    // new SQL.
    q.Close();
    ListLoader load{q, ModelData::IsODS12(), List};
    switch (Kind) {
    case lkTables:
        load.Tables();
        break;
    case lkViews:
        load.Views();
        break;
    case lkProcedures:
        load.Procedures();
        break;
    case lkTriggers:
        load.Triggers();
        break;
    case lkDomains: {
        // Clearing first keeps domains from an earlier load from piling up; the names are copied
        // in the domain list's own order.
        m_domainList->Fields.Clear();
        QString ignored;
        // LoadFromDB's message output is not used.
        m_domainList->LoadFromDB(ignored);
        for (const TSQLField* f : m_domainList->Fields)
            List.Add(f->FieldName);
        break;
    }
    case lkGenerators:
        load.Generators();
        break;
    case lkExceptions:
        load.Exceptions();
        break;
    case lkUDFs:
        load.UDFs();
        break;
    case lkCharsets:
        load.Charsets();
        break;
    case lkCollations:
        load.Collations();
        break;
    default:
        break;
    }
}

void TDBObjects::GetObjectInfo(int Kind, const QString& Name, QString& Info)
{
    DatabaseSlot* slot = CurrentSlot();
    if (slot) {
        // Searched newest first. Entries are keyed by kind and name, so a table and a view with
        // the same name get separate entries.
        for (int i = slot->SummaryCache->size() - 1; i >= 0; --i) {
            const SummaryLine& line = slot->SummaryCache->at(i);
            if (line.Kind == Kind && line.Name == Name) {
                Info = line.Summary;
                return;
            }
        }
    }
    // An unknown kind gives an empty text, which is cached like any other.
    Info = BuildObjectInfo(Kind, Name);
    // Entries are never evicted; the cache is dropped only when FreeDatabaseLists runs for the
    // database.
    if (slot)
        slot->SummaryCache->append(SummaryLine{Name, Kind, Info});
}

QString TDBObjects::BuildObjectInfo(int Kind, const QString& Name)
{
    // Selected again because the data module may point at another database.
    ModelData::SelectDatabase(m_currentDB);
    TIBSQL& q = model::DMQuery();
    // One row of a system-table query, the name given as a parameter.
    auto row = [&](const QString& sql) {
        q.Close();
        q.SetSQL(model::StoredBytesQuery(sql));
        q.ParamByName(QStringLiteral("name")).SetAsString(Name);
        q.ExecQuery();
        return !q.Eof();
    };
    // Gives an empty text when no row came, so an unknown name gets an empty owner and
    // description.
    auto text = [&](const char* column) {
        return q.Eof() ? QString() : model::CatalogueValue(q, q.Fields().IndexOf(QLatin1String(column))).toString();
    };
    QString s;
    switch (Kind) {
    case 0: {
        model::LoadTransaction tr(false);
        row(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = :name"));
        // count(*) returns a row even for an unknown name, so the summary then reads Fields
        // Count:0.
        s = QStringLiteral("Fields Count:") + q.Field(0).AsString() + kSep;
        row(QStringLiteral("select rdb$description, rdb$owner_name from rdb$relations where rdb$relation_name = :name"));
        s += text("rdb$owner_name").trimmed() + kSep + FlatDescription(text("rdb$description"));
        q.Close();
        tr.Commit();
        break;
    }
    case 1: {
        model::LoadTransaction tr(false);
        row(QStringLiteral("select rdb$description, rdb$owner_name from rdb$relations where rdb$relation_name = :name"));
        // Views have no field count, so the text starts with the separator to keep the owner and
        // the description in the same positions as for tables.
        s = kSep + text("rdb$owner_name").trimmed() + kSep + FlatDescription(text("rdb$description"));
        q.Close();
        tr.Commit();
        break;
    }
    case 2: {
        model::LoadTransaction tr(false);
        row(QStringLiteral("select rdb$procedure_inputs, rdb$procedure_outputs, rdb$description, rdb$owner_name "
                           "from rdb$procedures where rdb$procedure_name = :name")
            + (ModelData::IsODS12() ? QStringLiteral(" and rdb$package_name is null") : QString()));
        s = QStringLiteral("Input: ") + QString::number(q.Eof() ? 0 : q.FieldByName(QStringLiteral("rdb$procedure_inputs")).AsInteger())
            + QStringLiteral("  Output: ")
            + QString::number(q.Eof() ? 0 : q.FieldByName(QStringLiteral("rdb$procedure_outputs")).AsInteger()) + kSep;
        s += text("rdb$owner_name").trimmed() + kSep + FlatDescription(text("rdb$description"));
        q.Close();
        tr.Commit();
        break;
    }
    case 3: {
        model::LoadTransaction tr(false);
        row(QStringLiteral("select rdb$relation_name, rdb$trigger_type, rdb$description from rdb$triggers "
                           "where rdb$trigger_name = :name"));
        const QString relation = text("rdb$relation_name").trimmed();
        // Read as 64 bits; an unknown name gives type 0.
        const qint64 type = q.Eof() ? 0 : q.FieldByName(QStringLiteral("rdb$trigger_type")).AsInt64();
        const QString caption = TSQLTrigger::TriggerTypeCaption(type);
        // Database and DDL triggers belong to no table.
        s = relation.isEmpty() && !q.Eof() ? QStringLiteral("Database Trigger") : QStringLiteral("For Table: ") + relation;
        s += QStringLiteral("  (") + caption + QStringLiteral(")") + kSep;
        // Trigger summaries leave the owner field empty between the two separators.
        s += kSep + FlatDescription(text("rdb$description"));
        q.Close();
        tr.Commit();
        break;
    }
    case 4: {
        TSQLDomain domain;
        domain.SetName(Name);
        domain.LoadFromDB();
        // Domains and generators put a single blank in the owner field.
        s = QStringLiteral("Base Datatype: ") + domain.DomainField.DataType + kSep + QLatin1Char(' ') + kSep
            + FlatDescription(domain.Description);
        break;
    }
    case 5: {
        TSQLGenerator generator;
        generator.SetName(Name);
        generator.LoadFromDB();
        s = QStringLiteral("Value:") + QString::number(generator.Value) + kSep + QLatin1Char(' ') + kSep
            + FlatDescription(generator.Description);
        break;
    }
    default:
        break;
    }
    return s;
}

void TDBObjects::GetCharsetCollations(const QString& Charset, QString& Text)
{
    QString charset = Charset;
    // The default entry stands for the actual charset of the current database.
    if (charset == kDatabaseDefault)
        charset = DBList()->GetActualCharset(m_currentDB);
    const TObjectNameList& collations = GetCollations();
    // Text starts with the list's first entry, which Collations makes the default text; with no
    // list at all the default text is used.
    Text = collations.IsEmpty() ? kDatabaseDefault : collations[0];
    bool inSet = false;
    // Scanning starts at 1 to skip the default entry. Because collations are grouped by charset,
    // the loop stops at the first line after the matching run. For example, UTF8 with lines
    // UTF8=UNICODE and UTF8=UTF8 gives the default text, CRLF, UNICODE, CRLF, UTF8.
    for (int i = 1; i < collations.Count(); ++i) {
        const QString& line = collations[i];
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without = has eq of -1, and left(-1) returns the whole line, so the whole line is
        // compared with the charset.
        const bool match = line.left(eq) == charset;
        if (inSet && !match)
            break;
        if (match) {
            inSet = true;
            Text += QStringLiteral("\r\n") + line.mid(eq + 1);
        }
    }
}
