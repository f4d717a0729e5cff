#pragma once
// The column picking shared by the foreign-key, index and unique dialogs: a check list of the table's
// columns and the list of chosen columns in their order, with Move Up and Move Down. Ticking a column
// appends it to the chosen list, unticking removes it wherever it stands.
#include <QObject>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QPushButton;

class TColumnPicker : public QObject {
    Q_OBJECT
public:
    TColumnPicker(QListWidget* tableList, QListWidget* chosenList, QPushButton* upBtn, QPushButton* downBtn,
                  QObject* parent);

    void SetColumns(const QStringList& columns);
    // The chosen columns in order; ticks the check list to match.
    void SetChosen(const QStringList& chosen);
    QStringList Chosen() const;
    void MoveUp();
    void MoveDown();

signals:
    void Changed();

private:
    void ItemChanged(QListWidgetItem* item);
    void Move(int step);

    QListWidget* m_table;
    QListWidget* m_chosen;
    bool m_filling = false;
};
