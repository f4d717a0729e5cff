#pragma once
// TDBObjects: for every registered database, whether the workbench has it open and the name lists of
// its objects (tables, views, procedures, triggers, domains, generators, exceptions, external
// functions, character sets, collations, and tables, views and procedures together). Lists load from
// the system tables on first demand and stay until the database is closed or a reload is requested;
// while one loads, the main window's status text (through StatusText hooks) says what is loading.
// It also opens and closes databases for the explorer, makes a database current for itself and the
// data module, writes short summaries of objects, and owns the metadata cache and the macro recorder.
// The one instance is the global DBObjects(), created by the explorer and freed at the end.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TActionLogger;
class TSQLDomainList;

// A list of names, each with a number (the trigger's inactive mark, the kind in the combined list).
class TObjectNameList {
public:
    int Count() const { return m_names.size(); }
    bool IsEmpty() const { return m_names.isEmpty(); }
    const QString& Name(int Index) const { return m_names.at(Index); }
    const QString& operator[](int Index) const { return m_names.at(Index); }
    int Tag(int Index) const { return m_tags.at(Index); }
    const QStringList& Names() const { return m_names; }
    // Exact comparison; -1 when none.
    int IndexOf(const QString& Name) const { return m_names.indexOf(Name); }
    bool Contains(const QString& Name) const { return m_names.contains(Name); }

    void Add(const QString& Name, int Tag = 0);
    void Insert(int Index, const QString& Name, int Tag = 0);
    void Clear();
    void Sort();

private:
    QStringList m_names;
    QList<int> m_tags;
};

// The lists of one database.
enum TDBListKind {
    lkTables, lkViews, lkProcedures, lkTriggers, lkDomains, lkGenerators, lkExceptions, lkUDFs,
    lkCharsets, lkCollations, lkRelationsAndProcedures, lkListCount
};

class TDBObjects {
public:
    // Slots for the registry's databases; creates the metadata cache and the macro recorder and
    // makes this instance the global one.
    TDBObjects();
    // Closes every open database, then frees the cache and the recorder.
    ~TDBObjects();
    TDBObjects(const TDBObjects&) = delete;
    TDBObjects& operator=(const TDBObjects&) = delete;

    int CurrentDB() const { return m_currentDB; }

    // Set after a change of a database's objects (or to force fresh lists): every list of every
    // database is loaded again the next time it is asked for. Each list consumes only its own
    // request. Reading tells whether a list of the current database still waits for its reload.
    bool ReloadRequested() const;
    void SetReloadRequested(bool Value);

    // Per-database slots follow the registry (index = registered index).
    void ResizeLists();
    // After a database was registered at Index: room for it here, in the cache and in the recorder.
    void InsertDatabase(int Index);
    // When the registration at Index is removed: its slot here, in the cache and in the recorder goes,
    // and later databases keep their own lists, definitions and recordings. The database should be
    // closed first (CloseDatabase) while the registry still has it.
    void RemoveDatabase(int Index);
    int DatabaseCount() const { return int(m_slots.size()); }

    // Connects the registered database (the registry prompts for a missing password). A user other
    // than SYSDBA whose read of the system tables fails is warned that the lists may be unavailable
    // and decides whether to keep the connection; the server decides what the user may do.
    bool OpenDatabase(int Index);
    // True when the connection was found lost (closed all the same, see TDBList::Disconnect).
    bool CloseDatabase(int Index);
    void FreeDatabaseLists(int Index);
    void SetCurrentDatabase(int Index);
    bool IsDatabaseOpen(int Index) const;

    // Name lists of the current database, loaded when not loaded yet or when a reload was requested.
    // For a database that is not open they are empty and nothing is loaded.
    // The name list of an object kind as the explorer and the to-do items number them: 0 tables,
    // 1 views, 2 procedures, 3 triggers, 4 domains, 5 generators, 6 external functions, else exceptions.
    const TObjectNameList& GetKindList(int objectKind);
    const TObjectNameList& GetTables();
    const TObjectNameList& GetViews();
    const TObjectNameList& GetProcedures();
    const TObjectNameList& GetTriggers();       // tag 1: inactive
    const TObjectNameList& GetDomains();
    const TObjectNameList& GetGenerators();
    const TObjectNameList& GetExceptions();
    const TObjectNameList& GetUDFs();
    const TObjectNameList& GetCharsets();       // "Database Default" first
    const TObjectNameList& GetCollations();     // "Database Default", then charset=collation lines
    const TObjectNameList& GetRelationsAndProcedures();  // tags: 1 table, 3 procedure, 2 view
    bool IsListLoaded(int Index, TDBListKind Kind) const;

    // The summary of an object of the current database: main text, owner and description separated
    // by the byte 5. Kept per database until it is closed.
    void GetObjectInfo(int Kind, const QString& Name, QString& Info);
    // The collations of a character set of the current database, one per line (CR LF), after the
    // line "Database Default".
    void GetCharsetCollations(const QString& Charset, QString& Text);

    // Hooks to the windows above this layer; all optional.
    std::function<QString()> GetStatusText;                   // panel 2 of the main window
    std::function<void(const QString& Html)> SetStatusText;
    std::function<void(bool Busy)> SetBusyCursor;
    static const QString InsufficientRightsText;

private:
    struct DatabaseSlot;
    DatabaseSlot* CurrentSlot();
    const TObjectNameList& GetList(TDBListKind Kind);
    void LoadList(DatabaseSlot& slot, TDBListKind Kind);
    void FillList(TDBListKind Kind, TObjectNameList& List);
    QString BuildObjectInfo(int Kind, const QString& Name);

    int m_currentDB = 0;
    std::vector<std::unique_ptr<DatabaseSlot>> m_slots;
    std::unique_ptr<TSQLDomainList> m_domainList;
    std::unique_ptr<TActionLogger> m_logger;
    TObjectNameList m_empty;
};

// The process-wide object lists; nullptr before the explorer created them.
TDBObjects* DBObjects();
