/*
 * Runs the user manager window and its add/edit dialog. TAddUser collects a user name, a password
 * with its confirmation, and optional names. TManageUsers logs in through the server selection
 * frame, attaches a security service and loads its users into an in-memory table shown in a grid.
 * Each New, Edit or Delete first sends the change to the service and only then mirrors it in the
 * table. The three commands stay disabled until a connect succeeds, and any service error
 * detaches, reports and closes the window.
 */
#include "shell/ManageUsers.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/Dialogs.h"
#include "platform/ibx/IBServices.h"
#include "platform/ibx/IBWait.h"
#include "platform/memdata/MemData.h"
#include "shell/ServerSelect.h"
#include "shell/ServerTools.h"
#include "windowbase/ImageList.h"

namespace {

// Shown in both password fields when an existing user is edited. SetUser fills it while m_filling
// is set, so leaving it untouched keeps PasswordModified false and no password is sent.
constexpr const char* PasswordPlaceholder = "********";

// A function-local static shared by every TManageUsers. While it holds a callable, RunUserDialog
// calls it instead of running the dialog modally.
std::function<bool(TAddUser&)>& UserDialogHook()
{
    static std::function<bool(TAddUser&)> hook;
    return hook;
}

// Creates a named line edit; `hidden` masks its text as a password.
QLineEdit* Edit(QWidget* parent, const char* name, bool hidden = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (hidden)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

TAddUser::TAddUser(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAddUser"));
    setWindowTitle(QStringLiteral("Add User"));
    auto* required = new QGroupBox(QStringLiteral("Required Information"), this);
    auto* reqForm = new QFormLayout(required);
    UName = Edit(required, "UName");
    UName->setMaxLength(31);
    // User names are kept in upper case by the server.
    connect(UName, &QLineEdit::textEdited, this, [this](const QString& t) {
        // setText moves the cursor to the end, so the position is saved and restored to let the
        // user keep typing mid-name after the upper-casing.
        const int pos = UName->cursorPosition();
        UName->setText(t.toUpper());
        UName->setCursorPosition(pos);
    });
    // No 8-character cap: the server's authentication uses the whole password.
    Passwd = Edit(required, "Passwd", true);
    Passwd2 = Edit(required, "Passwd2", true);
    reqForm->addRow(QStringLiteral("User Name:"), UName);
    reqForm->addRow(QStringLiteral("Password:"), Passwd);
    reqForm->addRow(QStringLiteral("Confirm password:"), Passwd2);
    auto* optional = new QGroupBox(QStringLiteral("Optional Information"), this);
    auto* optForm = new QFormLayout(optional);
    FirstN = Edit(optional, "FirstN");
    MiddleN = Edit(optional, "MiddleN");
    LastN = Edit(optional, "LastN");
    optForm->addRow(QStringLiteral("First Name:"), FirstN);
    optForm->addRow(QStringLiteral("Middle Name:"), MiddleN);
    optForm->addRow(QStringLiteral("Last Name:"), LastN);
    auto* buttons = new QDialogButtonBox(this);
    OkBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole)->setObjectName(QStringLiteral("HelpBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TAddUser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only edits made outside SetUser count as a password change; every change re-checks whether
    // OK may be enabled.
    for (QLineEdit* p : {Passwd, Passwd2})
        connect(p, &QLineEdit::textChanged, this, [this] {
            if (!m_filling)
                m_passwordModified = true;
            UpdateOk();
        });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(required);
    layout->addWidget(optional);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Both password fields start empty, so OK starts disabled.
    UpdateOk();
}

void TAddUser::SetUser(const QString& user, const QString& first, const QString& middle, const QString& last)
{
    m_filling = true;
    UName->setText(user);
    // An existing user is identified by name, so the name cannot be changed while editing.
    UName->setEnabled(false);
    FirstN->setText(first);
    MiddleN->setText(middle);
    LastN->setText(last);
    Passwd->setText(QLatin1String(PasswordPlaceholder));
    Passwd2->setText(QLatin1String(PasswordPlaceholder));
    // The placeholder text just set raised no modification, and this clears the flag explicitly as
    // well.
    m_passwordModified = false;
    m_filling = false;
    UpdateOk();
}

// Both fields must be non-empty; whether they match is checked only in accept.
void TAddUser::UpdateOk() { OkBtn->setEnabled(!Passwd->text().isEmpty() && !Passwd2->text().isEmpty()); }

void TAddUser::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // An editable name means a new user; otherwise focus goes straight to the password.
    if (UName->isEnabled())
        UName->setFocus();
    else
        Passwd->setFocus();
}

void TAddUser::accept()
{
    // A mismatch keeps the dialog open with focus on the password instead of accepting.
    if (Passwd->text() != Passwd2->text()) {
        MessageDlg(QStringLiteral("The password does not match the confirmation password."), TMsgDlgType::Error, mbOK);
        Passwd->setFocus();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------------------

void TManageUsers::SetUserDialogHook(std::function<bool(TAddUser&)> hook) { UserDialogHook() = std::move(hook); }

// IBS is a raw pointer owned by this window and deleted in the destructor.
TManageUsers::TManageUsers(QWidget* parent) : TBaseMDIForm(parent), IBS(new TIBSecurityService)
{
    setObjectName(QStringLiteral("TManageUsers"));
    setWindowTitle(QStringLiteral("User Manager"));
    // Each action is registered with the window and added to its tool bar.
    auto action = [this](const char* name, const QString& caption, const QString& hint, int image) {
        auto* a = new QAction(MainImages::Icon(image), caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        AddAction(a);
        ToolBar()->addAction(a);
        return a;
    };
    ServerConnectAction = action("ServerConnectAction", QStringLiteral("Connect"), QStringLiteral("Connect to Selected Server"), 64);
    NewUser = action("NewUser", QStringLiteral("New User"), QStringLiteral("New User"), 8);
    EditUser = action("EditUser", QStringLiteral("Edit User"), QStringLiteral("Edit User"), 9);
    DropUser = action("DropUser", QStringLiteral("Delete User"), QStringLiteral("Delete User"), 10);
    // These act on a server's users and stay disabled until ServerConnectActionExecute succeeds.
    for (QAction* a : {NewUser, EditUser, DropUser})
        a->setEnabled(false);
    connect(ServerConnectAction, &QAction::triggered, this, &TManageUsers::ServerConnectActionExecute);
    connect(NewUser, &QAction::triggered, this, &TManageUsers::NewUserExecute);
    connect(EditUser, &QAction::triggered, this, &TManageUsers::EditUserExecute);
    connect(DropUser, &QAction::triggered, this, &TManageUsers::DropUserExecute);

    MT = new TdxMemData(this);
    MT->setObjectName(QStringLiteral("MT"));
    MT->AddField(QStringLiteral("UserName"), TMemFieldType::String, 32, QStringLiteral("User Name"));
    MT->AddField(QStringLiteral("FirstName"), TMemFieldType::String, 32, QStringLiteral("First Name"));
    MT->AddField(QStringLiteral("MiddleName"), TMemFieldType::String, 32, QStringLiteral("Middle Name"));
    MT->AddField(QStringLiteral("LastName"), TMemFieldType::String, 32, QStringLiteral("Last Name"));
    MT->AddField(QStringLiteral("Password"), TMemFieldType::String, 32, QString(), false);

    auto* layout = new QVBoxLayout(ClientArea());
    Frame = new TServerSelect(ClientArea());
    layout->addWidget(Frame);
    Grid = new QTableView(ClientArea());
    Grid->setObjectName(QStringLiteral("Grid"));
    // The grid is read-only and selects one whole row at a time.
    Grid->setModel(MT);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(Grid, 1);
    connect(Grid, &QTableView::doubleClicked, this, [this] { EditUserExecute(); });
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { MT->SetRecNo(i.row() + 1); });
    // The filter turns Return or Enter in the grid into an Edit.
    Grid->installEventFilter(this);
}

TManageUsers::~TManageUsers()
{
    // Detaches the service before freeing it.
    IBS->DetachQuietly();
    delete IBS;
}

bool TManageUsers::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditUserExecute();
            return true;
        }
    }
    return TBaseMDIForm::eventFilter(watched, event);
}

// Every service error ends the window: the service is detached, the message shown, then the window
// closed.
void TManageUsers::Fail(const QString& message)
{
    IBS->DetachQuietly();
    MessageDlg(message, TMsgDlgType::Error, mbOK);
    CloseWindow();
}

void TManageUsers::ServerConnectActionExecute()
{
    // A cancelled or failed login leaves everything unchanged.
    if (!Frame->GetLogin())
        return;
    try {
        TWaitCursor wait;
        MT->Open();
        // Emptied first so that a retry after a cancelled wait does not append the user list
        // twice.
        MT->EmptyTable();
        Frame->SetupService(*IBS);
        IBS->Attach();
        IBS->DisplayUsers();
        for (const TUserInfo& u : IBS->UserInfo()) {
            MT->Append();
            MT->SetValue(QStringLiteral("UserName"), u.UserName);
            MT->SetValue(QStringLiteral("FirstName"), u.FirstName);
            MT->SetValue(QStringLiteral("MiddleName"), u.MiddleName);
            MT->SetValue(QStringLiteral("LastName"), u.LastName);
            MT->Post();
        }
        MT->First();
    } catch (const EIBCancelled&) {
        // The user stopped waiting for the server: the window stays for another try.
        return;
    } catch (const EIBError& e) {
        Fail(e.Message());
        return;
    }
    // After a successful load the server cannot be changed, since the commands act on this
    // attached service.
    ServerConnectAction->setEnabled(false);
    Frame->setEnabled(false);
    for (QAction* a : {NewUser, EditUser, DropUser})
        a->setEnabled(true);
    // Highlights the first user, which also moves the record through currentRowChanged.
    if (MT->RecordCount() > 0)
        Grid->setCurrentIndex(MT->index(0, 0));
}

bool TManageUsers::RunUserDialog(TAddUser& dlg)
{
    // With a hook, a true result still goes through accept, so mismatched passwords give a result
    // other than Accepted and the command stops.
    if (UserDialogHook())
        return UserDialogHook()(dlg) && (dlg.accept(), dlg.result() == QDialog::Accepted);
    return dlg.exec() == QDialog::Accepted;
}

// With withPassword false, SetPassword is not called, so the edited text is not passed to the
// service.
void TManageUsers::SetServiceUser(const TAddUser& dlg, bool withPassword)
{
    IBS->SetFirstName(dlg.FirstN->text());
    IBS->SetMiddleName(dlg.MiddleN->text());
    IBS->SetLastName(dlg.LastN->text());
    IBS->SetUserName(dlg.UName->text());
    if (withPassword)
        IBS->SetPassword(dlg.Passwd->text());
}

// Posts the optional names; the caller must already have put the table in Append or Edit.
void TManageUsers::PutNames(const TAddUser& dlg)
{
    MT->SetValue(QStringLiteral("FirstName"), dlg.FirstN->text());
    MT->SetValue(QStringLiteral("MiddleName"), dlg.MiddleN->text());
    MT->SetValue(QStringLiteral("LastName"), dlg.LastN->text());
    MT->Post();
}

void TManageUsers::NewUserExecute()
{
    TAddUser dlg(this);
    // A cancelled dialog changes nothing.
    if (!RunUserDialog(dlg))
        return;
    try {
        TWaitCursor wait;
        SetServiceUser(dlg, true);
        IBS->AddUser();
    } catch (const EIBError& e) {
        Fail(e.Message());
        return;
    }
    // The table is appended only after the server added the user, so a failure leaves it
    // untouched.
    MT->Append();
    MT->SetValue(QStringLiteral("UserName"), dlg.UName->text());
    PutNames(dlg);
    // The new user becomes the highlighted row, as it is the table's current record.
    Grid->setCurrentIndex(MT->index(MT->RecNo() - 1, 0));
}

bool TManageUsers::GoToHighlightedUser()
{
    // Edit and Delete act on the row the user sees highlighted: the table's current record moves with
    // the highlight only when the highlight changes, and an Add moves the record on its own.
    const QModelIndex current = Grid->currentIndex();
    // No highlight, or a row past the last record, means there is no user to act on.
    if (!current.isValid() || current.row() >= MT->RecordCount())
        return false;
    MT->SetRecNo(current.row() + 1);
    return true;
}

void TManageUsers::EditUserExecute()
{
    // Double-click and Enter reach this even before a connect, so the disabled action is checked
    // here too.
    if (!EditUser->isEnabled() || !GoToHighlightedUser())
        return;
    TAddUser dlg(this);
    dlg.SetUser(MT->AsString(QStringLiteral("UserName")), MT->AsString(QStringLiteral("FirstName")),
                MT->AsString(QStringLiteral("MiddleName")), MT->AsString(QStringLiteral("LastName")));
    if (!RunUserDialog(dlg))
        return;
    try {
        TWaitCursor wait;
        // The password is sent only if the user changed the placeholder.
        SetServiceUser(dlg, dlg.PasswordModified());
        IBS->ModifyUser();
    } catch (const EIBError& e) {
        Fail(e.Message());
        return;
    }
    // The user name is unchanged, so only the names are rewritten in the current record.
    MT->Edit();
    PutNames(dlg);
}

void TManageUsers::DropUserExecute()
{
    if (!GoToHighlightedUser())
        return;
    const QString name = MT->AsString(QStringLiteral("UserName"));
    // Anything but Yes leaves the user in place.
    if (MessageDlg(QStringLiteral("Are you sure you want to delete user \"%1\"").arg(name), TMsgDlgType::Warning,
                   mbYes | mbNo) != mrYes)
        return;
    try {
        TWaitCursor wait;
        IBS->SetUserName(name);
        IBS->DeleteUser();
    } catch (const EIBError& e) {
        Fail(e.Message());
        return;
    }
    // The row is removed only after the server deleted the user.
    MT->Delete();
}
