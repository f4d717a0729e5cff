#pragma once
// TSQLTrigger: a trigger with its local variables and body. Table triggers have one event
// (TriggerStyle) or several (UTStyles, the multi-event triggers); Firebird 3 also stores database
// triggers (ON CONNECT, ON TRANSACTION COMMIT ...) and DDL triggers (BEFORE CREATE TABLE ..., AFTER ANY
// DDL STATEMENT), whose 64-bit type is kept whole in DBTriggerType so that they are written with their
// own clause and never as a table trigger.
#include <QSet>

#include "model/SQLObject.h"

// Trigger styles of table triggers; the same numbers index UTStyles.
enum TTriggerStyle {
    tsBeforeInsert = 0, tsAfterInsert = 1, tsBeforeUpdate = 2, tsAfterUpdate = 3,
    tsBeforeDelete = 4, tsAfterDelete = 5
};

// A condition on rdb$triggers, named `alias` in the query, that keeps the user's own triggers. Every
// trigger the server makes has a system flag other than 0: 1 for its own tables, 3 for a CHECK
// constraint, 4 for the action of a foreign key (CHECK_n, ON DELETE CASCADE and the like, without
// source). A CHECK constraint's trigger is also found by the constraint's type, not by
// rdb$check_constraints alone: the server keeps NOT NULL constraints there too, with the column's name as
// trigger name, so a trigger named like a NOT NULL column of its table would be left out with them.
QString UserTriggerCondition(const QString& alias);

class TSQLTrigger : public TSQLObject {
public:
    TSQLTrigger();
    ~TSQLTrigger() override;

    TSQLParamList LocalParameters;   // declared local variables
    bool IsActive = false;
    quint8 TriggerStyle = 0;         // style of a single-event table trigger
    QSet<int> UTStyles;              // events of a multi-event table trigger, empty otherwise
    int TriggerSequence = 0;         // POSITION
    QString TableName;
    // RDB$TRIGGER_TYPE of a database or DDL trigger; 0 for a table trigger.
    qint64 DBTriggerType = 0;

    bool IsDatabaseTrigger() const;  // ON CONNECT and the other database events
    bool IsDDLTrigger() const;

    void GetDDL(QString& Text) override;
    static void BuildTriggerDDL(const TSQLTrigger* Trigger, bool Create, QString& Text);
    static void TriggerTypeText(const TSQLTrigger* Trigger, QString& Text);
    // Takes a stored trigger source apart into LocalParameters and Source.
    void SetSourceText(const QString& Text);
    // The source as loaded, written back as it stands while unchanged.
    TStoredRoutineSource StoredSource;
    void LoadFromDB(QString& ErrorText) override;
    using TSQLObject::LoadFromDB;
    // Every user trigger of the data module's current database, each as LoadFromDB loads it, read with
    // one query; in name order.
    static std::vector<std::unique_ptr<TSQLTrigger>> LoadAllFromDB();
    // Base members, then the trigger's own (raises std::bad_cast when Other is no trigger).
    void Assign(const TSQLObject* Other) override;
    void SaveToXML(TqelXMLNode* Node) const override;
    void LoadFromXML(TqelXMLNode* Node) override;
    void LoadFromStream(QIODevice* Stream) override;

    int GetObjectKind() const override { return okTrigger; }

    // Sets TriggerStyle, UTStyles and DBTriggerType from a stored RDB$TRIGGER_TYPE.
    void SetTriggerType(qint64 Type);
    // The words of a stored type as the explorer's summaries show them ("Before Insert",
    // "After Insert Or Update", "On Connect", "Before Create Table"); empty for an unknown type.
    static QString TriggerTypeCaption(qint64 Type);

private:
    void LoadFromRow(const model::TRowSet& Rows, int Row);
};
