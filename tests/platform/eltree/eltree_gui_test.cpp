// The tree and status bar layer: refused expansions, quiet expansion, levels and states; HTML panels
// whose images come from the window's resolver.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/eltree/ElStatusBar.h"
#include "platform/eltree/ElTree.h"

namespace {

// OnExpanding works as a veto. The lambda counts each time it is asked and returns whatever allow
// holds at that moment, so the test can show a refused expansion, an allowed one, and an expansion
// that never asks at all.
TEST(ElTree, ARefusedExpansionStaysCollapsedAndQuietExpansionAsksNobody)
{
    TElTree tree;
    QTreeWidgetItem* root = tree.AddItem(nullptr, "root", 1);
    QTreeWidgetItem* child = tree.AddItem(root, "child", -1);
    // The child has no children of its own, and the forced flag makes it count as expandable so
    // the veto has something to act on.
    TElTree::SetForceExpandable(child, true);
    int asked = 0;
    bool allow = false;
    tree.OnExpanding = [&](QTreeWidgetItem*) {
        ++asked;
        return allow;
    };
    // ExpandQuietly opens root without asking OnExpanding, so asked stays 0.
    tree.ExpandQuietly(root, true);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(root->isExpanded());

    // With allow false the callback is asked once and the child stays collapsed. The next try with
    // allow true asks again, so the answer is requested on every expansion and is not remembered.
    child->setExpanded(true);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(child->isExpanded());
    allow = true;
    child->setExpanded(true);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(child->isExpanded());

    // Level counts ancestors: root is 0 and its child is 1. The child was added with image index
    // -1, and ImageIndex gives that back as it was.
    EXPECT_EQ(TElTree::Level(root), 0);
    EXPECT_EQ(TElTree::Level(child), 1);
    EXPECT_EQ(TElTree::ImageIndex(child), -1);
    TElTree::SetState(child, 8);
    EXPECT_EQ(TElTree::State(child), 8);
    TElTree::DeleteChildren(root);
    EXPECT_EQ(root->childCount(), 0);
}

// Only panel 1 is added with true and given HTML holding an img tag. The resolver is called with
// the img's src name and records every name it is asked for.
TEST(ElStatusBar, HtmlPanelsTakeTheirImagesFromTheResolver)
{
    TElStatusBar bar;
    bar.AddPanel(100, false);
    bar.AddPanel(130, true);
    QStringList asked;
    QPixmap red(12, 12);
    red.fill(Qt::red);
    bar.SetImageResolver([&](const QString& name) {
        asked << name;
        // Only RECORDING resolves to the red pixmap, and any other name gets a null pixmap.
        return name == "RECORDING" ? red : QPixmap();
    });
    bar.resize(300, 24);
    bar.SetPanelText(0, "<b>plain</b>");
    bar.SetPanelText(1, "<html><img src=\"RECORDING\">Recording...</html>");
    EXPECT_EQ(bar.PanelText(0), "<b>plain</b>");
    EXPECT_EQ(bar.PanelText(1), "<html><img src=\"RECORDING\">Recording...</html>");
    // The name has already been looked up before the bar is shown, and PanelText gives back the
    // raw markup rather than rendered text.
    EXPECT_TRUE(asked.contains("RECORDING"));
    EXPECT_EQ(bar.PanelWidth(1), 130);

    bar.show();
    // The grab is scanned for pure red, which appears only if the resolved pixmap was painted
    // inside panel 1.
    const QImage shot = bar.grab().toImage();
    bool hasRed = false;
    for (int y = 0; y < shot.height() && !hasRed; ++y)
        for (int x = 0; x < shot.width() && !hasRed; ++x)
            hasRed = shot.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(hasRed);
}

} // namespace
