/*
 * Dialog that registers a database or edits an existing registration in the shared database list.
 * The constructor fills the charset list and wires the four text fields to UpdateButtons and the
 * buttons to their handlers. SetEditMode, called before the dialog is shown, loads an entry's
 * values and sets m_editIndex. OkBtnClick later uses m_editIndex both to check the alias and to
 * choose between storing over that entry and adding a new one. TestConBtnClick opens a throwaway
 * connection from the current fields without touching the list.
 */
#include "shell/RegisterDatabase.h"

#include "core/DBList.h"
#include "core/Dialogs.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBWait.h"
#include "shell/DatabaseDialogs.h"
#include "ui_RegisterDatabase.h"

TRegisterDatabase::TRegisterDatabase(QWidget* parent) : QDialog(parent), ui(new Ui::TRegisterDatabase)
{
    ui->setupUi(this);
    dbdialogs::FillCharsets(ui->CharSet);
    dbdialogs::SetupPathField(ui->DBPath, ui->PathBtn, true);
    dbdialogs::MakeUpperCase(ui->UserName);
    for (QLineEdit* e : {ui->DBName, ui->DBPath, ui->UserName, ui->Passwd})
        connect(e, &QLineEdit::textChanged, this, &TRegisterDatabase::UpdateButtons);
    connect(ui->TestConBtn, &QPushButton::clicked, this, &TRegisterDatabase::TestConBtnClick);
    connect(ui->OkBtn, &QPushButton::clicked, this, &TRegisterDatabase::OkBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Runs once so both buttons match the empty fields of a new registration; the later setText
    // calls from SetEditMode update them through textChanged.
    UpdateButtons();
}

TRegisterDatabase::~TRegisterDatabase()
{
    // ui is allocated in the constructor and owned only by this dialog.
    delete ui;
}

QLineEdit* TRegisterDatabase::DBName() const { return ui->DBName; }
QLineEdit* TRegisterDatabase::DBPath() const { return ui->DBPath; }
QLineEdit* TRegisterDatabase::UserName() const { return ui->UserName; }
QLineEdit* TRegisterDatabase::Passwd() const { return ui->Passwd; }
QCheckBox* TRegisterDatabase::RemPasswd() const { return ui->RemPasswd; }
QComboBox* TRegisterDatabase::CharSet() const { return ui->CharSet; }
QSpinBox* TRegisterDatabase::SQLDialect() const { return ui->SQLDialect; }
QPushButton* TRegisterDatabase::TestConBtn() const { return ui->TestConBtn; }
QPushButton* TRegisterDatabase::OkBtn() const { return ui->OkBtn; }

void TRegisterDatabase::SetEditMode(int index)
{
    m_editIndex = index;
    setWindowTitle(QStringLiteral("Edit Registration Information"));
    TDBList* list = DBList();
    ui->DBName->setText(list->GetAlias(index));
    ui->DBPath->setText(list->GetDBPath(index));
    ui->UserName->setText(list->GetUserName(index));
    ui->Passwd->setText(list->GetUserPassword(index));
    const QString charset = list->GetCharset(index);
    // An empty stored charset is shown as the "NONE" entry, which TestConBtnClick treats as
    // sending no lc_ctype.
    ui->CharSet->setCurrentText(charset.isEmpty() ? QStringLiteral("NONE") : charset);
    ui->SQLDialect->setValue(list->GetSQLDialect(index));
    // Remember password is inferred: it is checked exactly when a password was stored, matching
    // OkBtnClick, which keeps one only when checked.
    ui->RemPasswd->setChecked(!list->GetUserPassword(index).isEmpty());
}

void TRegisterDatabase::showEvent(QShowEvent* event)
{
    // A new registration has an empty name, so its charset is reset to "NONE" on each show; in
    // edit mode a filled name keeps the charset SetEditMode chose.
    if (ui->DBName->text().isEmpty())
        ui->CharSet->setCurrentText(QStringLiteral("NONE"));
    QDialog::showEvent(event);
}

void TRegisterDatabase::UpdateButtons()
{
    // OK needs only a name. Test Connection needs path, user and password, because the test
    // connection is opened with no login prompt.
    ui->OkBtn->setEnabled(!ui->DBName->text().isEmpty());
    ui->TestConBtn->setEnabled(!ui->DBPath->text().isEmpty() && !ui->UserName->text().isEmpty() &&
                               !ui->Passwd->text().isEmpty());
}

void TRegisterDatabase::TestConBtnClick()
{
    TIBDatabase TestDB;
    // Params are cleared first so only the parameters built here reach the server.
    TestDB.Params().clear();
    TestDB.SetDatabaseName(dbdialogs::StripPathQuotes(ui->DBPath->text()));
    TestDB.SetLoginPrompt(false);
    TestDB.Params() << QStringLiteral("user_name=") + ui->UserName->text()
                    << QStringLiteral("password=") + ui->Passwd->text();
    if (ui->CharSet->currentText() != QLatin1String("NONE"))
        TestDB.Params() << QStringLiteral("lc_ctype=") + ui->CharSet->currentText();
    TestDB.SetSQLDialect(ui->SQLDialect->value());
    try {
        // The connection is only opened to prove it works and is closed at once; nothing is
        // stored.
        TestDB.Open();
        TestDB.ForceClose();
        MessageBox(QStringLiteral("Connection established successfully !"), QStringLiteral("Information"),
                   TMsgDlgType::Information, mbOK);
    } catch (const EIBCancelled&) {
        // The user stopped waiting: the outcome is known to them.
    } catch (const EIBError& e) {
        // Closes whatever the failed open left behind before reporting the error text.
        TestDB.ForceClose();
        MessageBox(QStringLiteral("Connection Failed:\r\n") + e.Message(), QStringLiteral("Information"),
                   TMsgDlgType::Information, mbOK);
    }
}

bool TRegisterDatabase::OkBtnClick()
{
    TDBList* list = DBList();
    dbdialogs::TRegistration r;
    r.Path = dbdialogs::StripPathQuotes(ui->DBPath->text());
    // With an empty name the path serves as the alias, e.g. "srv:/data/a.fdb" becomes its own
    // alias.
    r.Alias = ui->DBName->text().isEmpty() ? r.Path : ui->DBName->text();
    r.UserName = ui->UserName->text();
    // The password is stored only when Remember password is checked; otherwise an empty one is
    // saved.
    r.Password = ui->RemPasswd->isChecked() ? ui->Passwd->text() : QString();
    r.Charset = ui->CharSet->currentText();
    r.Dialect = ui->SQLDialect->value();
    // Passes m_editIndex (-1 in register mode) along with the alias; a non-empty result is the
    // refusal text to show.
    const QString refused = list->CheckAlias(r.Alias, m_editIndex);
    if (!refused.isEmpty()) {
        MessageBox(refused, QStringLiteral("Error"), TMsgDlgType::Error, mbOK);
        return false;
    }
    // Edit mode stores over the same index; register mode adds an entry and records its index for
    // NewIndex.
    if (EditMode())
        dbdialogs::StoreRegistration(m_editIndex, r);
    else
        m_newIndex = dbdialogs::AddRegistration(r);
    accept();
    return true;
}
