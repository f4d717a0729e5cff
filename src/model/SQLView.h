#pragma once
// TSQLView: a view with its columns and its select text. It loads itself, writes CREATE VIEW, and takes
// a CREATE VIEW statement apart for the view editor, which needs the name of the view it executes.
#include "model/SQLObject.h"

class TSQLView : public TSQLObject {
public:
    TSQLView();
    ~TSQLView() override;

    // Source holds the select text (everything after AS) as stored.
    TSQLFieldList ViewFields;

    void GetDDL(QString& Text) override;
    void LoadFromDB(QString& ErrorText) override;
    using TSQLObject::LoadFromDB;
    // Every view of the data module's current database, each as LoadFromDB loads it, read with one
    // query for all sources and one for all columns; in name order.
    static std::vector<std::unique_ptr<TSQLView>> LoadAllFromDB();
    void ParseCreateStatement(const QString& Text);
    void SaveToXML(TqelXMLNode* Node) const override;
    void LoadFromXML(TqelXMLNode* Node) override;
    void LoadFromStream(QIODevice* Stream) override;
    // Copies the base members, then raises std::bad_cast when Other is not a view.
    void Assign(const TSQLObject* Other) override;
    int GetObjectKind() const override { return okView; }

private:
    void LoadFromRows(const model::TRowSet& View, const model::TRowSet& Columns, bool Precision);
};
