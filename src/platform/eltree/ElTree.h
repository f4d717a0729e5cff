#pragma once
// TElTree: the multi-column tree of the workbench's windows, over QTreeWidget. Items carry an image
// index into the program's image table (resolved through an image provider, so this layer knows no
// icons) and a small integer state that the windows use for their lazy loading. An item may be shown
// as expandable before it has children, and an expansion can be refused by the OnExpanding handler.
#include <QIcon>
#include <QTreeWidget>
#include <functional>

class TElTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TElTree(QWidget* parent = nullptr);

    // Turns an image index into an icon; -1 (no image) never reaches it.
    void SetImageProvider(std::function<QIcon(int)> provider);

    // A new item under `parent` (top level when null), caption in column 0, an image, state 0.
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const QString& caption, int imageIndex);

    static int ImageIndex(const QTreeWidgetItem* item);
    void SetImageIndex(QTreeWidgetItem* item, int imageIndex);
    static int State(const QTreeWidgetItem* item);
    static void SetState(QTreeWidgetItem* item, int state);
    // Shows the expand mark while the item has no children yet.
    static void SetForceExpandable(QTreeWidgetItem* item, bool on);
    // 0 for a top-level item, then one more per parent.
    static int Level(const QTreeWidgetItem* item);
    static void DeleteChildren(QTreeWidgetItem* item);

    // Expands or collapses without running OnExpanding.
    void ExpandQuietly(QTreeWidgetItem* item, bool expand);
    void CollapseAll(QTreeWidgetItem* item);

    // Called when an item is about to show its children (before anything is painted); returning
    // false keeps it collapsed. Not called by ExpandQuietly.
    std::function<bool(QTreeWidgetItem*)> OnExpanding;

    // Brackets around bulk changes: no repaint until the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();

protected:
    // The icon of an image index through the provider; a null icon for -1 or without a provider.
    QIcon ImageIcon(int imageIndex) const { return imageIndex >= 0 && m_images ? m_images(imageIndex) : QIcon(); }

private:
    void ItemExpanded(QTreeWidgetItem* item);

    std::function<QIcon(int)> m_images;
    int m_updateDepth = 0;
    bool m_quiet = false;
};
