#pragma once
// TManageUsers ("User Manager"): the users of a server's security database in a grid, with New, Edit
// and Delete through the window's own security service. TAddUser ("Add User") edits one user.
#include <QDialog>

#include "windowbase/BaseMDIForm.h"

class QAction;
class QLineEdit;
class QPushButton;
class QTableView;
class TIBSecurityService;
class TServerSelect;
class TdxMemData;

class TAddUser : public QDialog {
    Q_OBJECT
public:
    explicit TAddUser(QWidget* parent = nullptr);
    // Edit mode: the user name is fixed and the password fields show a placeholder until typed into.
    void SetUser(const QString& user, const QString& first, const QString& middle, const QString& last);
    // True when the user typed a new password (in edit mode); always true for a new user.
    bool PasswordModified() const { return m_passwordModified; }

    QLineEdit* UName;
    QLineEdit* Passwd;
    QLineEdit* Passwd2;
    QLineEdit* FirstN;
    QLineEdit* MiddleN;
    QLineEdit* LastN;
    QPushButton* OkBtn;

    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void UpdateOk();
    bool m_passwordModified = true;
    bool m_filling = false;
};

class TManageUsers : public TBaseMDIForm {
    Q_OBJECT
public:
    explicit TManageUsers(QWidget* parent = nullptr);
    ~TManageUsers() override;

    void ServerConnectActionExecute();
    void NewUserExecute();
    void EditUserExecute();
    void DropUserExecute();

    // Tests answer the user dialog here: called with the dialog filled; return true for OK after
    // filling it.
    static void SetUserDialogHook(std::function<bool(TAddUser&)> hook);

    QAction* NewUser;
    QAction* EditUser;
    QAction* DropUser;
    QAction* ServerConnectAction;
    TServerSelect* Frame;
    QTableView* Grid;
    TdxMemData* MT;
    TIBSecurityService* IBS;

protected:
    // Enter in the grid edits the user.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool RunUserDialog(TAddUser& dlg);
    // Makes the highlighted row the table's current record; false when no row is highlighted.
    bool GoToHighlightedUser();
    void SetServiceUser(const TAddUser& dlg, bool withPassword);
    // The three names of the dialog into the current row, posted.
    void PutNames(const TAddUser& dlg);
    void Fail(const QString& message);
};
