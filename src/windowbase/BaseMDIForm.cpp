#include "windowbase/BaseMDIForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>

#include "core/CustomEvents.h"
#include "windowbase/ImageList.h"
#include "windowbase/MDIHost.h"
#include "ui_BaseMDIForm.h"

namespace {

TMDIHost* host = nullptr;

TBaseMDIForm* FormOf(QObject* receiver)
{
    for (QObject* o = receiver; o; o = o->parent()) {
        if (auto* form = qobject_cast<TBaseMDIForm*>(o))
            return form;
        if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow() && !qobject_cast<QMdiSubWindow*>(o))
            return nullptr;
    }
    return nullptr;
}

// The key preview of every child window. Qt delivers a key to the focused control; the child windows
// want to see it first and run their own actions, whatever control inside them has the focus. An
// application filter finds the child window around the focused control: on ShortcutOverride it claims
// keys the window has an action for (so that a main-window shortcut does not take them), on KeyPress it
// runs the action. A key that belongs to an action stops there, also while the action is disabled: a
// page key such as Ctrl+1 would otherwise also type "1" into the SQL text. Other keys reach the control.
class TKeyPreview : public QObject {
public:
    static void Install()
    {
        static TKeyPreview* instance = nullptr;
        if (!instance && qApp) {
            instance = new TKeyPreview(qApp);
            qApp->installEventFilter(instance);
        }
    }

protected:
    explicit TKeyPreview(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
            return false;
        // A key travels from the focused control up through its parents; take it once, at the focused
        // control (or at the window when nothing in it has the focus).
        auto* w = static_cast<QWidget*>(watched);
        QWidget* focus = w->window()->focusWidget();
        if (focus ? w != focus : !w->isWindow())
            return false;
        TBaseMDIForm* form = FormOf(watched);
        if (!form)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::ShortcutOverride) {
            if (!HasActionFor(form, key))
                return false;
            event->accept();
            return true;
        }
        QPointer<TBaseMDIForm> guard(form);
        const bool claimed = HasActionFor(form, key);
        form->FormKeyDown(key);
        return claimed || !guard || guard->IsClosed();
    }

    static bool HasActionFor(const TBaseMDIForm* form, const QKeyEvent* key)
    {
        for (QAction* a : form->ActionList())
            if (Matches(a, key))
                return true;
        return false;
    }

public:
    static bool Matches(const QAction* action, const QKeyEvent* key)
    {
        const int k = key->key();
        if (k == 0 || k == Qt::Key_unknown || k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt
            || k == Qt::Key_Meta || k == Qt::Key_AltGr)
            return false;
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const QKeySequence pressed(QKeyCombination(mods, Qt::Key(k)));
        const QKeySequence sc = action->shortcut();
        return !sc.isEmpty() && sc.count() == 1 && sc[0] == pressed[0];
    }

};

} // namespace

TMDIHost* MDIHost()
{
    return host;
}

void SetMDIHost(TMDIHost* h)
{
    host = h;
}

TBaseMDIForm::TBaseMDIForm(QWidget* parent) : QWidget(parent), ui(new Ui::TBaseMDIForm)
{
    ui->setupUi(this);
    ui->BaseExitAction->setIcon(MainImages::Icon(1));
    ui->BasePropertiesAction->setIcon(MainImages::Icon(0));
    m_actionList << ui->BaseExitAction << ui->BasePropertiesAction;
    connect(ui->BaseExitAction, &QAction::triggered, this, &TBaseMDIForm::BaseExitActionExecute);
    connect(ui->BasePropertiesAction, &QAction::triggered, this, &TBaseMDIForm::BasePropertiesActionExecute);
    TKeyPreview::Install();
}

TBaseMDIForm::~TBaseMDIForm()
{
    // FormDestroy: the window bar's button goes with the window.
    if (m_tabAdded && host)
        host->RemoveWindowTab(this);
    delete ui;
}

