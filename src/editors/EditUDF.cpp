/*
 * Edits an external function declaration: its name, argument types, output type, return mechanism,
 * free-memory flag, module and entry point. The argument types sit in a two-column tree, whose
 * first column is renumbered from 1 after every add, delete and move; keys on the list reach the
 * same actions through eventFilter. Every control change marks the editor modified. LoadObject
 * fills the controls from the function read from the database, and StoreToObject copies them back.
 * Compile drops an existing declaration and declares the function anew from GetDDL, with its
 * description, in one run of statements.
 */
#include "editors/EditUDF.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Dialogs.h"
#include "core/SQLUtils.h"
#include "model/SQLUDF.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/InputQuery.h"
#include "sqltools/SynEditKestrin.h"

TUDFEditor::TUDFEditor(QWidget* parent) : TBaseObjectEditor(parent)
{
    setObjectName(QStringLiteral("UDFEditor"));
    setWindowTitle(QStringLiteral("UDF Editor"));
    SetInitialSize(519, 320);
    // The base editor owns the function through SQLObject, and UDF() casts it back.
    SQLObject = std::make_unique<TSQLUDF>();

    auto* namePanel = new QWidget(ClientArea());
    auto* nameRow = new QHBoxLayout(namePanel);
    auto* nameLabel = new QLabel(QStringLiteral("&Function Name:"), namePanel);
    nameRow->addWidget(nameLabel);
    m_fName = new QLineEdit(namePanel);
    m_fName->setObjectName(QStringLiteral("FName"));
    nameLabel->setBuddy(m_fName);
    nameRow->addWidget(m_fName, 1);
    InsertAbovePages(namePanel);

    auto* page = new QVBoxLayout(TabEdit());
    auto* groups = new QHBoxLayout;
    page->addLayout(groups);
    BuildArguments(TabEdit());
    // BuildArguments and BuildOutput put the list and the type box inside group boxes, so their
    // parent widgets are those groups; the builders must run before these lines.
    groups->addWidget(m_inputList->parentWidget());
    BuildOutput(TabEdit());
    groups->addWidget(m_outType->parentWidget());
    auto* form = new QFormLayout;
    m_moduleName = new QLineEdit(TabEdit());
    m_moduleName->setObjectName(QStringLiteral("ModuleName"));
    form->addRow(QStringLiteral("&Module Name:"), m_moduleName);
    m_entryPoint = new QLineEdit(TabEdit());
    m_entryPoint->setObjectName(QStringLiteral("EntryPoint"));
    form->addRow(QStringLiteral("&Entry Point:"), m_entryPoint);
    page->addLayout(form);

    // All the controls lead to OutTypeChange, which only marks the editor modified. LoadObject
    // blocks the text signals while it fills the controls.
    connect(m_fName, &QLineEdit::textChanged, this, &TUDFEditor::OutTypeChange);
    connect(m_outType, &QComboBox::currentTextChanged, this, &TUDFEditor::OutTypeChange);
    connect(m_moduleName, &QLineEdit::textChanged, this, &TUDFEditor::OutTypeChange);
    connect(m_entryPoint, &QLineEdit::textChanged, this, &TUDFEditor::OutTypeChange);
    // idClicked fires only on user clicks, so setChecked in LoadObject does not mark the editor
    // modified.
    connect(m_returns, &QButtonGroup::idClicked, this, &TUDFEditor::OutTypeChange);
    connect(m_freeIt, &QCheckBox::clicked, this, &TUDFEditor::OutTypeChange);
}

