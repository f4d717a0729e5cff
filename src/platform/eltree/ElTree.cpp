/*
 * Items keep their extra data in custom roles of column 0, an image index and a small state, next
 * to the caption. Expansion works like this: Qt expands the item, itemExpanded reaches
 * ItemExpanded, and ItemExpanded asks OnExpanding and collapses the item again on a refusal.
 * ExpandQuietly sets m_quiet around its own setExpanded, so those changes never reach the handler.
 * BeginUpdate and EndUpdate nest through a depth counter.
 */
#include "platform/eltree/ElTree.h"

#include <QHeaderView>

namespace {
// Both roles sit above Qt::UserRole; TElTreeStringGrid uses Qt::UserRole + 3, so these must stay
// apart from it.
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int StateRole = Qt::UserRole + 2;
}

TElTree::TElTree(QWidget* parent) : QTreeWidget(parent)
{
    connect(this, &QTreeWidget::itemExpanded, this, &TElTree::ItemExpanded);
}

void TElTree::SetImageProvider(std::function<QIcon(int)> provider)
{
    m_images = std::move(provider);
}

QTreeWidgetItem* TElTree::AddItem(QTreeWidgetItem* parent, const QString& caption, int imageIndex)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, caption);
    // Stored explicitly so a fresh item reads state 0 from the role.
    item->setData(0, StateRole, 0);
    SetImageIndex(item, imageIndex);
    return item;
}

int TElTree::ImageIndex(const QTreeWidgetItem* item)
{
    if (!item)
        return -1;
    const QVariant v = item->data(0, ImageRole);
    // -1 for an item whose image was never set.
    return v.isValid() ? v.toInt() : -1;
}

void TElTree::SetImageIndex(QTreeWidgetItem* item, int imageIndex)
{
    if (!item)
        return;
    item->setData(0, ImageRole, imageIndex);
    // The icon is made once here; installing a provider later does not refresh the icons of
    // existing items.
    item->setIcon(0, imageIndex >= 0 && m_images ? m_images(imageIndex) : QIcon());
}

int TElTree::State(const QTreeWidgetItem* item)
{
    return item ? item->data(0, StateRole).toInt() : 0;
}

void TElTree::SetState(QTreeWidgetItem* item, int state)
{
    if (item)
        item->setData(0, StateRole, state);
}

void TElTree::SetForceExpandable(QTreeWidgetItem* item, bool on)
{
    if (item)
        item->setChildIndicatorPolicy(on ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

int TElTree::Level(const QTreeWidgetItem* item)
{
    int level = 0;
    // Counts ancestors: a child of a top-level item gives 1, and null gives 0.
    for (auto* p = item ? item->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

void TElTree::DeleteChildren(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The children are detached from the item first, then deleted.
    const auto children = item->takeChildren();
    qDeleteAll(children);
}

void TElTree::ExpandQuietly(QTreeWidgetItem* item, bool expand)
{
    if (!item)
        return;
    // The previous flag is restored instead of cleared, so a quiet call nested inside another, as
    // in CollapseAll, stays quiet.
    const bool old = m_quiet;
    m_quiet = true;
    item->setExpanded(expand);
    m_quiet = old;
}

void TElTree::CollapseAll(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Children are collapsed before their parent, depth-first.
    for (int i = 0; i < item->childCount(); ++i)
        CollapseAll(item->child(i));
    ExpandQuietly(item, false);
}

void TElTree::BeginUpdate()
{
    // Only the outermost BeginUpdate turns painting off; an EndUpdate without a matching
    // BeginUpdate is ignored.
    if (m_updateDepth++ == 0)
        setUpdatesEnabled(false);
}

void TElTree::EndUpdate()
{
    if (m_updateDepth > 0 && --m_updateDepth == 0)
        setUpdatesEnabled(true);
}

void TElTree::ItemExpanded(QTreeWidgetItem* item)
{
    // QTreeWidget has no "about to expand" signal; the expansion has been recorded but not painted
    // yet (painting waits for the event loop), so undoing it here is invisible to the user.
    if (m_quiet || !OnExpanding)
        return;
    // The handler may take the item out of this tree; only an item still in it is collapsed again.
    if (!OnExpanding(item) && item->treeWidget() == this)
        ExpandQuietly(item, false);
}
