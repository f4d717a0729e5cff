#pragma once
// TSQLView: a view with its columns and its select text. It loads itself, writes CREATE VIEW, and takes
// a CREATE VIEW statement apart for the view editor, which needs the name of the view it executes.
#include "model/SQLObject.h"

class TSQLView : public TSQLObject {
public:
    TSQLView();
    ~TSQLView() override;

    // Source holds the select text (everything after AS), CR LF line ends.
    TSQLFieldList ViewFields;

    void GetDDL(QString& Text) override;
    void LoadFromDB(QString& ErrorText) override;
    using TSQLObject::LoadFromDB;
    void ParseCreateStatement(const QString& Text);
    void SaveToXML(TqelXMLNode* Node) const override;
    void LoadFromXML(TqelXMLNode* Node) override;
    void LoadFromStream(QIODevice* Stream) override;
    // Copies the base members, then raises std::bad_cast when Other is not a view.
    void Assign(const TSQLObject* Other) override;
    int GetObjectKind() const override { return okView; }
};
