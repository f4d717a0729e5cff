#pragma once
// The in-memory definitions of database objects: the common base TSQLObject, the column definition
// TSQLField with its owning list TSQLFieldList, and the parameter list TSQLParamList that procedures,
// triggers and external functions share.
//
// A definition loads itself from the system tables of the data module's current database, writes its
// DDL, copies itself from another definition of its class, carries an XML form in the node tree, reads
// the old binary stream form and duplicates itself in the database under a new name. Lists own their
// items; the owner of a definition (the metadata cache, an editor, a command) frees it.
//
// Object kinds: 0 table, 1 view, 2 stored procedure, 3 trigger, 4 domain, 5 generator, 6 external
// function, 7 exception, 8 anything else (constraints, indices, lists). Each descendant reports its own
// kind by overriding GetObjectKind.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TqelXMLNode;
class QIODevice;
namespace model {
class TRowSet;
}

enum TObjectKind {
    okTable = 0, okView = 1, okProcedure = 2, okTrigger = 3, okDomain = 4, okGenerator = 5,
    okUDF = 6, okException = 7, okOther = 8
};

class TSQLObject {
public:
    TSQLObject();
    virtual ~TSQLObject();
    TSQLObject(const TSQLObject&) = delete;
    TSQLObject& operator=(const TSQLObject&) = delete;

    // The SQL body or statement text; what it holds is fixed by each descendant.
    QString Source;
    // The name as stored in the system tables (trailing blanks removed), unquoted.
    QString Name;
    // When false, LoadFromDB starts the data module's transaction and commits it (rolls it back when
    // the load fails); when true the caller has started it and ends it.
    bool CallerOwnsTransaction = false;
    QString Description;
    bool Loaded = false;

    virtual void SetName(const QString& NewName);
    // Base: Source unchanged.
    virtual void GetDDL(QString& Text);
    QString DDL() { QString t; GetDDL(t); return t; }
    // Loads the definition named Name from the data module's current database. A definition whose
    // object does not exist raises EIBError "... not found". Base: nothing.
    virtual void LoadFromDB(QString& ErrorText);
    void LoadFromDB() { QString ignored; LoadFromDB(ignored); }
    // Children "ObjectName", "ObjectSource", "ObjectDescription" (and the descendant's own items).
    virtual void SaveToXML(TqelXMLNode* Node) const;
    virtual void LoadFromXML(TqelXMLNode* Node);
    // The old binary form: zero-terminated strings and 32-bit little-endian integers.
    virtual void LoadFromStream(QIODevice* Stream);
    // Creates a copy in the database under NewName, in the data module's transaction: load, rename,
    // execute GetDDL, hand the text to the macro recorder. The caller owns the transaction.
    virtual void DuplicateAs(const QString& NewName);
    // Copies from another definition of the same class. Base: Source, CallerOwnsTransaction, Name and
    // Description (not Loaded).
    virtual void Assign(const TSQLObject* Other);

    virtual int GetObjectKind() const { return okOther; }

    // The DDL that the explorer's preview and Object Metadata show, to be run as a script: GetDDL, then
    // COMMENT ON for each description that a "/* */" comment would not give back as it is (one holding
    // "*/" or a line break). The text keeps the shape of GetDDL: when that ends without a terminator, so
    // does the last COMMENT ON; between the statements stands ";", or "^" after a procedure or trigger,
    // whose body holds ";". GetDDL alone writes such a description in a comment made safe, since editors
    // compile its text and Duplicate executes it as one statement; a table's GetDDL, a script of its
    // own, always carries them as COMMENT ON.
    void GetScriptDDL(QString& Text);
    // The comment Open + Description + Close that a DDL builder writes for a description (Inline: beside
    // a column or parameter). While GetScriptDDL or a table's GetDDL runs, a description such a comment
    // cannot carry gives no comment: "COMMENT ON " + Target + " " + QuotedName + " IS '...'" is kept for
    // the end of the text instead.
    QString DescriptionComment(const QString& Open, const QString& Description, const QString& Close, bool Inline,
                               const QString& Target, const QString& QuotedName) const;
    // The comment in front of the object's statement, with its line end; empty when there is none.
    QString DescriptionLine(const QString& Open, const QString& Description, const QString& Close,
                            const QString& Target, const QString& QuotedName) const;
    // Runs Build with DescriptionComment giving no comment at all: the text an editor compiles, whose
    // descriptions go through COMMENT ON statements of their own (only those that changed).
    void WithoutDescriptionComments(const std::function<void()>& Build) const;

protected:
    // Runs Build with DescriptionComment keeping its COMMENT ON statements in Late.
    void CollectingDescriptions(QStringList& Late, const std::function<void()>& Build);

private:
    // Where DescriptionComment keeps its COMMENT ON statements; none outside CollectingDescriptions.
    QStringList* m_lateDescriptions = nullptr;
    // Set while WithoutDescriptionComments runs.
    mutable bool m_noDescriptionComments = false;
};

