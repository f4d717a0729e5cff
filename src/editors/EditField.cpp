/*
 * Runs a modal dialog for one table field, its controls built in code. It holds a name, a listed
 * type with its numbers or else a domain, nullability and a default, plus a computed expression, a
 * check, character set, collation and a description. Type and domain exclude each other: the user
 * choosing one clears the other. InitTypeLists reads SQLDialect and IsNewField, so those need
 * setting first. SetValues and Values exchange the whole field as TFieldValues, and ParseDataType
 * finds domains only among those already added by AddDomain.
 */
#include "editors/EditField.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/Dialogs.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "model/DataTypeCodec.h"
#include "editors/TableDialogChecks.h"

namespace {

// Size fields take digits only, typed or pasted.
class DigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the input instead of rejecting it, so mixed pasted text keeps its digits and the
    // state is always Acceptable.
    State validate(QString& input, int&) const override
    {
        input = DigitsOnly(input);
        return Acceptable;
    }
};

// A line edit with a starting text and the digit filter; the validator is parented to the edit.
QLineEdit* SizeEdit(const char* name, const char* text, QWidget* parent)
{
    auto* e = new QLineEdit(QString::fromLatin1(text), parent);
    e->setObjectName(name);
    e->setValidator(new DigitsValidator(e));
    return e;
}

// One stack page holding a margin-free form with one labelled row per pair, in the given order.
QWidget* Labelled(std::initializer_list<std::pair<const char*, QWidget*>> rows)
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    for (const auto& [label, w] : rows)
        form->addRow(QString::fromUtf8(label), w);
    return page;
}

} // namespace

TFieldEditor::TFieldEditor(QWidget* parent) : QDialog(parent)
{
    setObjectName("FieldEditor");
    setWindowTitle("Field Editor");
    BuildControls();
    ConnectChangeTracking();
    // FormCreate: the empty page of the type's extra data.
    ExtraTypeData->setCurrentIndex(0);
}

TFieldEditor::~TFieldEditor() = default;

