#pragma once
// TSQLGenerator: a generator (sequence) with its current value, which Firebird keeps in 64 bits, and
// its description.
#include "model/SQLObject.h"

class TSQLGenerator : public TSQLObject {
public:
    qint64 Value = 0;
    // Firebird 3: START WITH and INCREMENT BY of the CREATE statement (0 and 1 when not given).
    qint64 InitialValue = 0;
    int Increment = 1;

    void GetDDL(QString& Text) override;
    static void GeneratorSetValueDDL(const TSQLGenerator* Generator, QString& Text);
    void LoadFromDB(QString& ErrorText) override;
    using TSQLObject::LoadFromDB;
    // The base duplicate, then the copy is set to the value of the generator it copies.
    void DuplicateAs(const QString& NewName) override;
    void Assign(const TSQLObject* Other) override;
    void SaveToXML(TqelXMLNode* Node) const override;
    void LoadFromXML(TqelXMLNode* Node) override;

    int GetObjectKind() const override { return okGenerator; }
};
