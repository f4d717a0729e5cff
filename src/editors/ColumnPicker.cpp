/*
 * Ties a check list of a table's columns to an ordered list of chosen columns. SetColumns fills
 * the check list. SetChosen fills the chosen list and ticks the check list to match. Both raise
 * m_filling, so the itemChanged signals they cause neither edit the chosen list nor emit Changed.
 * After that, a user's tick or untick reaches ItemChanged, and the Up and Down buttons reorder
 * through Move.
 */
#include "editors/ColumnPicker.h"

#include <QListWidget>
#include <QPushButton>

TColumnPicker::TColumnPicker(QListWidget* tableList, QListWidget* chosenList, QPushButton* upBtn,
                             QPushButton* downBtn, QObject* parent)
    : QObject(parent), m_table(tableList), m_chosen(chosenList)
{
    connect(m_table, &QListWidget::itemChanged, this, &TColumnPicker::ItemChanged);
    // Return in the dialog means OK, never a move.
    for (QPushButton* b : {upBtn, downBtn})
        b->setAutoDefault(false);
    connect(upBtn, &QPushButton::clicked, this, &TColumnPicker::MoveUp);
    connect(downBtn, &QPushButton::clicked, this, &TColumnPicker::MoveDown);
}

void TColumnPicker::SetColumns(const QStringList& columns)
{
    m_filling = true;
    m_table->clear();
    for (const QString& c : columns) {
        auto* item = new QListWidgetItem(c, m_table);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_filling = false;
}

void TColumnPicker::SetChosen(const QStringList& chosen)
{
    m_filling = true;
    m_chosen->clear();
    m_chosen->addItems(chosen);
    // A chosen name that is not among the columns stays in the chosen list but ticks nothing.
    for (int i = 0; i < m_table->count(); ++i) {
        QListWidgetItem* item = m_table->item(i);
        item->setCheckState(chosen.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

QStringList TColumnPicker::Chosen() const
{
    QStringList result;
    for (int i = 0; i < m_chosen->count(); ++i)
        result << m_chosen->item(i)->text();
    return result;
}

void TColumnPicker::ItemChanged(QListWidgetItem* item)
{
    if (m_filling)
        return;
    const QString name = item->text();
    if (item->checkState() == Qt::Checked) {
        if (m_chosen->findItems(name, Qt::MatchExactly).isEmpty())
            m_chosen->addItem(name);
    } else {
        for (QListWidgetItem* found : m_chosen->findItems(name, Qt::MatchExactly))
            delete m_chosen->takeItem(m_chosen->row(found));
    }
    emit Changed();
}

void TColumnPicker::Move(int step)
{
    const int row = m_chosen->currentRow();
    const int to = row + step;
    // Nothing moves when there is no current row or the item is already at an end. For example,
    // row 0 with step -1 gives to = -1. The moved item is made current again, so repeated clicks
    // keep moving the same column.
    if (row < 0 || to < 0 || to >= m_chosen->count())
        return;
    QListWidgetItem* item = m_chosen->takeItem(row);
    m_chosen->insertItem(to, item);
    m_chosen->setCurrentRow(to);
}

void TColumnPicker::MoveUp()
{
    Move(-1);
}

void TColumnPicker::MoveDown()
{
    Move(1);
}
