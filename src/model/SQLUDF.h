#pragma once
// TSQLUDF: the declaration of a legacy external function (DECLARE EXTERNAL FUNCTION). Firebird 3's
// PSQL and packaged functions are not external functions and do not load here.
//
// Each argument is one record of UDFParameters, named by its 1-based position, its type text carrying
// the passing mechanism when it is not the default ("VARCHAR(100) BY DESCRIPTOR", "INTEGER BY VALUE",
// "CSTRING(255) NULL"). A function that returns one of its arguments (RETURNS PARAMETER n) keeps that
// argument in the list and has OutputType "PARAMETER n".
#include "model/SQLObject.h"

class TSQLUDF : public TSQLObject {
public:
    TSQLUDF();
    ~TSQLUDF() override;

    TSQLParamList UDFParameters;
    QString OutputType;
    quint8 CallingMechanizm = 0;   // 1: the result is returned by value
    bool FreeIt = false;
    QString ModuleName;
    QString EntryPoint;

    void GetDDL(QString& Text) override;
    void LoadFromDB(QString& ErrorText) override;
    using TSQLObject::LoadFromDB;
    void Assign(const TSQLObject* Other) override;
    void SaveToXML(TqelXMLNode* Node) const override;
    void LoadFromXML(TqelXMLNode* Node) override;
    void LoadFromStream(QIODevice* Stream) override;

    int GetObjectKind() const override { return okUDF; }
};
