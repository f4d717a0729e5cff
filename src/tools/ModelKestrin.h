#pragma once
// TModelTable: the diagram box of a database table. It owns a table definition (TSQLTable, "NoName" at
// creation) and draws the table's name above the box, the primary-key columns with the key picture, a
// separator line and the other columns below it. Its XML form embeds the table definition's form under
// "TableData".
//
// InitModelKestrin registers the class by name and loads the modeller's pictures ("PK2", "FK2",
// "PROC", "TRIGGER", "VIEW"); the program calls it at start and DoneModelKestrin at its end.
#include <QImage>
#include <memory>

#include "tools/ModelEngine.h"

class TSQLTable;

class TModelTable : public TConnectedBox {
public:
    explicit TModelTable(TModelContainer* container);
    ~TModelTable() override;
    QString ClassName() const override { return QStringLiteral("TModelTable"); }

    void SaveToXML(TqelXMLNode* node) const override;
    void LoadFromXML(TqelXMLNode* node) override;
    void Draw(int pageID) override;

    TSQLTable* Table() const { return m_table.get(); }
    // Where the separator line lies below Top, for the text height h the last drawing used.
    int KeySectionHeight(int textHeight) const;

private:
    std::unique_ptr<TSQLTable> m_table;
};

void InitModelKestrin();
void DoneModelKestrin();
// A picture loaded by InitModelKestrin; a null image before or after.
QImage ModelPicture(const QString& name);
