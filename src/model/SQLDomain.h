#pragma once
// TSQLDomain: a named column type. Its definition lives in DomainField, whose FieldName is the
// domain name.
#include "model/SQLObject.h"

class TSQLDomain : public TSQLObject {
public:
    TSQLDomain();
    ~TSQLDomain() override;

    TSQLField DomainField;

    // Sets Name and the FieldName of DomainField (cut to 31 characters).
    void SetName(const QString& NewName) override;
    void GetDDL(QString& Text) override;
    // Loads from the data module's selected database; raises when none is selected.
    void LoadFromDB(QString& ErrorText) override;
    using TSQLObject::LoadFromDB;
    void Assign(const TSQLObject* Other) override;
    void SaveToXML(TqelXMLNode* Node) const override;
    void LoadFromXML(TqelXMLNode* Node) override;

    int GetObjectKind() const override { return okDomain; }
};
