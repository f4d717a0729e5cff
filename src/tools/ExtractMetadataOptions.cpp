/*
 * A small dialog that edits six option bits and the statement terminator. The Boxes table pairs
 * each check box, reached through a pointer to a member of the Ui class, with its bit, so
 * SetOptions and ApplyTo each loop over one list. The caller sets the values before exec and reads
 * ApplyTo and Terminator after it is accepted. SingleTerminatorClick keeps the terminator edit's
 * enabled state and background in step with its check box.
 */
#include "tools/ExtractMetadataOptions.h"

#include <QPalette>

#include "tools/ExtractClass.h"
#include "tools/ExtractSettings.h"
#include "ui_ExtractMetadataOptions.h"

namespace {

struct OptionBox {
    QCheckBox* Ui::TExtractMetaOptions::*box;
    quint16 bit;
};

constexpr OptionBox Boxes[] = {
    {&Ui::TExtractMetaOptions::DropObjects, eoDrop},
    {&Ui::TExtractMetaOptions::TableIndicies, eoIndices},
    {&Ui::TExtractMetaOptions::GeneratePK, eoKeys},
    {&Ui::TExtractMetaOptions::SysConstraintNames, eoSystemNames},
    {&Ui::TExtractMetaOptions::ExtractRoles, eoGrants},
    {&Ui::TExtractMetaOptions::SingleTerminator, eoSingleTerminator},
};

} // namespace

TExtractMetaOptions::TExtractMetaOptions(QWidget* parent) : QDialog(parent), ui(new Ui::TExtractMetaOptions)
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    connect(ui->SingleTerminator, &QCheckBox::toggled, this, &TExtractMetaOptions::SingleTerminatorClick);
    connect(ui->OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Brings the edit into step with the box's state from the form before any SetOptions.
    SingleTerminatorClick();
}

TExtractMetaOptions::~TExtractMetaOptions()
{
    delete ui;
}

QCheckBox* TExtractMetaOptions::SingleTerminator() const { return ui->SingleTerminator; }
QLineEdit* TExtractMetaOptions::Term() const { return ui->Term; }

void TExtractMetaOptions::SetOptions(quint16 options, const QString& terminator)
{
    for (const OptionBox& b : Boxes)
        (ui->*b.box)->setChecked(options & b.bit);
    ui->Term->setText(terminator);
    // toggled fires only on a change, so the explicit call handles a box that kept its state.
    SingleTerminatorClick();
}

quint16 TExtractMetaOptions::ApplyTo(quint16 options) const
{
    for (const OptionBox& b : Boxes)
        options = (ui->*b.box)->isChecked() ? (options | b.bit) : (options & ~b.bit);
    return options;
}

QString TExtractMetaOptions::Terminator() const
{
    return ui->SingleTerminator->isChecked() ? ValidExtractTerminator(ui->Term->text()) : QStringLiteral(";");
}

void TExtractMetaOptions::SingleTerminatorClick()
{
    const bool on = ui->SingleTerminator->isChecked();
    ui->Term->setEnabled(on);
    // The disabled background while it cannot be typed in, the normal one otherwise.
    QPalette p = ui->Term->palette();
    // The enabled edit takes the active Base colour, the disabled one the disabled Window colour
    // of the dialog's palette.
    p.setColor(QPalette::Base, palette().color(on ? QPalette::Active : QPalette::Disabled, on ? QPalette::Base : QPalette::Window));
    ui->Term->setPalette(p);
}
