#pragma once
// TBaseMDIForm: the base of every tool window that lives inside the main window, except the database
// explorer. It gives the window a button on the main window's window bar (caption and image taken
// once, at the first show, from GetTabCaption and GetTabImageIndex), a tool bar with Properties and
// Close, the key preview that runs the first action of ActionList whose shortcut matches a key press,
// the options-changed event (2100) and freeing on close.
//
// Descendants put their own widgets into ClientArea() (for a .ui form: ui->setupUi(ClientArea())), add
// their actions with AddAction, and override the virtual operations they need. Closing frees the
// window later (deleteLater); a descendant refuses to close by overriding FormCloseQuery.
#include <QDeadlineTimer>
#include <QList>
#include <QWidget>

class QAction;
class QMenu;
class QKeyEvent;
class QToolBar;
class QMdiSubWindow;

namespace Ui { class TBaseMDIForm; }

class TBaseMDIForm : public QWidget {
    Q_OBJECT
public:
    explicit TBaseMDIForm(QWidget* parent = nullptr);
    ~TBaseMDIForm() override;

    // Makes this a child window of the main window, which shows it.
    void ShowAsChild();

    QToolBar* ToolBar() const;
    QWidget* ClientArea() const;
    QAction* BaseExitAction() const;
    QAction* BasePropertiesAction() const;

    // The actions the key preview searches, in list order: the two base actions, then those added.
    const QList<QAction*>& ActionList() const { return m_actionList; }
    void AddAction(QAction* action);

    // Menus of this window (owned by it) that the main window shows in its menu bar while this window
    // is the active child window, in the order added.
    void AddMergedMenu(QMenu* menu);
    const QList<QMenu*>& MergedMenus() const { return m_mergedMenus; }

    // The key preview: runs the first action in ActionList whose shortcut equals the key with its
    // modifiers; returns it, or nullptr when none matched (or the action is disabled).
    QAction* FormKeyDown(const QKeyEvent* event);
    // True once the window agreed to close.
    bool IsClosed() const { return m_closed; }

    // Closes the window (its sub-window when it is a child window).
    void CloseWindow();

    virtual void ShowProperties() {}
    virtual void OptionsChanged() {}
    virtual QString GetTabCaption() const { return QStringLiteral("<Unknown>"); }
    virtual int GetTabImageIndex() const { return -1; }
    // True when the window works on the connection of the registered database `index`: closing that
    // database closes such windows first, through their own close, so pending work is theirs to settle.
    virtual bool WorksOnDatabase(int index) const { (void)index; return false; }
    // The program is ending: breaks off what the window runs on a worker (as its Stop does) and waits
    // for the worker to end, so that nothing uses a connection while it is detached. Nothing is shown.
    // The wait ends at `windDown`: false when the worker still runs then (the server does not let go of
    // its statement), and the program must end without freeing what the worker uses.
    virtual bool BreakOffWork(QDeadlineTimer windDown)
    {
        (void)windDown;
        return true;
    }
    // The window's database or the program is about to close: breaks off a statement the window runs
    // on a worker, as its Stop does, and leaves the window as after a failed run. Closing asks every
    // window first: a window's commit or rollback on a connection would wait there behind another's
    // statement, with the program frozen meanwhile.
    virtual void BreakOffRunForClose() {}
    // True while a close asked for during a run waits for that run: the run goes on below the close (on
    // this thread) and cannot be broken off from here; the window closes itself once it is over.
    virtual bool ClosesAfterRun() const { return false; }
    // Gives the window bar's button the caption GetTabCaption returns now (after the first show).
    void UpdateWindowTab();

public slots:
    void BaseExitActionExecute();
    void CloseWindowActionExecute();
    void BasePropertiesActionExecute();

protected:
    // Called when the window is asked to close; false keeps it open.
    virtual bool FormCloseQuery() { return true; }
    // The first show; descendants with a show handler of their own call this first.
    virtual void FormShow();
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QMdiSubWindow* SubWindow() const;
    void GiveTheTitleBarTheMouse();

    Ui::TBaseMDIForm* ui;
    QList<QAction*> m_actionList;
    QList<QMenu*> m_mergedMenus;
    bool m_shown = false;
    bool m_tabAdded = false;
    bool m_closed = false;
};
