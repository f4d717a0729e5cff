#pragma once
// TExtractMetadata: writes the metadata of one database, and optionally its table data, as an SQL
// script that recreates it in an empty database. It has no widgets and touches no process-wide state
// but what it is given: the connection, the terminator, the dialect and a copy of the keyword-case list,
// so the extractor window and the comparer's worker thread can both run it.
//
// Calling order: construct with the output device; set ExtractOptions and the callbacks; SetSource
// (or SetDBIndex for a registered database); either LoadObjectList (everything) or fill ObjectList
// and SortObjectList (a selection); Extract.
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/Keywords.h"

class TIBDatabase;
class TIBTransaction;
class TIBSQL;
class TIBXSQLVAR;
class EIBError;

// Option bits of ExtractOptions.
enum TExtractOption : quint16 {
    eoDrop = 1u << 0,            // DROP before each CREATE
    eoIndices = 1u << 1,         // user indices of each table
    eoKeys = 1u << 2,            // primary keys and the foreign-key section
    eoPasswords = 1u << 4,       // USER and PASSWORD clauses (the password is never written)
    eoMetadata = 1u << 5,
    eoMetadataAndData = 1u << 6,
    eoDataOnly = 1u << 7,
    eoSystemNames = 1u << 8,     // keep system-generated constraint names
    eoGrants = 1u << 9,          // roles and grants
    eoGeneratorValues = 1u << 10,
    eoSingleTerminator = 1u << 11,
    eoConnect = 1u << 12,
    eoCreate = 1u << 13,
    eoNoConnect = 1u << 14,
};
inline constexpr quint16 DefaultExtractOptions = 0x2636;

// Kind codes of the extractor's object list.
enum TExtractKind : int {
    ekTable = 0, ekView = 1, ekProcedure = 2, ekTrigger = 3, ekDomain = 4, ekGenerator = 5,
    ekException = 6, ekFunction = 7
};

struct TExtractObject {
    QString Name;
    int Kind = 0;
};

// Facts of the registration the script's header is built from.
struct TExtractSource {
    QString Alias;
    QString ConnectionString;
    QString UserName;
    QString Charset;      // the registration's connection character set
};

class TExtractMetadata {
public:
    using TProgressEvent = std::function<void(int max, int position, bool& abort)>;

    explicit TExtractMetadata(QIODevice* output);
    ~TExtractMetadata();
    TExtractMetadata(const TExtractMetadata&) = delete;
    TExtractMetadata& operator=(const TExtractMetadata&) = delete;

    bool Abort = false;
    int DBIndex = -1;
    quint16 ExtractOptions = 0;
    bool ProcedureStubsWritten = false;
    QList<TExtractObject> ObjectList;
    TProgressEvent OnLoadProgress;
    TProgressEvent OnProgress;
    QString DBCharset;
    int DBCharsetID = 0;
    // What the last extraction had to leave out, one line each (a table's rows from the one that could
    // not be read on).
    QStringList Warnings;
    // Tests hold the worker at a known row: called on the extracting thread after each row of a
    // table's data is written, with the rows of that table written so far.
    static std::function<void(const QString& table, qint64 rows)> RowWrittenHook;

    // The database to read and the registration facts of the header.
    void SetSource(TIBDatabase* db, const TExtractSource& source);
    // The registered database DBIndex (its open connection and registration).
    void SetDBIndex(int index);

    void LoadObjectList();
    void SortObjectList();
    int IndexOfSelected(const QString& name, int kind) const;
    bool IsSelected(const QString& name, int kind) const { return IndexOfSelected(name, kind) >= 0; }
    bool AnySelected(int kind) const;

    // Writes the script from the output's current position; on return the position is 0.
    // `terminator` is ";" unless a single terminator is chosen; `dialect` is the connection's: the one the
    // script is written in (its SET SQL DIALECT line, the quoting and the type names).
    void Extract(const QString& terminator, int dialect, const TKeywords& keywords);

    void WriteLine(const QString& text = QString());
    void WriteLines(const QStringList& lines);

    // The terminator in force while writing (changes around the procedure and trigger sections).
    QString Terminator() const { return m_term; }

private:
    struct TRows;
    TRows Read(const QString& sql, const QStringList& params = {});
    void Start();
    void Finish();
    bool Progress(int max, int position);
    bool SectionProgress(int start, int range, int count, int done);