void TFieldEditor::BuildControls()
{
    auto* top = new QVBoxLayout(this);
    FieldName = new QLineEdit(this);
    FieldName->setObjectName("FieldName");
    FieldName->setMaxLength(31);
    auto* nameRow = new QFormLayout;
    nameRow->addRow("Field &Name:", FieldName);
    top->addLayout(nameRow);

    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    top->addWidget(Pages);

    // Basic page.
    auto* basic = new QWidget;
    auto* basicLayout = new QVBoxLayout(basic);
    auto* group = new QGroupBox("Datatype:", basic);
    auto* groupLayout = new QFormLayout(group);
    DataType = new QComboBox(group);
    DataType->setObjectName("DataType");
    // Letter keys on the type list are taken by eventFilter and passed to SelectTypeByLetter.
    DataType->installEventFilter(this);
    ArrayString = new QLineEdit(group);
    ArrayString->setObjectName("ArrayString");
    Domain = new QComboBox(group);
    Domain->setObjectName("Domain");
    groupLayout->addRow("Data&type:", DataType);
    groupLayout->addRow("&Array:", ArrayString);
    groupLayout->addRow(new QLabel("  OR  ", group));
    groupLayout->addRow("Domain:", Domain);
    ExtraTypeData = new QStackedWidget(group);
    ExtraTypeData->setObjectName("ExtraTypeData");
    // Starting values: size 0, precision 15, scale 2, subtype 0, segment 80.
    Size = SizeEdit("Size", "0", this);
    Precision = SizeEdit("Precision", "15", this);
    Scale = SizeEdit("Scale", "2", this);
    BlobSubType = SizeEdit("BlobSubType", "0", this);
    SegmentSize = SizeEdit("SegmentSize", "80", this);
    // The codec's ExtraPage values are used directly as indices into this stack, so the pages must
    // stay in this order: empty, size, precision and scale, blob; OkBtnClick also takes index 1 as
    // the size page.
    ExtraTypeData->addWidget(new QWidget);
    ExtraTypeData->addWidget(Labelled({{"Size:", Size}}));
    ExtraTypeData->addWidget(Labelled({{"Precision:", Precision}, {"Scale:", Scale}}));
    ExtraTypeData->addWidget(Labelled({{"Subtype:", BlobSubType}, {"Segment:", SegmentSize}}));
    groupLayout->addRow(ExtraTypeData);
    basicLayout->addWidget(group);
    Nullable = new QCheckBox("&Nullable", basic);
    Nullable->setObjectName("Nullable");
    DefaultValue = new QComboBox(basic);
    DefaultValue->setObjectName("DefaultValue");
    DefaultValue->setEditable(true);
    KeepData = new QCheckBox("&Keep data", basic);
    KeepData->setObjectName("KeepData");
    basicLayout->addWidget(Nullable);
    auto* defaultRow = new QFormLayout;
    defaultRow->addRow("Default &Value:", DefaultValue);
    basicLayout->addLayout(defaultRow);
    basicLayout->addWidget(KeepData);
    basicLayout->addStretch();
    Pages->addTab(basic, "&Basic");

    // Advanced page.
    ComputedFormula = new QPlainTextEdit;
    ComputedFormula->setObjectName("ComputedFormula");
    Check = new QPlainTextEdit;
    Check->setObjectName("Check");
    Charset = new QComboBox;
    Charset->setObjectName("Charset");
    Collation = new QComboBox;
    Collation->setObjectName("Collation");
    auto* advanced = new QWidget;
    auto* advancedLayout = new QVBoxLayout(advanced);
    advancedLayout->addWidget(new QLabel("Computed By:"));
    advancedLayout->addWidget(ComputedFormula);
    advancedLayout->addWidget(new QLabel("Check Constraint:"));
    advancedLayout->addWidget(Check);
    auto* charsetRow = new QFormLayout;
    charsetRow->addRow("Character Set:", Charset);
    charsetRow->addRow("Collation:", Collation);
    advancedLayout->addLayout(charsetRow);
    Pages->addTab(advanced, "&Advanced");

    Description = new QPlainTextEdit;
    Description->setObjectName("Description");
    Pages->addTab(Description, "&Description");

    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton("&OK", this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("&Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton("&Help", this);
    HelpBtn->setObjectName("HelpBtn");
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    top->addLayout(buttons);
    ExitAction = new QAction(this);
    ExitAction->setObjectName("ExitAction");
    ExitAction->setShortcut(Qt::Key_Escape);
    addAction(ExitAction);

    connect(OkBtn, &QPushButton::clicked, this, &TFieldEditor::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ExitAction, &QAction::triggered, this, &QDialog::reject);
    // activated fires only on a user's choice, so indices set in code do not trigger the
    // type/domain cross-clearing.
    connect(DataType, &QComboBox::activated, this, &TFieldEditor::DataTypeChange);
    connect(Domain, &QComboBox::activated, this, &TFieldEditor::DomainChange);
}

void TFieldEditor::ConnectChangeTracking()
{
    // Every definition control sets DefinitionChanged; showEvent clears both flags, so only edits
    // made after the dialog appears count.
    const auto definition = [this] { DefinitionChanged = true; };
    for (QLineEdit* e : {FieldName, ArrayString, Size, Precision, Scale, BlobSubType, SegmentSize})
        connect(e, &QLineEdit::textChanged, this, definition);
    connect(DefaultValue, &QComboBox::currentTextChanged, this, definition);
    connect(ComputedFormula, &QPlainTextEdit::textChanged, this, definition);
    connect(Check, &QPlainTextEdit::textChanged, this, definition);
    connect(Charset, &QComboBox::currentIndexChanged, this, definition);
    connect(Collation, &QComboBox::currentIndexChanged, this, definition);
    // clicked rather than toggled, so setChecked from InitTypeLists, SetValues or DomainChange
    // does not count as an edit.
    connect(Nullable, &QCheckBox::clicked, this, definition);
    connect(Description, &QPlainTextEdit::textChanged, this, [this] { DescriptionChanged = true; });
    connect(FieldName, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Dialect 1 knows upper-case names only.
        if (SQLDialect == 1 && text != text.toUpper()) {
            // textEdited comes only from typing; the cursor is put back because setText moves it
            // to the end.
            const int pos = FieldName->cursorPosition();
            FieldName->setText(text.toUpper());
            FieldName->setCursorPosition(pos);
        }
    });
}

void TFieldEditor::InitTypeLists()
{
    QStringList types, defaults;
    FillFieldTypeList(SQLDialect, types);
    FillDefaultValueList(SQLDialect, defaults);
    DataType->clear();
    DataType->addItems(types);
    // At first neither a type nor a default is chosen; the default items serve only as offers.
    DataType->setCurrentIndex(-1);
    DefaultValue->clear();
    DefaultValue->addItems(defaults);
    DefaultValue->setCurrentIndex(-1);
    DefaultValue->setEditText(QString());
    Nullable->setChecked(Options().TableFieldsDefaultNull);
    // Keep data is offered only for an existing field.
    KeepData->setVisible(!IsNewField);
}

void TFieldEditor::AddDomain(const QString& name, bool nullable)
{
    // The nullable flag is kept as item data for DomainChange; the first item added would become
    // current, so the selection is reset to none.
    Domain->addItem(name, nullable);
    if (Domain->count() == 1)
        Domain->setCurrentIndex(-1);
}

// Position of the blob type in the dialect's type list.
int TFieldEditor::BlobPosition() const
{
    return TDataTypeCodec(SQLDialect).BlobIndex();
}

void TFieldEditor::SetExtraPage(int position)
{
    // No type (a negative position) shows the empty page.
    ExtraTypeData->setCurrentIndex(position < 0 ? 0 : int(TDataTypeCodec(SQLDialect).ExtraPage(position)));
}

void TFieldEditor::DataTypeChange()
{
    const int position = DataType->currentIndex();
    // A chosen type drops a chosen domain and re-enables the nullable and array controls that
    // DomainChange disabled.
    if (position >= 0 && Domain->currentIndex() >= 0) {
        Domain->setCurrentIndex(-1);
        Nullable->setEnabled(true);
        ArrayString->setEnabled(true);
    }
    SetExtraPage(position);
    // Character set and collation are enabled only for a type the codec marks as taking a
    // character set.
    const bool charset = position >= 0 && TDataTypeCodec(SQLDialect).HasCharset(position);
    Charset->setEnabled(charset);
    Collation->setEnabled(charset);
    DefinitionChanged = true;
}

void TFieldEditor::DomainChange()
{
    if (Domain->currentIndex() >= 0) {
        DataType->setCurrentIndex(-1);
        ExtraTypeData->setCurrentIndex(0);
        // Nullable is usable only for a domain whose flag is true, and it starts unchecked; an
        // array cannot be given with a domain.
        Nullable->setEnabled(Domain->currentData().toBool());
        Nullable->setChecked(false);
        ArrayString->setEnabled(false);
    }
    DefinitionChanged = true;
}

void TFieldEditor::SelectTypeByLetter(QChar letter)
{
    const int count = DataType->count();
    const int current = DataType->currentIndex();
    for (int step = 1; step <= count; ++step) {
        // Searches from the entry after the current one, wrapping round, and stops on returning to
        // it, so repeated presses of one letter cycle through its types; e.g. with 5 items and
        // current 3 it checks 4, 0, 1, 2, and with none current it checks 0 to count-1.
        const int i = current < 0 ? step - 1 : (current + step) % count;
        if (i == current)
            break;
        if (DataType->itemText(i).left(1).toUpper() == QString(letter.toUpper())) {
            DataType->setCurrentIndex(i);
            DataTypeChange();
            return;
        }
    }
}

bool TFieldEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DataType && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // A single letter is consumed here; any other key gets the combo's normal handling.
        if (text.size() == 1 && text[0].isLetter()) {
            SelectTypeByLetter(text[0]);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFieldEditor::ParseDataType(const QString& typeText)
{
    // All number fields are filled from the parse, whichever page the type uses.
    const TDataTypeParts parts = TDataTypeCodec(SQLDialect).Parse(typeText.trimmed());
    DataType->setCurrentIndex(parts.TypeIndex);
    Size->setText(parts.Size);
    Precision->setText(parts.Precision);
    Scale->setText(parts.Scale);
    BlobSubType->setText(parts.BlobSubType);
    SegmentSize->setText(parts.SegmentSize);
    DataTypeChange();
    // A text that matches no listed type is taken as a domain name.
    if (DataType->currentIndex() >= 0)
        return;
    // A domain: its stored name in upper case, else exactly as written.
    const QString name = typeText.trimmed();
    // Both searches are case sensitive; a name not among the added domains leaves neither a type
    // nor a domain chosen.
    int d = Domain->findText(name.toUpper(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (d < 0)
        d = Domain->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (d >= 0) {
        Domain->setCurrentIndex(d);
        DomainChange();
    }
}

QString TFieldEditor::ComposeDataType() const
{
    // With no type chosen, the domain's text is the type; it is empty when no domain is chosen
    // either.
    if (DataType->currentIndex() < 0)
        return Domain->currentText();
    TDataTypeParts parts;
    parts.TypeIndex = DataType->currentIndex();
    parts.Size = Size->text();
    parts.Precision = Precision->text();
    parts.Scale = Scale->text();
    // Empty blob numbers fall back to subtype 0 and segment 80.
    parts.BlobSubType = BlobSubType->text().isEmpty() ? QStringLiteral("0") : BlobSubType->text();
    parts.SegmentSize = SegmentSize->text().isEmpty() ? QStringLiteral("80") : SegmentSize->text();
    return TDataTypeCodec(SQLDialect).Compose(parts);
}

void TFieldEditor::SetValues(const TFieldValues& v)
{
    FieldName->setText(v.FieldName);
    ParseDataType(v.DataType);
    ArrayString->setText(v.ArrayString);
    Nullable->setChecked(v.IsNull);
    DefaultValue->setEditText(v.DefaultString);
    ComputedFormula->setPlainText(v.ComputedBy);
    Check->setPlainText(v.CheckString);
    Description->setPlainText(v.Description);
    KeepData->setChecked(v.KeepData);
}

TFieldValues TFieldEditor::Values() const
{
    TFieldValues v;
    v.FieldName = FieldName->text();
    v.DataType = ComposeDataType();
    v.DefaultString = DefaultValue->currentText();
    // A domain that does not allow nulls disables Nullable, and the field is then reported as not
    // nullable whatever the box shows.
    v.IsNull = DataType->currentIndex() < 0 && !Nullable->isEnabled() ? false : Nullable->isChecked();
    v.CheckString = Check->toPlainText();
    v.ArrayString = ArrayString->text();
    // Index 0 gives no character set or collation name.
    v.CharsetName = Charset->currentIndex() >= 1 ? Charset->currentText() : QString();
    v.CollationName = Collation->currentIndex() >= 1 ? Collation->currentText() : QString();
    v.ComputedBy = ComputedFormula->toPlainText();
    v.Description = Description->toPlainText().trimmed();
    v.KeepData = KeepData->isChecked();
    return v;
}

QString TFieldEditor::CheckMessage() const
{
    TFieldDialogInput in;
    in.Name = FieldName->text();
    in.TypePosition = DataType->currentIndex();
    in.DomainSelected = Domain->currentIndex() >= 0;
    in.Size = Size->text();
    in.Precision = Precision->text();
    in.Scale = Scale->text();
    in.Computed = !ComputedFormula->toPlainText().trimmed().isEmpty();
    // An empty message means the input is acceptable.
    return CheckFieldDialog(in);
}

void TFieldEditor::OkBtnClick()
{
    const QString message = CheckMessage();
    if (!message.isEmpty()) {
        MessageDlg(message, TMsgDlgType::Error, mbOK);
        // Focus follows the message: a name message goes to the name, a Please message to the
        // type, and anything else to the number on the shown page (Size on page 1, otherwise
        // Precision).
        if (message.startsWith("Field name"))
            FieldName->setFocus();
        else if (message.startsWith("Please"))
            DataType->setFocus();
        else if (ExtraTypeData->currentIndex() == 1)
            Size->setFocus();
        else
            Precision->setFocus();
        return;
    }
    // An emptied subtype is stored as 0 before the dialog closes.
    if (BlobSubType->text().isEmpty())
        BlobSubType->setText("0");
    accept();
}

void TFieldEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flags are cleared after showing, so filling the controls beforehand is not counted as an
    // edit.
    DescriptionChanged = false;
    Pages->setCurrentIndex(0);
    // A field with a computed expression opens on the Advanced page with the formula focused.
    if (!ComputedFormula->toPlainText().trimmed().isEmpty()) {
        Pages->setCurrentIndex(1);
        ComputedFormula->setFocus();
    }
    DefinitionChanged = false;
}
