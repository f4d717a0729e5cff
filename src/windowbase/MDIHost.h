#pragma once
// What a child window needs of the main window, as an interface: the child-window base sits below the
// windows that derive from it (editors, SQL tools) and so cannot know the main window itself. The main
// window installs itself as the host when it is created and removes itself when destroyed.
#include <QList>
#include <QString>

class QAction;
class QWidget;
class TBaseMDIForm;

class TMDIHost {
public:
    virtual ~TMDIHost() = default;
    // Makes the window a child window of the main window and shows it.
    virtual void ShowChildWindow(QWidget* window) = 0;
    // The window bar's button of a child window: added at its first show, removed when it is destroyed.
    virtual void AddWindowTab(TBaseMDIForm* window, const QString& caption, int imageIndex) = 0;
    virtual void RemoveWindowTab(TBaseMDIForm* window) = 0;
    // Sets the caption of a window's button again (a new object's editor once the object exists).
    virtual void UpdateWindowTab(TBaseMDIForm* window, const QString& caption) { (void)window; (void)caption; }
    // Every child window other than the explorer, in the order they were opened.
    virtual QList<QWidget*> ChildWindows() const { return {}; }
    // The main window's Exit command, which the child windows' "&File" menus end with.
    virtual QAction* MainExitAction() const { return nullptr; }
};

// The installed host; nullptr when there is no main window (a child window then shows on its own).
TMDIHost* MDIHost();
void SetMDIHost(TMDIHost* host);