    QString Q(const QString& name) const;
    QString K(const QString& text) const;
    QString T() const { return m_term; }
    QString TypeText(const TRows& r, int row, bool withSubType, bool charLength) const;
    QString ArrayBounds(const QString& fieldName) const;
    QString CollationName(int charsetId, int collationId) const;
    QString CharsetName(int charsetId) const;
    QString ParamType(const TRows& r, int row, bool isReturn) const;
    void ParameterLists(const TRows& p, int first, int end, bool isFunction, QString& inputs, QString& outputs,
                        bool describe) const;
    QString QuotedList(const QStringList& names, const QString& separator) const;
    QString ColumnLine(const TRows& col, int c, bool more);
    // The comment line that carries an object's description, or empty when there is none or a comment
    // cannot carry it (then it is written with COMMENT ON after the objects).
    QString Comment(const QString& target, const QString& name, const QString& description);
    void DescribeLater(const QString& target, const QString& name, const QString& description) const;
    void WriteLateComments();
    static QString CleanComment(const QString& text);
    static QString EndSource(const QString& source);
    void Box(const QString& title);
    // What stands before an object's CREATE: its DROP (when asked for) and its description comment.
    void WriteDropAndComment(const char* dropWords, const QString& name, const QString& description, const char* target);
    void SetTerm(const QString& term, bool unchanged);
    bool KeepName(const QString& constraintName) const;

    void WriteHeader();
    void WriteFiles();
    void LoadLookups();
    void WriteExternalFunctions();
    void WriteCollations();
    void WriteDomains();
    void WriteTables();
    void ReadIndexSegments();
    QString CreateTableLine(const TRows& rel, int t, const QString& table, bool temporary) const;
    void AppendTableKeys(QStringList& out, const TRows& keys, int k0, int k1) const;
    void AppendTableIndices(QStringList& out, const TRows& idx, int i0, int i1, const QString& table) const;
    void RememberTableColumns(const TRows& col);
    void WriteForeignKeys();
    void WriteChecks();
    void WriteGenerators();
    void WriteViews();
    void WriteExceptions();
    void WriteStubs();
    void WriteProcedures();
    void WriteFunctions();
    void WriteTriggers();
    TRows ReadPackages();
    void WritePackageHeaders();
    void WritePackageBodies();
    void WriteFilters();
    void WriteMappings();
    QList<TExtractObject> ReadObjects(bool progress);
    bool WholeDatabaseSelected();
    void WriteGrants();
    int KindOfPrivilegeObject(int type, const QString& name) const;
    void WriteData();
    void WriteTableData(const QString& table);
    QString CharacterLiteral(const QString& text, const QByteArray& bytes, bool exact, bool blob, int subType) const;
    QString TextValue(TIBXSQLVAR& f) const;
    static bool StoredAs(const QString& text, const QByteArray& raw, int charset);
    bool LiteralKeeps(const QString& text, int charset) const;
    static QString HexLiteral(const QByteArray& bytes);
    void NameUnreadRow(const QString& table, const QString& row, const EIBError& e);

    QIODevice* m_out;
    TIBDatabase* m_db = nullptr;
    TExtractSource m_source;
    std::unique_ptr<TIBTransaction> m_tr;
    QString m_term = QStringLiteral(";");
    // One terminator for the whole script (no SET TERM around PSQL).
    bool m_single = false;
    int m_dialect = 3;
    TKeywords m_keywords;
    QHash<int, QString> m_charsets;                 // id -> name
    QHash<qint64, QString> m_collations;            // charset id << 16 | collation id -> name
    QHash<QString, QStringList> m_segments;         // index name -> its columns in order
    struct TColumnFacts {
        QString Name;
        bool Skipped = false;   // computed
        bool Array = false;     // SQL cannot insert arrays
        bool Identity = false;
        int Type = 0;           // RDB$FIELD_TYPE
        int SubType = 0;
        int Length = 0;         // bytes
        int Charset = -1;       // RDB$CHARACTER_SET_ID, -1 when none
    };
    // The expression that reads a column's bytes as stored, for a character column the server converts
    // to the connection's character set; empty when it gives them as they are.
    QString StoredBytes(const TColumnFacts& f) const;
    QString StoredValue(TIBXSQLVAR& stored, const TColumnFacts& c) const;
    bool WriteTableRows(TIBSQL& q, const QString& table, const QString& select, const QString& head,
                        const QList<std::optional<TColumnFacts>>& asStored);
    QStringList RowValues(TIBSQL& q, const QList<std::optional<TColumnFacts>>& asStored) const;
    QHash<QString, QList<TColumnFacts>> m_tableColumns;
    // The data's progress (tables, the table being written), reported again at every row.
    int m_dataTables = 0;
    int m_dataTable = 0;
    int m_connectionCharset = -1;   // id of the connection's character set, -1 when unknown
    mutable QStringList m_lateComments;   // COMMENT ON statements written after the objects
    bool m_whole = false;                 // every object of the database is selected
    bool m_inlineColumnComments = true;   // the table's statement carries its columns' comments
};
