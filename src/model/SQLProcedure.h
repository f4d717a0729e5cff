#pragma once
// TSQLProcedure: a stored procedure with its input and output parameters, local declarations and body.
// It loads them from the system tables (taking the stored source apart into declarations and body) and
// writes the CREATE or ALTER PROCEDURE text with aligned parameter lists, or an ALTER PROCEDURE stub with
// an empty body that the field-change migration uses to detach procedures from what they depend on.
// Packaged procedures are not loaded.
#include "model/SQLObject.h"

class TSQLProcedure : public TSQLObject {
public:
    TSQLProcedure();
    ~TSQLProcedure() override;

    // Source holds the body: the statements between the outer begin and end.
    TSQLParamList InputParameters;
    TSQLParamList OutputParameters;
    // Local declarations in order; DataTypeCode -1.
    TSQLParamList LocalParameters;
    // The source as loaded, written back as it stands while unchanged.
    TStoredRoutineSource StoredSource;

    void GetDDL(QString& Text) override;
    static void BuildProcedureDDL(const TSQLProcedure* Procedure, bool Create, QString& Text);
    static void BuildProcedureStubDDL(const TSQLProcedure* Procedure, QString& Text);
    // Takes a stored source apart into LocalParameters and Source; a text without a non-blank line
    // changes nothing.
    void SetSourceText(const QString& Text);

    void LoadFromDB(QString& ErrorText) override;
    using TSQLObject::LoadFromDB;
    // Every standalone procedure of the data module's current database, each as LoadFromDB loads it,
    // read with one query for all parameters and one for all sources; in name order.
    static std::vector<std::unique_ptr<TSQLProcedure>> LoadAllFromDB();
    void SaveToXML(TqelXMLNode* Node) const override;
    void LoadFromXML(TqelXMLNode* Node) override;
    void LoadFromStream(QIODevice* Stream) override;
    // Raises std::bad_cast, changing nothing, when Other is not a procedure.
    void Assign(const TSQLObject* Other) override;
    int GetObjectKind() const override { return okProcedure; }

private:
    void LoadFromRows(const model::TRowSet& Parameters, const model::TRowSet& Procedure, bool Precision);
};