void TUDFEditor::BuildArguments(QWidget* parent)
{
    auto* group = new QGroupBox(QStringLiteral("Input Parameters:"), parent);
    auto* layout = new QVBoxLayout(group);
    auto* bar = new QToolBar(group);
    QAction* add = NewEditorAction(this, "AddParam", QStringLiteral("Add Parameter"), 82);
    QAction* change = NewEditorAction(this, "ChangeParam", QStringLiteral("Change Parameter Type"), 83);
    QAction* remove = NewEditorAction(this, "DeleteParam", QStringLiteral("Remove Parameter"), 84);
    QAction* up = NewEditorAction(this, "MoveUp", QStringLiteral("Move Up"), 11);
    QAction* down = NewEditorAction(this, "MoveDown", QStringLiteral("Move Down"), 12);
    bar->addActions({add, change, remove});
    bar->addSeparator();
    bar->addActions({up, down});
    layout->addWidget(bar);
    m_inputList = new QTreeWidget(group);
    m_inputList->setObjectName(QStringLiteral("InputList"));
    m_inputList->setHeaderLabels({QStringLiteral("##"), QStringLiteral("Type")});
    m_inputList->setColumnWidth(0, 30);
    m_inputList->setColumnWidth(1, 200);
    m_inputList->setRootIsDecorated(false);
    // Insert, Delete, Enter and Ctrl+Up/Down on the list are handled in eventFilter.
    m_inputList->installEventFilter(this);
    layout->addWidget(m_inputList);
    connect(add, &QAction::triggered, this, &TUDFEditor::AddParamExecute);
    connect(change, &QAction::triggered, this, &TUDFEditor::ChangeParamExecute);
    connect(remove, &QAction::triggered, this, &TUDFEditor::DeleteParamExecute);
    connect(up, &QAction::triggered, this, &TUDFEditor::MoveUpExecute);
    connect(down, &QAction::triggered, this, &TUDFEditor::MoveDownExecute);
    connect(m_inputList, &QTreeWidget::currentItemChanged, this, &TUDFEditor::InputListChange);
    connect(m_inputList, &QTreeWidget::itemDoubleClicked, this, &TUDFEditor::ChangeParamExecute);
}

void TUDFEditor::BuildOutput(QWidget* parent)
{
    auto* group = new QGroupBox(QStringLiteral("Output Value"), parent);
    auto* layout = new QFormLayout(group);
    m_outType = new QComboBox(group);
    m_outType->setObjectName(QStringLiteral("OutType"));
    // Editable, so a type missing from the list can still be typed.
    m_outType->setEditable(true);
    layout->addRow(QStringLiteral("Type:"), m_outType);
    auto* returnBy = new QGroupBox(QStringLiteral("Return By"), group);
    returnBy->setObjectName(QStringLiteral("Returns"));
    auto* radios = new QHBoxLayout(returnBy);
    m_returns = new QButtonGroup(this);
    auto* byReference = new QRadioButton(QStringLiteral("Reference"), returnBy);
    auto* byValue = new QRadioButton(QStringLiteral("Value"), returnBy);
    // The button ids are the stored CallingMechanizm: 0 for reference, 1 for value.
    m_returns->addButton(byReference, 0);
    m_returns->addButton(byValue, 1);
    byReference->setChecked(true);
    radios->addWidget(byReference);
    radios->addWidget(byValue);
    layout->addRow(returnBy);
    m_freeIt = new QCheckBox(QStringLiteral("&Free memory after finish "), group);
    m_freeIt->setObjectName(QStringLiteral("FreeIT"));
    layout->addRow(m_freeIt);
}

TSQLUDF* TUDFEditor::UDF() const
{
    return static_cast<TSQLUDF*>(SQLObject.get());
}

QAction* TUDFEditor::Action(const char* objectName) const
{
    return findChild<QAction*>(QLatin1String(objectName));
}

void TUDFEditor::OptionsChanged()
{
    TBaseObjectEditor::OptionsChanged();
    ApplyEditorOptions(MetadataText());
}

void TUDFEditor::InitEditor()
{
    TBaseObjectEditor::InitEditor();
    QStringList types;
    // The dialect's field types, with CSTRING put at the front.
    FillFieldTypeList(SQLDialect, types);
    types.prepend(QStringLiteral("CSTRING"));
    const QSignalBlocker block(m_outType);
    // The typed or loaded type is kept across the refill. The blocker stops the refill from
    // marking the editor modified.
    const QString text = m_outType->currentText();
    m_outType->clear();
    m_outType->addItems(types);
    m_outType->setCurrentText(text);
}

