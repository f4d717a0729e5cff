/*
 * Builds the debugger's breakpoint and variable dialogs and the three entry points that open them.
 * TBRChange edits one breakpoint's line, condition and pass count. TBProp holds a breakpoint page
 * and a variable page on one stacked widget; ShowBreakpoints or ShowVariables picks the page
 * before Execute. Both dialogs change the engine's Breakpoints and Vars through the Ts_debug
 * reference, and both Execute methods call the static Answer hook instead of exec when one is set.
 */
#include "DebugBreakpoints.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Debugs.h"
#include "SynEditKestrin.h"

// Empty by default, so Execute runs the dialog modally.
std::function<bool(TBRChange&)> TBRChange::Answer;
std::function<int(TBProp&)> TBProp::Answer;

TBRChange::TBRChange(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("BRChange"));
    setWindowTitle(QStringLiteral("BreakPoint Property"));
    auto* form = new QFormLayout(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Allows only digits up to 1000000, but the text may still be empty, which toInt reads as 0.
    Edit1->setValidator(new QIntValidator(0, 1000000, Edit1));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3 = new QSpinBox(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setRange(0, 1000000);
    form->addRow(QStringLiteral("Line"), Edit1);
    form->addRow(QStringLiteral("Condition"), Edit2);
    form->addRow(QStringLiteral("Pass Count"), Edit3);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// With a hook set, its return value counts as the OK; otherwise only Accepted gives true.
bool TBRChange::Execute() { return Answer ? Answer(*this) : exec() == QDialog::Accepted; }

void SetBreakpointProperties(TDebugEngine& engine, int line, const QString& condition, int passCount)
{
    // Every breakpoint on the line gets the values, so duplicates stay alike; no match changes
    // nothing.
    for (TBPoint& bp : engine.Breakpoints)
        if (bp.Line == line) {
            bp.Condition = condition;
            bp.PassCount = passCount;
        }
}

TBProp::TBProp(Ts_debug& debugger, QWidget* parent)
    : QDialog(parent)
    , m_debugger(debugger)
{
    setObjectName(QStringLiteral("BProp"));
    setWindowTitle(QStringLiteral("Breakpoint Properties"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    layout->addWidget(Pages);

    BreakTab = new QWidget;
    BreakTab->setObjectName(QStringLiteral("BreakTab"));
    auto* bl = new QVBoxLayout(BreakTab);
    auto* bar = new QToolBar(BreakTab);
    QAction* add = bar->addAction(QStringLiteral("Add"), this, &TBProp::AddClick);
    add->setShortcut(Qt::Key_Insert);
    QAction* edit = bar->addAction(QStringLiteral("Edit"), this, &TBProp::EditClick);
    edit->setShortcut(Qt::CTRL | Qt::Key_E);
    QAction* del = bar->addAction(QStringLiteral("Remove"), this, &TBProp::DelClick);
    del->setShortcut(Qt::Key_Delete);
    bl->addWidget(bar);
    BList = new QTreeWidget(BreakTab);
    BList->setObjectName(QStringLiteral("BList"));
    BList->setRootIsDecorated(false);
    BList->setHeaderLabels({QStringLiteral("Line"), QStringLiteral("Condition"), QStringLiteral("Pass")});
    BList->setColumnWidth(0, 50);
    BList->setColumnWidth(1, 300);
    BList->setColumnWidth(2, 50);
    // The lambda drops the signal's column argument for the one-argument handler.
    connect(BList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* i) { BListDblClick(i); });
    bl->addWidget(BList);
    auto* close = new QPushButton(QStringLiteral("Close"), BreakTab);
    // Close accepts rather than rejects; ShowBreakpointList ignores the result either way.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bl->addWidget(close, 0, Qt::AlignRight);
    Pages->addWidget(BreakTab);

    VarTab = new QWidget;
    VarTab->setObjectName(QStringLiteral("VarTab"));
    auto* vl = new QVBoxLayout(VarTab);
    VarList = new QTreeWidget(VarTab);
    VarList->setObjectName(QStringLiteral("VarList"));
    VarList->setRootIsDecorated(false);
    VarList->setHeaderLabels({QStringLiteral("Variable name"), QStringLiteral("Type")});
    VarList->setColumnWidth(0, 150);
    VarList->setColumnWidth(1, 250);
    vl->addWidget(VarList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, VarTab);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    vl->addWidget(buttons);
    Pages->addWidget(VarTab);
}

// Gives exec's code, or whatever the hook returns; ShowVariableList tests it against Accepted.
int TBProp::Execute() { return Answer ? Answer(*this) : exec(); }

void TBProp::ShowBreakpoints()
{
    setWindowTitle(QStringLiteral("Break point list"));
    Pages->setCurrentWidget(BreakTab);
    // Rows are rebuilt from the engine each time, in Breakpoints order.
    BList->clear();
    for (const TBPoint& bp : m_debugger.Engine.Breakpoints)
        new QTreeWidgetItem(BList, {QString::number(bp.Line), bp.Condition, QString::number(bp.PassCount)});
}

void TBProp::ShowVariables()
{
    setWindowTitle(QStringLiteral("Variable"));
    Pages->setCurrentWidget(VarTab);
    VarList->clear();
    for (const TSQLVar& v : m_debugger.Engine.Vars) {
        auto* item = new QTreeWidgetItem(VarList, {v.Name, v.VarType});
        item->setCheckState(0, v.Watched ? Qt::Checked : Qt::Unchecked);
    }
}

void TBProp::ApplyVariables()
{
    // Rows pair with Vars by index because ShowVariables added them in that order; bounding by
    // both counts keeps a size mismatch from reading past either list.
    for (int r = 0; r < VarList->topLevelItemCount() && r < m_debugger.Engine.Vars.Count(); ++r)
        m_debugger.Engine.Vars[r].Watched = VarList->topLevelItem(r)->checkState(0) == Qt::Checked;
    // An empty tag makes StartSession draw a fresh one.
    m_debugger.Engine.ResultTag.clear();   // the next refresh rebuilds the grids
    m_debugger.RefreshVariables();
}

void TBProp::AddClick()
{
    TBRChange d(this);
    if (!d.Execute())
        return;
    const int line = d.Edit1->text().toInt();
    // ToggleBreakpoint maps the line to the last node starting at or before it and removes a
    // breakpoint already on that node's line instead of adding one, while the row and the
    // properties below use the line as typed.
    m_debugger.ToggleBreakpoint(line);
    new QTreeWidgetItem(BList, {QString::number(line), d.Edit2->text(), QString::number(d.Edit3->value())});
    SetBreakpointProperties(m_debugger.Engine, line, d.Edit2->text(), d.Edit3->value());
}

void TBProp::EditClick()
{
    QTreeWidgetItem* item = BList->currentItem();
    if (!item)
        return;
    TBRChange d(this);
    d.Edit1->setText(item->text(0));
    // The line is the key SetBreakpointProperties looks up, so it cannot change here.
    d.Edit1->setReadOnly(true);
    d.Edit2->setText(item->text(1));
    d.Edit3->setValue(item->text(2).toInt());
    if (!d.Execute())
        return;
    item->setText(1, d.Edit2->text());
    item->setText(2, QString::number(d.Edit3->value()));
    SetBreakpointProperties(m_debugger.Engine, item->text(0).toInt(), d.Edit2->text(), d.Edit3->value());
}

void TBProp::DelClick()
{
    QTreeWidgetItem* item = BList->currentItem();
    if (!item)
        return;
    // Toggling a line that holds a breakpoint removes it from the engine before the row goes.
    m_debugger.ToggleBreakpoint(item->text(0).toInt());
    delete item;
}

void TBProp::BListDblClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const int line = item->text(0).toInt();
    m_debugger.GoToLine(line + 1);
    m_debugger.SIB->SendScintilla(QsciScintillaBase::SCI_LINESCROLL, 0, line - m_debugger.SIB->firstVisibleLine()
                                  - m_debugger.SIB->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN) / 2);
    // The list closes once the editor shows the breakpoint.
    accept();
}

void ShowBreakpointList(Ts_debug& debugger)
{
    // Parented to the debugger window and destroyed on return.
    TBProp dialog(debugger, &debugger);
    dialog.ShowBreakpoints();
    dialog.Execute();
}

void ShowBreakpointProperty(Ts_debug& debugger)
{
    // Only the first breakpoint on the caret's line is edited; a line without one opens no dialog.
    const int line = debugger.SIB->CaretY() - 1;
    for (TBPoint& bp : debugger.Engine.Breakpoints) {
        if (bp.Line != line)
            continue;
        TBRChange d(&debugger);
        d.Edit1->setText(QString::number(bp.Line));
        d.Edit1->setReadOnly(true);
        d.Edit2->setText(bp.Condition);
        d.Edit3->setValue(bp.PassCount);
        // Cancel leaves condition and pass count as they were.
        if (d.Execute()) {
            bp.Condition = d.Edit2->text();
            bp.PassCount = d.Edit3->value();
        }
        return;
    }
}

void ShowVariableList(Ts_debug& debugger)
{
    TBProp dialog(debugger, &debugger);
    dialog.ShowVariables();
    // Watched flags change only on OK; Cancel keeps them.
    if (dialog.Execute() == QDialog::Accepted)
        dialog.ApplyVariables();
}