void TBaseMDIForm::ShowAsChild()
{
    if (host)
        host->ShowChildWindow(this);
    else {
        setAttribute(Qt::WA_DeleteOnClose);
        show();
    }
}

QToolBar* TBaseMDIForm::ToolBar() const { return ui->ToolBar; }
QWidget* TBaseMDIForm::ClientArea() const { return ui->ClientArea; }
QAction* TBaseMDIForm::BaseExitAction() const { return ui->BaseExitAction; }
QAction* TBaseMDIForm::BasePropertiesAction() const { return ui->BasePropertiesAction; }

void TBaseMDIForm::AddAction(QAction* action)
{
    if (!action || m_actionList.contains(action))
        return;
    // Qt's own shortcut handling stays out of it: the key preview runs the action.
    action->setShortcutContext(Qt::WidgetShortcut);
    m_actionList << action;
}

void TBaseMDIForm::AddMergedMenu(QMenu* menu)
{
    if (menu && !m_mergedMenus.contains(menu))
        m_mergedMenus << menu;
}

QAction* TBaseMDIForm::FormKeyDown(const QKeyEvent* event)
{
    for (QAction* a : std::as_const(m_actionList)) {
        if (TKeyPreview::Matches(a, event)) {
            if (!a->isEnabled())
                return nullptr;
            a->trigger();
            return a;
        }
    }
    return nullptr;
}

QMdiSubWindow* TBaseMDIForm::SubWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void TBaseMDIForm::CloseWindow()
{
    if (QMdiSubWindow* sub = SubWindow())
        sub->close();
    else
        close();
}

void TBaseMDIForm::BaseExitActionExecute()
{
    CloseWindow();
}

void TBaseMDIForm::CloseWindowActionExecute()
{
    CloseWindow();
}

void TBaseMDIForm::BasePropertiesActionExecute()
{
    ShowProperties();
}

void TBaseMDIForm::FormShow()
{
    if (m_tabAdded || !host)
        return;
    host->AddWindowTab(this, GetTabCaption(), GetTabImageIndex());
    m_tabAdded = true;
}

void TBaseMDIForm::UpdateWindowTab()
{
    if (m_tabAdded && host)
        host->UpdateWindowTab(this, GetTabCaption());
}

void TBaseMDIForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool TBaseMDIForm::event(QEvent* event)
{
    if (event->type() == QEvent::Type(OptionsChangedEvent))
        OptionsChanged();
    else if (event->type() == QEvent::WindowUnblocked)
        GiveTheTitleBarTheMouse();
    return QWidget::event(event);
}

// A modal box takes the mouse from the main window: the sub-window is told the mouse left, and forgets
// which of its title-bar buttons the mouse is on. Nothing tells it again when the box goes and the mouse
// has not moved (the user answered with the keyboard or the box's own close button), and the sub-window
// takes a press on a button for one only when it knows the mouse is on it: the next click on the close
// button that asked the question was lost. So when the box goes, the sub-window hears where the mouse is.
void TBaseMDIForm::GiveTheTitleBarTheMouse()
{
    QMdiSubWindow* sub = SubWindow();
    if (!sub || !sub->isVisible() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    const QPoint global = QCursor::pos(sub->screen());
    // Only over the sub-window's own frame and title bar: inside the window its controls have the mouse.
    QWidget* top = sub->window();
    if (top->childAt(top->mapFromGlobal(global)) != sub)
        return;
    QMouseEvent move(QEvent::MouseMove, sub->mapFromGlobal(QPointF(global)), QPointF(global), Qt::NoButton,
                     Qt::NoButton, QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(sub, &move);
}

void TBaseMDIForm::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // FormClose: the window is freed (its sub-window has WA_DeleteOnClose, which deletes it later).
    m_closed = true;
    if (!SubWindow())
        setAttribute(Qt::WA_DeleteOnClose);
    event->accept();
}