void TUDFEditor::OutTypeChange()
{
    MarkModified();
}

void TUDFEditor::AddRow(const QString& type)
{
    auto* item = new QTreeWidgetItem(m_inputList);
    item->setText(1, type);
    RenumberParameters();
}

void TUDFEditor::RenumberParameters()
{
    // Numbering is 1-based and follows row order: three rows read 1, 2, 3.
    for (int i = 0; i < m_inputList->topLevelItemCount(); ++i)
        m_inputList->topLevelItem(i)->setText(0, QString::number(i + 1));
}

QStringList TUDFEditor::ArgumentTypes() const
{
    QStringList types;
    for (int i = 0; i < m_inputList->topLevelItemCount(); ++i)
        types << m_inputList->topLevelItem(i)->text(1);
    return types;
}

void TUDFEditor::LoadObject()
{
    TSQLUDF* udf = UDF();
    udf->SetName(ObjectName);
    udf->LoadFromDB();
    const QSignalBlocker b1(m_fName), b2(m_outType), b3(m_moduleName), b4(m_entryPoint);
    m_fName->setText(udf->Name);
    ShowReadOnly(m_fName);
    m_moduleName->setText(udf->ModuleName);
    m_entryPoint->setText(udf->EntryPoint);
    m_freeIt->setChecked(udf->FreeIt);
    // Any stored value other than 1 shows Reference; for example, 2 appears as Reference and is
    // saved back as 0.
    m_returns->button(udf->CallingMechanizm == 1 ? 1 : 0)->setChecked(true);
    // On an editable box this sets the shown text even when the type is not in the list.
    m_outType->setCurrentText(udf->OutputType);
    m_inputList->clear();
    for (const TSQLParam* arg : udf->UDFParameters)
        AddRow(arg->DataType);
    InputListChange();
    // The base class's LoadObject runs last, after the controls are filled.
    TBaseObjectEditor::LoadObject();
}

void TUDFEditor::StoreToObject()
{
    TSQLUDF* udf = UDF();
    udf->SetName(StoredNameOf(m_fName->text()));
    // The parameters are rebuilt from the rows, named by their index "0", "1" and so on; only
    // their order and types carry meaning.
    udf->UDFParameters.Clear();
    const QStringList types = ArgumentTypes();
    for (int i = 0; i < types.size(); ++i) {
        const int at = udf->UDFParameters.AddParam(QString::number(i), QString(), 0);
        // Argument types with their passing mechanism may be longer than a parameter record's type.
        udf->UDFParameters[at]->DataType = types[i];
    }
    udf->OutputType = m_outType->currentText();
    // With no button checked, checkedId is -1, and qMax stores it as 0 (reference).
    udf->CallingMechanizm = quint8(qMax(0, m_returns->checkedId()));
    udf->FreeIt = m_freeIt->isChecked();
    udf->ModuleName = m_moduleName->text();
    udf->EntryPoint = m_entryPoint->text();
}

void TUDFEditor::InputListChange()
{
    QTreeWidgetItem* item = m_inputList->currentItem();
    const int at = item ? m_inputList->indexOfTopLevelItem(item) : -1;
    // Up is enabled only below the first row, down only above the last, and neither is enabled
    // without a current row.
    Action("MoveUp")->setEnabled(at > 0);
    Action("MoveDown")->setEnabled(at >= 0 && at < m_inputList->topLevelItemCount() - 1);
}

void TUDFEditor::AddParamExecute()
{
    QString type = QStringLiteral("Integer");
    if (!InputQuery(QStringLiteral("Add Parameter"), QStringLiteral("Parameter Type:"), type))
        return;
    AddRow(type);
    MarkModified();
}

void TUDFEditor::ChangeParamExecute()
{
    QTreeWidgetItem* item = m_inputList->currentItem();
    if (!item)
        return;
    QString type = item->text(1);
    if (!InputQuery(QStringLiteral("Add Parameter"), QStringLiteral("Parameter Type:"), type))
        return;
    item->setText(1, type);
    MarkModified();
}

