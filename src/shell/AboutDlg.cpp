/*
 * Sets up the about dialog from its generated form, shows the logo at 64 by 64 pixels and closes
 * on OK; the destructor frees the form.
 */
#include "shell/AboutDlg.h"

#include "windowbase/ImageList.h"
#include "ui_AboutDlg.h"

TAboutDlg::TAboutDlg(QWidget* parent) : QDialog(parent), ui(new Ui::TAboutDlg)
{
    ui->setupUi(this);
    ui->Picture->setPixmap(MainImages::Logo().pixmap(64, 64));
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutDlg::~TAboutDlg()
{
    delete ui;
}