// One column, domain or computed-column definition.
class TSQLField {
public:
    TSQLField() = default;

    QString FieldName;          // up to 31 characters
    QString DataType;           // the type text, or the domain name of a domain-based column
    QString ArrayString;        // [l1:u1,l2:u2] for arrays
    int IBDataTypeCode = 0;     // RDB$FIELD_TYPE; -1 for a field added with a description only
    qint8 BDEDataTypeCode = 0;
    int BlobSegmentLength = 0;
    bool IsNull = false;        // accepts NULL
    QString DefaultSource;      // without the word DEFAULT
    QString ComputedSource;     // with its parentheses
    QString CheckSource;        // without CHECK and its enclosing parentheses
    int CollationID = 0;
    int CharsetID = 0;
    QString CollationName;
    QString CharsetName;
    QString Description;
    bool IsDomainBased = false;
    qint16 CharLength = 0;
    int FieldScale = 0;
    int CharacterLength = 0;
    // Firebird 3 identity column: the "GENERATED BY DEFAULT AS IDENTITY" clause replaces the default.
    bool IsIdentity = false;
    // The formatted base type of a domain-based column (its DataType holds the domain name).
    QString BaseDataType;
    // The default and check clauses as stored (rdb$default_source, rdb$validation_source); written as
    // they stand while DefaultSource and CheckSource are what was taken from them.
    QString StoredDefault;
    QString StoredCheck;

    // Every member except CharacterLength.
    void Assign(const TSQLField& Other);
    void SaveToXML(TqelXMLNode* Node) const;
    void LoadFromXML(TqelXMLNode* Node);
};

// Owning, ordered list of TSQLField.
class TSQLFieldList {
public:
    TSQLFieldList() = default;
    ~TSQLFieldList();
    TSQLFieldList(const TSQLFieldList&) = delete;
    TSQLFieldList& operator=(const TSQLFieldList&) = delete;

    int Count() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.isEmpty(); }
    TSQLField* GetField(int Index) const { return m_items.at(Index); }
    TSQLField* operator[](int Index) const { return m_items.at(Index); }
    QList<TSQLField*>::const_iterator begin() const { return m_items.cbegin(); }
    QList<TSQLField*>::const_iterator end() const { return m_items.cend(); }

    // Name and type trimmed (name cut to 31 characters); returns the new index.
    int AddField(const QString& Name, const QString& TypeText, int IBTypeCode, int BDETypeCode);
    int AddFieldWithDescription(const QString& Name, const QString& TypeText, const QString& Description);
    // Takes ownership.
    int Add(TSQLField* Field);
    void Insert(int Index, TSQLField* Field);
    // Frees the field.
    void Delete(int Index);
    // Removes without freeing; the caller owns the result.
    TSQLField* Extract(int Index);
    void Move(int From, int To);
    void Exchange(int A, int B);
    // Exact comparison (letter case counts); -1 when none.
    int IndexOfName(const QString& Name) const;
    void CopyFrom(const TSQLFieldList& Other);
    void Assign(const TSQLFieldList& Other);
    void Clear();

    // Child "Fields" with attribute "ItemCount", one child "Field" per field.
    void SaveToXML(TqelXMLNode* Node) const;
    void LoadFromXML(TqelXMLNode* Node);
    void LoadFromStream(QIODevice* Stream);

private:
    QList<TSQLField*> m_items;
};

// One parameter or local variable of a procedure, trigger or external function.
struct TSQLParam {
    QString ParameterName;      // up to 31 characters
    QString DataType;           // up to 31 characters for a formatted type
    int DataTypeCode = 0;       // RDB$FIELD_TYPE; -1 for a local variable or a described parameter
    QString Charset;            // CHARACTER SET of a local variable, empty otherwise
    QString Description;        // up to 1024 characters
    // Procedure parameters (Firebird 2 and later): NOT NULL, and the default as stored ("= 1" or
    // "DEFAULT 1"), written after the type.
    bool NotNull = false;
    QString DefaultSource;
    // A local declaration that the variable form cannot carry (an initial value, NOT NULL, COLLATE,
    // a cursor, a sub-routine): its text exactly as stored, with its terminating ";" when it had
    // one. When set, the builders write this text in place of the declaration.
    QString Declaration;
};