void TUDFEditor::DeleteParamExecute()
{
    QTreeWidgetItem* item = m_inputList->currentItem();
    if (!item)
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to delete parameter ?"), TMsgDlgType::Warning, mbYesNo, mbYes) != mrYes)
        return;
    // Deleting the item removes it from the tree; the first row then becomes current, so the
    // actions still have a row to act on.
    delete item;
    if (m_inputList->topLevelItemCount() > 0)
        m_inputList->setCurrentItem(m_inputList->topLevelItem(0));
    RenumberParameters();
    MarkModified();
    InputListChange();
}

// A new order of the arguments is a new declaration: moving marks the editor modified.
void TUDFEditor::MoveRow(int delta)
{
    QTreeWidgetItem* item = m_inputList->currentItem();
    const int at = item ? m_inputList->indexOfTopLevelItem(item) : -1;
    const int to = at + delta;
    // Moves past either end are ignored: with three rows and the third current, delta +1 gives to
    // = 3, which is out of range.
    if (at < 0 || to < 0 || to >= m_inputList->topLevelItemCount())
        return;
    // The same item is taken out and put back, so its text is kept and it can be made current
    // again.
    m_inputList->takeTopLevelItem(at);
    m_inputList->insertTopLevelItem(to, item);
    m_inputList->setCurrentItem(item);
    RenumberParameters();
    MarkModified();
    InputListChange();
}

void TUDFEditor::MoveUpExecute()
{
    MoveRow(-1);
}

void TUDFEditor::MoveDownExecute()
{
    MoveRow(1);
}

bool TUDFEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Handled keys return true so that the list does not also act on them; Enter without a current
    // row and unmodified arrows go on to the base filter.
    if (watched == m_inputList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        switch (key->key()) {
        case Qt::Key_Insert:
            AddParamExecute();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_inputList->currentItem()) {
                ChangeParamExecute();
                return true;
            }
            break;
        case Qt::Key_Up:
            if (ctrl) {
                MoveUpExecute();
                return true;
            }
            break;
        case Qt::Key_Down:
            if (ctrl) {
                MoveDownExecute();
                return true;
            }
            break;
        case Qt::Key_Delete:
            DeleteParamExecute();
            return true;
        default:
            break;
        }
    }
    return TBaseObjectEditor::eventFilter(watched, event);
}

bool TUDFEditor::Compile()
{
    // An invalid name stops the compile before anything is stored or run.
    if (!CheckNameField(m_fName, QStringLiteral(" is not valid function name")))
        return false;
    const QString typedName = m_fName->text();
    StoreToObject();
    TStatementSteps steps = Steps();
    steps.SelectDatabase();
    // The typed name in SQL form is used both for the DROP and for the description statements.
    const QString name = SQLNameOf(typedName);
    QList<TEditorStatement> statements;
    // An existing function is dropped first, and the new declaration runs after it in the same
    // list.
    if (!IsNew)
        statements << TEditorStatement{QStringLiteral("DROP EXTERNAL FUNCTION ") + name};
    QString ddl;
    // Descriptions are left out of the DDL because they go through the description statements that
    // follow.
    UDF()->WithoutDescriptionComments([&] { UDF()->GetDDL(ddl); });
    statements << TEditorStatement{ddl};
    // The function is declared anew: it has no description until this one.
    statements << DescriptionStatements(QStringLiteral("EXTERNAL FUNCTION"), name, true);
    if (!steps.Run(statements)) {
        // On failure the error is shown and the editor stays modified.
        steps.ShowError();
        return false;
    }
    DescriptionStored();
    if (IsNew) {
        // After creation the name is read-only, as for a loaded function.
        ShowReadOnly(m_fName);
        ObjectCreated(UDF()->Name);
    }
    MarkUnmodified();
    return true;
}

QWidget* TUDFEditor::NameField() const
{
    return m_fName;
}
