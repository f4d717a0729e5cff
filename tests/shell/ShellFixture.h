#pragma once
// The workbench as main() builds it, for widget tests: a temporary HOME with its options store, an
// answering dialog set, the registry (databases registered by the test before Start), the data
// module, the main window and the explorer. Torn down in reverse order of the program's end.
#include <QApplication>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>
#include <memory>

#include "core/DBList.h"
#include "core/DataM.h"
#include "editors/ObjectEditors.h"
#include "platform/eltree/ElStatusBar.h"
#include "platform/eltree/ElTree.h"
#include "shell/DBExplorer.h"
#include "shell/MainForm.h"
#include "support/DialogAnswers.h"
#include "support/TempHome.h"
#include "windowbase/ObjectEditorRegistry.h"

namespace shelltest {

class Workbench {
public:
    Workbench() { dbList = std::make_unique<TDBList>(); }
    // For a test that prepares files before the options store starts: call StartStore() first.
    explicit Workbench(bool startStore) : home(startStore)
    {
        if (startStore)
            dbList = std::make_unique<TDBList>();
    }
    void StartStore()
    {
        home.Start();
        dbList = std::make_unique<TDBList>();
    }
    ~Workbench()
    {
        if (explorer)
            delete explorer->parentWidget();
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dm.reset();
        dbList.reset();
    }

    // Registers a database (before Start) and gives its registered index.
    int Register(const QString& alias, const QString& path)
    {
        const int i = dbList->Add(alias);
        dbList->SetDBPath(i, path);
        dbList->SetUserName(i, QStringLiteral("SYSDBA"));
        dbList->SetUserPassword(i, QStringLiteral("masterkey"));
        return i;
    }

    void Start()
    {
        main = std::make_unique<TMainForm>();
        dm = std::make_unique<TDM>();
        explorer = new TDBExplorer(main.get());
        main->show();
        main->SetExplorer(explorer);
        explorer->parentWidget()->show();
        QCoreApplication::processEvents();
    }

    TElTree* Tree() const { return explorer->DBTree(); }
    // The explorer's right-hand view of the selected folder, and the captions it shows.
    QListWidget* Icons() const { return explorer->findChild<QListWidget*>("IconView"); }
    QStringList ViewCaptions() const
    {
        QStringList result;
        for (int i = 0; i < Icons()->count(); ++i)
            result << Icons()->item(i)->text();
        return result;
    }
    QTreeWidgetItem* DatabaseNode(const QString& alias) const
    {
        for (int i = 0; i < explorer->RootNode()->childCount(); ++i)
            if (explorer->RootNode()->child(i)->text(0) == alias)
                return explorer->RootNode()->child(i);
        return nullptr;
    }
    static QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& caption)
    {
        for (int i = 0; node && i < node->childCount(); ++i)
            if (node->child(i)->text(0) == caption)
                return node->child(i);
        return nullptr;
    }
    static QStringList Captions(const QTreeWidgetItem* node)
    {
        QStringList result;
        for (int i = 0; node && i < node->childCount(); ++i)
            result << node->child(i)->text(0);
        return result;
    }
    // Expands as a click on the node's expand mark does.
    QTreeWidgetItem* Expand(QTreeWidgetItem* node)
    {
        node->setExpanded(true);
        return node;
    }
    QString Panel(int index) const { return main->StatusBar()->PanelText(index); }

    ksntest::TempHome home;
    ksntest::DialogAnswers answers;
    std::unique_ptr<TDBList> dbList;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TMainForm> main;
    TDBExplorer* explorer = nullptr;
};

// Clicks the visible tool button that shows the action, below root.
inline void ClickToolButton(QWidget* root, QAction* action)
{
    for (QToolButton* b : root->findChildren<QToolButton*>())
        if (b->defaultAction() == action && b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no visible button for " << qPrintable(action->objectName());
}

// Registers the object editors for a test and removes them again at its end.
struct ObjectEditorsRegistered {
    ObjectEditorsRegistered() { RegisterObjectEditors(); }
    ~ObjectEditorsRegistered()
    {
        for (int kind = 0; kind < 8; ++kind)
            RegisterObjectEditor(kind, {});
    }
};

} // namespace shelltest