// Owning, ordered list of parameter records.
class TSQLParamList {
public:
    TSQLParamList() = default;
    ~TSQLParamList();
    TSQLParamList(const TSQLParamList&) = delete;
    TSQLParamList& operator=(const TSQLParamList&) = delete;

    int Count() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.isEmpty(); }
    TSQLParam* GetParam(int Index) const { return m_items.at(Index); }
    TSQLParam* operator[](int Index) const { return m_items.at(Index); }
    QList<TSQLParam*>::const_iterator begin() const { return m_items.cbegin(); }
    QList<TSQLParam*>::const_iterator end() const { return m_items.cend(); }

    // Name and type cut to 31 characters; returns the new index.
    int AddParam(const QString& Name, const QString& TypeText, int TypeCode);
    int AddParamWithDescription(const QString& Name, const QString& TypeText, const QString& Description);
    // Takes ownership.
    int Add(TSQLParam* Param);
    void Insert(int Index, TSQLParam* Param);
    void Delete(int Index);
    void Move(int From, int To);
    void Exchange(int A, int B);
    // Exact comparison; -1 when none.
    int IndexOfName(const QString& Name) const;
    // Clears, then copies every record (all members).
    void Assign(const TSQLParamList& Other);
    void Clear();

    // Attribute "ItemCount" on the node, one child "Parameter" per record.
    void SaveToXML(TqelXMLNode* Node) const;
    void LoadFromXML(TqelXMLNode* Node);
    void LoadFromStream(QIODevice* Stream);

private:
    QList<TSQLParam*> m_items;
};

// The CREATE DOMAIN text of a column definition (no terminator, no description).
void BuildFieldDomainDDL(const TSQLField* Field, QString& Text);

// Whether a description comes back unchanged from a "/* */" comment that the script engine reads before a
// statement (Inline false) or beside a column or parameter (Inline true). The engine trims a comment
// before a statement, takes one that opens with "*" or "$" or with a section word for no description (or
// for a directive), and lines are joined with CR LF; "*/" would end any comment early.
bool CommentCarries(const QString& Description, bool Inline);

// Text to put between "/*" and "*/": a description may hold "*/", which would end the comment and
// let the rest run as SQL when the script is executed; it is written as "* /". Every builder writes
// descriptions through this function.
QString CommentSafe(const QString& Text);
// Open + CommentSafe(Text) + Close, e.g. SQLComment("/* ", d, " */").
QString SQLComment(const QString& Open, const QString& Text, const QString& Close);

// True when Collation is the collation a column of Charset gets without a COLLATE clause: the first
// collation listed for the set in the data module's collations list, or, for a character set that list
// does not know (UTF8 and the other sets newer than the list), the collation named like the set.
bool IsDefaultCollation(const QString& Charset, const QString& Collation);

// Takes a stored PSQL source (declarations, the outer begin ... end) apart, as procedures and triggers
// store it: Locals gets the declarations in order, Body the statements between the outer begin and
// end (LF line ends). Returns false, changing nothing, when the text holds no non-blank line.
// TriggerRules selects the trigger's variant (header cut after the first "as"; CHARACTER SET
// recognised only in upper case with one separator).
bool SplitRoutineSource(const QString& Text, TSQLParamList& Locals, QString& Body, bool TriggerRules = false);
// A parameter or variable name in a routine text: in dialect 3 a name that is not a plain identifier is
// quoted, and a plain one with lower-case letters only when the body uses it in double quotes.
QString RoutineParamName(const QString& Name, const QString& Body);
// The declaration lines that BuildProcedureDDL writes for the locals (each line ends with CR LF except
// the last); the trigger builder writes the same form.
QString LocalDeclarationsText(const TSQLParamList& Locals, const QString& BodyForQuoting);

// A routine source as stored (rdb$procedure_source, rdb$trigger_source) and the parts a loader took it
// apart into: while the declarations and the body are unchanged, the stored text is written back as it
// stands (letter case, blank lines and comments included).
class TStoredRoutineSource {
public:
    void Keep(const QString& Stored, const TSQLParamList& Locals, const QString& Body);
    void Clear();
    // The stored text, or an empty text when there is none or the parts were changed since.
    QString TextFor(const TSQLParamList& Locals, const QString& Body) const;
    // The XML form: a child "StoredSource" when there is a stored text; reading it keeps the text
    // for the declarations and body read before.
    void SaveToXML(TqelXMLNode* Node) const;
    void LoadFromXML(TqelXMLNode* Node, const TSQLParamList& Locals, const QString& Body);

private:
    static QString Parts(const TSQLParamList& Locals, const QString& Body);
    QString m_stored;
    QString m_parts;
};
