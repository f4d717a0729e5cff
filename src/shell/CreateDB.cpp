/*
 * Builds the Create Database dialog and its OK step. The form's fields become a registration
 * record, and the alias is checked against the registered list. A CREATE DATABASE statement built
 * from path, user, password, page size and character set then runs on a temporary connection. Only
 * after it succeeds is the database registered and the dialog accepted, leaving the new alias and
 * index for the caller to read after exec. Each failure shows a message and returns false, so the
 * dialog stays open.
 */
#include "shell/CreateDB.h"

#include "core/DBList.h"
#include "core/Dialogs.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBWait.h"
#include "shell/DatabaseDialogs.h"
#include "ui_CreateDB.h"

TCreateDB::TCreateDB(QWidget* parent) : QDialog(parent), ui(new Ui::TCreateDB)
{
    ui->setupUi(this);
    // The server makes 1024 and 2048 into 4096 and 32768 into 16384: only sizes it keeps are offered.
    ui->Pagesize->addItems({QStringLiteral("4096"), QStringLiteral("8192"), QStringLiteral("16384")});
    dbdialogs::FillCharsets(ui->CharSet);
    dbdialogs::SetupPathField(ui->DBPath, ui->PathBtn, false);
    dbdialogs::MakeUpperCase(ui->UserName);
    // OK is pressable only while the alias field has text; OkBtnClick, when called directly with
    // an empty alias, still falls back to the path.
    connect(ui->DBName, &QLineEdit::textChanged, this,
            [this](const QString& text) { ui->OkBtn->setEnabled(!text.isEmpty()); });
    connect(ui->OkBtn, &QPushButton::clicked, this, &TCreateDB::OkBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TCreateDB::~TCreateDB()
{
    delete ui;
}

QLineEdit* TCreateDB::DBName() const { return ui->DBName; }
QLineEdit* TCreateDB::DBPath() const { return ui->DBPath; }
QComboBox* TCreateDB::Pagesize() const { return ui->Pagesize; }
QComboBox* TCreateDB::CharSet() const { return ui->CharSet; }
QSpinBox* TCreateDB::SQLDialect() const { return ui->SQLDialect; }
QLineEdit* TCreateDB::UserName() const { return ui->UserName; }
QLineEdit* TCreateDB::Passwd() const { return ui->Passwd; }
QPushButton* TCreateDB::OkBtn() const { return ui->OkBtn; }

void TCreateDB::showEvent(QShowEvent* event)
{
    // Runs on every showing, so a dialog shown again starts from these defaults rather than the
    // last choice.
    ui->Pagesize->setCurrentText(QStringLiteral("4096"));
    ui->CharSet->setCurrentText(QStringLiteral("NONE"));
    QDialog::showEvent(event);
}

bool TCreateDB::OkBtnClick()
{
    const QString path = ui->DBPath->text();
    dbdialogs::TRegistration r;
    // An empty alias field registers the database under its path text.
    r.Alias = ui->DBName->text().isEmpty() ? path : ui->DBName->text();
    r.Path = path;
    r.UserName = ui->UserName->text();
    r.Password = ui->Passwd->text();
    r.Charset = ui->CharSet->currentText();
    // Only dialects 1 and 3 make databases; 2 is a client-side dialect.
    r.Dialect = ui->SQLDialect->value() == 1 ? 1 : 3;
    // Checked first, so that a refused alias never leaves a database nobody registered.
    const QString refused = DBList()->CheckAlias(r.Alias);
    if (!refused.isEmpty()) {
        MessageBox(refused, QStringLiteral("Error"), TMsgDlgType::Error, mbOK);
        return false;
    }
    const QString statement = dbdialogs::CreateDatabaseStatement(path, r.UserName, r.Password,
                                                                 ui->Pagesize->currentText(), r.Charset);
    try {
        // The connection is local to this block and is closed before registering, so nothing of it
        // outlives a failure.
        TIBDatabase db;
        db.ExecuteCreateDatabase(statement.toUtf8(), r.Dialect);
        db.Close();
    } catch (const EIBCancelled&) {
        // Nothing waits for the server's answer any more: should it still come, the file exists.
        MessageBox(QStringLiteral("The database was not registered. The server may still create the file:\r\n") + path,
                   QStringLiteral("Warning"), TMsgDlgType::Warning, mbOK);
        return false;
    } catch (const EIBError& e) {
        MessageBox(e.Message(), QStringLiteral("Error"), TMsgDlgType::Error, mbOK);
        return false;
    }
    // Set only on success; NewIndex stays -1 and NewAlias empty after any of the returns above.
    m_newAlias = r.Alias;
    m_newIndex = dbdialogs::AddRegistration(r);
    accept();
    return true;
}
