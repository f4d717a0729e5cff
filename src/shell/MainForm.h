#pragma once
// TMainForm: the workbench's main window and the one parent of every child window. It owns the menu
// bar (into which the database explorer's menus merge while the explorer is the active child
// window), the window bar with a button per child window, the four-panel status bar that the explorer
// and the object lists write into, the macro-recording commands and the confirmed Exit. Commands that
// are tied to the explorer's selection belong to the explorer; the main window asks it for the
// selected database.
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <QMdiSubWindow>
#include <QMenu>

#include "shell/DBExplorer.h"
#include "windowbase/BaseMDIForm.h"
#include "windowbase/MDIHost.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolButton;
class TDBExplorer;
class TElStatusBar;
class TScriptExecutor;

namespace Ui { class TMainForm; }

// Status panels.
enum TMainStatusPanel { spDialect = 0, spAlias = 1, spStatusText = 2, spRecording = 3 };

inline constexpr const char* RecordingPanelHtml = "<html><img src=\"RECORDING\">Recording...</html>";

class TMainForm : public QMainWindow, public TMDIHost {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* MDIArea() const;
    TElStatusBar* StatusBar() const { return m_statusBar; }
    QToolBar* WindowsTabs() const;
    QAction* Action(const char* objectName) const;

    // The explorer, the first child window: shown inside the main window, never freed by closing.
    void SetExplorer(TDBExplorer* explorer);
    TDBExplorer* Explorer() const { return m_explorer; }
    QMdiSubWindow* ExplorerWindow() const { return m_explorerWindow; }
    // A menu of a child window that appears in the menu bar, in group order, while that window is
    // active (the explorer's View, Databases, Objects and Services).
    void AddMergedMenu(QMenu* menu, int group);
    void SetMergedMenuAllowed(QMenu* menu, bool allowed);
    // The menus of another child window (TBaseMDIForm::MergedMenus) show while it is active: one
    // captioned as a menu of the main window ("&File") in that menu's place, the main window's hidden
    // meanwhile; the others before Tools.

    // Every child window other than the explorer, in the order they were opened.
    QList<QWidget*> ChildWindows() const override;
    // Posts the custom event to every child window, the explorer included (options changed: 2100).
    void PostToChildWindows(int eventType);

    // Status panel 2 (an HTML text) and the recording panel.
    QString StatusText() const;
    void SetStatusText(const QString& html);

    // TMDIHost
    void ShowChildWindow(QWidget* window) override;
    void AddWindowTab(TBaseMDIForm* window, const QString& caption, int imageIndex) override;
    void RemoveWindowTab(TBaseMDIForm* window) override;
    void UpdateWindowTab(TBaseMDIForm* window, const QString& caption) override;
    QAction* MainExitAction() const override { return Action("ExitAction"); }
    QToolButton* WindowTab(TBaseMDIForm* window) const;

    // Closes the main window as Exit does, without a question: neither the confirmation nor the child
    // windows are asked (a signal asked the program to end).
    void CloseWithoutQuestions();
    // Breaks off the statements the child windows run on workers, as their Stop does: those of every
    // window that works on the registered database `dbIndex`, or of every window for -1. A close calls
    // this before any window asks its questions or ends a transaction.
    void BreakOffRunsForClose(int dbIndex);

public slots:
    void ExitActionExecute();
    void GrantManagerActionExecute();
    void MacroStartActionExecute();
    void MacroShowActionExecute();
    void MacroClearActionExecute();
    void ExtractMetaToolsExecute();
    void AboutActionExecute();
    // Opens the data modeller (its menu item is hidden and disabled).
    void ToolDesignerActionExecute();
    // The to-do list of the selected database in a child window.
    void ToDoListActionExecute();
    void KeyboardTemplatesExecute();
    // A new script executor window for the database selected in the explorer, shown.
    TScriptExecutor* OpenScriptExecutor();
    void WindowTabClick();
    void GoToExplorerBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    bool FormClose();
    // The close of the program goes on once `window`, which winds a run down, has closed itself.
    void ResumeCloseAfter(TBaseMDIForm* window);
    void ResumeClose();
    void SubWindowActivated(QMdiSubWindow* window);
    void UpdateMergedMenus();
    void RemoveChildMenus();
    void InsertChildMenu(QMenu* menu);
    // The selected database of a command (registered index), -1 for none.
    int SelectedDatabase() const;

    Ui::TMainForm* ui;
    TElStatusBar* m_statusBar = nullptr;
    QToolButton* m_goToExplorer = nullptr;
    QPointer<TDBExplorer> m_explorer;
    QPointer<QMdiSubWindow> m_explorerWindow;
    QPixmap m_recordingBitmap;
    struct MergedMenu {
        QPointer<QMenu> menu;   // the child window owns it
        int group;
        bool allowed;
    };
    QList<MergedMenu> m_mergedMenus;
    QList<QPair<QMenu*, int>> m_ownMenus;
    QList<QPointer<QMenu>> m_childMenus;   // the active child window's menus now in the menu bar
    QList<QPair<QPointer<TBaseMDIForm>, QToolButton*>> m_tabs;
    bool m_shown = false;
    bool m_closingWithoutQuestions = false;
    // The user confirmed the end already; a close resumed after a run is not asked about again.
    bool m_exitConfirmed = false;
};

// The main window of the process; nullptr when none exists.
TMainForm* MainForm();
