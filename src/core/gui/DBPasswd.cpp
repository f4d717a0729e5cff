/*
 * Wraps the designer-built password prompt: the constructor builds its widgets and wires OK and
 * Cancel to accept and reject, and the accessors hand out the form's controls.
 */
#include "DBPasswd.h"

#include <QScreen>
#include <QShowEvent>

#include "ui_DBPasswd.h"

TGetDBPasswd::TGetDBPasswd(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::TGetDBPasswd)
{
    m_ui->setupUi(this);
    connect(m_ui->OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TGetDBPasswd::~TGetDBPasswd()
{
    // m_ui is owned by this dialog and freed only here.
    delete m_ui;
}

void TGetDBPasswd::PrepareFor(const QString& userName)
{
    m_ui->UserName->setText(userName);
    m_ui->UserName->setEnabled(false);
    m_ui->LoginL->setEnabled(false);
    m_ui->Passwd->clear();
    m_ui->RemPasswd->setChecked(false);
}

void TGetDBPasswd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centres the frame on the screen's available area on every show, then puts focus on the
    // password, since the user name is not editable.
    if (QScreen* s = screen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    m_ui->Passwd->setFocus(Qt::OtherFocusReason);
}

QLabel* TGetDBPasswd::LoginL() const { return m_ui->LoginL; }
QLineEdit* TGetDBPasswd::UserName() const { return m_ui->UserName; }
QLineEdit* TGetDBPasswd::Passwd() const { return m_ui->Passwd; }
QCheckBox* TGetDBPasswd::RemPasswd() const { return m_ui->RemPasswd; }
QPushButton* TGetDBPasswd::OkBtn() const { return m_ui->OkBtn; }
QPushButton* TGetDBPasswd::CancelBtn() const { return m_ui->CancelBtn; }
