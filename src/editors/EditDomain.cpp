/*
 * Runs the Domain Editor window. InitEditor fills the type, default and character set lists from a
 * TDataTypeCodec for the session's dialect. LoadObject reads the stored domain into the controls,
 * and StoreToObject writes the controls back into the TSQLDomain's field. Every control change
 * marks the editor modified, except while m_loading is set during a load. Changing pages
 * regenerates the CREATE DOMAIN text on the Metadata page. Compile checks the name and numbers,
 * then runs either CREATE DOMAIN with an optional COMMENT ON, or the ALTER statements TDomainAlter
 * derives from the stored and edited fields.
 */
#include "editors/EditDomain.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/DBList.h"
#include "editors/BusyCursor.h"
#include "core/DataM.h"
#include "core/Dialogs.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "editors/DomainAlter.h"
#include "model/DBObjects.h"
#include "model/SQLDomain.h"
#include "platform/ibx/IBError.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/SynEditKestrin.h"
#include "ui_EditDomain.h"

namespace {

// Selects the item matching text without regard to case (MatchFixedString alone), e.g. "abc"
// selects "ABC"; when nothing matches, the first item is selected.
void SelectText(QComboBox* box, const QString& text)
{
    const int at = box->findText(text, Qt::MatchFixedString);
    box->setCurrentIndex(at >= 0 ? at : 0);
}

} // namespace

// Places the designed page inside the base's edit tab with no margins, and routes the change
// signal of every control to DomainNameChange, so any edit marks the editor modified.
TDomainEditor::TDomainEditor(QWidget* parent) : TBaseObjectEditor(parent), ui(std::make_unique<Ui::TDomainEditPage>())
{
    setObjectName(QStringLiteral("DomainEditor"));
    setWindowTitle(QStringLiteral("Domain Editor"));
    resize(480, 390);
    SQLObject = std::make_unique<TSQLDomain>();
    auto* page = new QWidget(TabEdit());
    ui->setupUi(page);
    auto* layout = new QVBoxLayout(TabEdit());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // Starts on the empty extra-data page until a type is chosen.
    ui->ExtraTypeData->setCurrentIndex(0);

    // The page control's own handler replaces the base's (it runs the base's first).
    disconnect(PagesEditor(), &QTabWidget::currentChanged, this, &TBaseObjectEditor::PagesEditorChange);
    connect(PagesEditor(), &QTabWidget::currentChanged, this, &TDomainEditor::PagesEditorChange);
    connect(ui->DataType, &QComboBox::currentIndexChanged, this, &TDomainEditor::DataTypeChange);
    connect(ui->Charset, &QComboBox::currentIndexChanged, this, &TDomainEditor::CharsetChange);
    for (QLineEdit* e : {ui->DomainName, ui->ArrayString, ui->Size, ui->Precision, ui->Scale, ui->BlobSubType,
                         ui->SegmentSize})
        connect(e, &QLineEdit::textChanged, this, &TDomainEditor::DomainNameChange);
    connect(ui->DefaultValue, &QComboBox::editTextChanged, this, &TDomainEditor::DomainNameChange);
    connect(ui->Collation, &QComboBox::currentIndexChanged, this, &TDomainEditor::DomainNameChange);
    connect(ui->Check, &QPlainTextEdit::textChanged, this, &TDomainEditor::DomainNameChange);
    connect(ui->Nullable, &QCheckBox::toggled, this, &TDomainEditor::DomainNameChange);
    // Dialect 1 keeps names in upper case.
    connect(ui->DomainName, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only for user edits, so the setText below does not re-enter; the cursor
        // is put back because setText moves it to the end.
        if (SQLDialect == 1 && text != text.toUpper()) {
            const int at = ui->DomainName->cursorPosition();
            ui->DomainName->setText(text.toUpper());
            ui->DomainName->setCursorPosition(at);
        }
    });
}

TDomainEditor::~TDomainEditor() = default;

TSQLDomain* TDomainEditor::Domain() const { return static_cast<TSQLDomain*>(SQLObject.get()); }

QString TDomainEditor::GetTabCaption() const { return TBaseObjectEditor::GetTabCaption(); }

void TDomainEditor::ShowProperties() { TBaseObjectEditor::ShowProperties(); }

void TDomainEditor::OptionsChanged()
{
    TBaseObjectEditor::OptionsChanged();
    ApplyEditorOptions(MetadataText());
}

void TDomainEditor::FormShow()
{
    TBaseObjectEditor::FormShow();
    if (IsNew) {
        ui->DomainName->setFocus();
    } else {
        // An existing domain cannot be renamed here, so its name is shown read-only and focus goes
        // to the type.
        ShowReadOnly(ui->DomainName);
        ui->DataType->setFocus();
    }
}

void TDomainEditor::InitEditor()
{
    TBaseObjectEditor::InitEditor();
    // The codec is rebuilt for the current dialect; the type list indices and the extra-data pages
    // follow it.
    m_codec = std::make_unique<TDataTypeCodec>(SQLDialect);
    // The signal blockers keep these list refills from marking the editor modified.
    const QSignalBlocker block(ui->DataType);
    ui->DataType->clear();
    ui->DataType->addItems(m_codec->TypeNames());
    ui->DataType->setCurrentIndex(0);
    QStringList defaults;
    FillDefaultValueList(SQLDialect, defaults);
    const QSignalBlocker blockDefault(ui->DefaultValue);
    ui->DefaultValue->clear();
    ui->DefaultValue->addItems(defaults);
    // Index -1 and an empty edit text leave no default chosen; the list items serve only as
    // offers.
    ui->DefaultValue->setCurrentIndex(-1);
    ui->DefaultValue->setEditText(QString());
    if (IsNew) {
        // A new domain starts as new table fields do (option "All new fields are NULL by default").
        const QSignalBlocker blockNullable(ui->Nullable);
        ui->Nullable->setChecked(Options().TableFieldsDefaultNull);
    }
    if (IsNew && DBIndex >= 0) {
        // A new domain offers the database's character sets; the collations follow the chosen set.
        if (DBList())
            m_dbCharset = DBList()->GetActualCharset(DBIndex);
        FillCharsets(QString(), QString());
    }
    ApplyTypeControls();
}

void TDomainEditor::ApplyTypeControls()
{
    const int index = ui->DataType->currentIndex();
    // Without a codec the empty page shows and the character set controls are disabled; with one,
    // the type index picks the page and whether the type takes a character set.
    ui->ExtraTypeData->setCurrentIndex(m_codec ? m_codec->ExtraPage(index) : 0);
    const bool text = m_codec && m_codec->HasCharset(index);
    ui->Charset->setEnabled(text);
    ui->CharsetLabel->setEnabled(text);
    ui->Collation->setEnabled(text);
    ui->CollationLabel->setEnabled(text);
}

void TDomainEditor::FillCharsets(const QString& fieldCharset, const QString& fieldCollation)
{
    const QSignalBlocker block(ui->Charset);
    ui->Charset->clear();
    // Without a database (DBIndex < 0) the names come from the data module's CharsetList,
    // otherwise from the connected database's character sets.
    if (DBIndex < 0) {
        if (DM())
            ui->Charset->addItems(DM()->CharsetList);
    } else if (DBObjects()) {
        ui->Charset->addItems(DBObjects()->GetCharsets().Names());
    }
    // A stored text domain always has its own character set (the server writes the database's set
    // when none was named), so the set it holds is shown as it is, also when it equals the database's.
    QString charset = m_dbCharset;
    const int stored = fieldCharset.isEmpty() ? -1 : ui->Charset->findText(fieldCharset, Qt::MatchFixedString);
    // Index 0 is handled as the database's set here, in CharsetChange and in StoreToObject, so
    // only a match above 0 counts as an explicit set; otherwise collations are listed for
    // m_dbCharset.
    if (stored > 0) {
        ui->Charset->setCurrentIndex(stored);
        charset = fieldCharset;
    } else {
        ui->Charset->setCurrentIndex(ui->Charset->count() > 0 ? 0 : -1);
    }
    FillCollations(charset, fieldCollation);
}

void TDomainEditor::FillCollations(const QString& charset, const QString& select)
{
    const QSignalBlocker block(ui->Collation);
    ui->Collation->clear();
    // Collations are listed only with a database and a named set; they arrive as one text, split
    // on CRLF with empty pieces dropped.
    if (DBObjects() && DBIndex >= 0 && !charset.isEmpty()) {
        QString text;
        DBObjects()->GetCharsetCollations(charset, text);
        ui->Collation->addItems(text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    }
    // With nothing to select the first collation is taken; a name not in the list also falls back
    // to the first.
    if (select.isEmpty())
        ui->Collation->setCurrentIndex(ui->Collation->count() > 0 ? 0 : -1);
    else
        SelectText(ui->Collation, select);
}

void TDomainEditor::LoadObject()
{
    TBusyCursor busy;
    // m_loading stops the change handlers from marking the editor modified while controls are
    // filled; it is cleared on every exit, including the failed load below.
    m_loading = true;
    TSQLDomain* d = Domain();
    d->SetName(ObjectName);
    d->CallerOwnsTransaction = false;
    // Without a database nothing is read, and the database's set is taken as NONE.
    if (DBIndex < 0) {
        m_dbCharset = QStringLiteral("NONE");
    } else {
        try {
            d->LoadFromDB();
        } catch (const std::exception& e) {
            m_loading = false;
            const EIBError* ib = dynamic_cast<const EIBError*>(&e);
            // A load failure shows the server's message for an EIBError, otherwise the exception's
            // text, and returns before the base's LoadObject runs.
            ShowMessage(ib ? ib->Message() : QString::fromUtf8(e.what()));
            return;
        }
        if (DBObjects())
            DBObjects()->SetCurrentDatabase(DBIndex);
        if (DBList())
            m_dbCharset = DBList()->GetActualCharset(DBIndex);
    }
    const TSQLField& f = d->DomainField;
    ui->DomainName->setText(d->Name);
    OriginalName = d->Name;
    ParseDataType(f.DataType);
    // The stored segment length replaces what parsing the type text gave, but only for a blob and
    // only when it is positive.
    if (m_codec && ui->DataType->currentIndex() == m_codec->BlobIndex() && f.BlobSegmentLength > 0)
        ui->SegmentSize->setText(QString::number(f.BlobSegmentLength));
    ui->Nullable->setChecked(f.IsNull);
    ui->ArrayString->setText(f.ArrayString);
    ui->DefaultValue->setEditText(f.DefaultSource);
    ui->Check->setPlainText(f.CheckSource);
    FillCharsets(f.CharsetName, f.CollationName);
    ApplyTypeControls();
    ui->DomainName->setReadOnly(!IsNew);
    m_loading = false;
    TBaseObjectEditor::LoadObject();
}

void TDomainEditor::ParseDataType(const QString& typeText)
{
    if (!m_codec)
        m_codec = std::make_unique<TDataTypeCodec>(SQLDialect);
    const TDataTypeParts parts = m_codec->Parse(typeText);
    // A negative type index means the list has no entry for the stored type; its text is kept in
    // m_unlistedType so that PartsFromControls passes it on to the codec.
    m_unlistedType = parts.TypeIndex < 0 ? parts.Unlisted : QString();
    ui->DataType->setCurrentIndex(parts.TypeIndex);
    switch (m_codec->ExtraPage(parts.TypeIndex)) {
    case TDataTypeCodec::epSize:
        ui->Size->setText(parts.Size);
        break;
    case TDataTypeCodec::epPrecision:
        ui->Precision->setText(parts.Precision);
        ui->Scale->setText(parts.Scale);
        break;
    case TDataTypeCodec::epBlob:
        ui->BlobSubType->setText(parts.BlobSubType);
        ui->SegmentSize->setText(parts.SegmentSize);
        break;
    case TDataTypeCodec::epNone:
        break;
    }
    // Called directly because setCurrentIndex emits nothing when the index does not change, e.g.
    // -1 again for an unlisted type.
    DataTypeChange();
}

void TDomainEditor::DataTypeChange()
{
    // Choosing any listed type drops the kept unlisted type text.
    if (ui->DataType->currentIndex() >= 0)
        m_unlistedType.clear();
    ApplyTypeControls();
    if (!m_loading)
        MarkModified();
}

void TDomainEditor::DomainNameChange()
{
    if (!m_loading)
        MarkModified();
}

void TDomainEditor::CharsetChange()
{
    // Index 0 or no selection stands for the database's set, so its collations are listed; the
    // collation choice resets to the first entry.
    const QString charset = ui->Charset->currentIndex() > 0 ? ui->Charset->currentText() : m_dbCharset;
    FillCollations(charset, QString());
    DomainNameChange();
}

// Collects the control texts as they stand; the numbers are checked by CheckNumbers and by
// Compose, not here.
TDataTypeParts TDomainEditor::PartsFromControls() const
{
    TDataTypeParts parts;
    parts.TypeIndex = ui->DataType->currentIndex();
    parts.Unlisted = m_unlistedType;
    parts.Size = ui->Size->text();
    parts.Precision = ui->Precision->text();
    parts.Scale = ui->Scale->text();
    parts.BlobSubType = ui->BlobSubType->text();
    parts.SegmentSize = ui->SegmentSize->text();
    return parts;
}

// Builds its own codec, so it works as a const method and before InitEditor has created m_codec.
QString TDomainEditor::ComposeDataType() const
{
    const TDataTypeCodec codec(SQLDialect);
    return codec.Compose(PartsFromControls());
}

void TDomainEditor::StoreToObject()
{
    TSQLDomain* d = Domain();
    d->SetName(ui->DomainName->text());
    TSQLField& f = d->DomainField;
    f.DataType = ComposeDataType();
    f.ArrayString = ui->ArrayString->text().trimmed();
    f.IsNull = ui->Nullable->isChecked();
    f.DefaultSource = ui->DefaultValue->currentText();
    f.CheckSource = ui->Check->toPlainText().trimmed();
    // Character set and collation are written only for an explicit choice above index 0; otherwise
    // the field keeps the values it already holds.
    if (ui->Charset->currentIndex() > 0)
        f.CharsetName = ui->Charset->currentText();
    if (ui->Collation->currentIndex() > 0)
        f.CollationName = ui->Collation->currentText();
    f.Description = Description()->toPlainText();
    // The description goes both to the field and to the domain object.
    d->Description = f.Description;
}

void TDomainEditor::PagesEditorChange(int index)
{
    TBaseObjectEditor::PagesEditorChange(index);
    QString ddl;
    try {
        // The definition is rebuilt from the controls on every page change; a bad number shows its
        // message and leaves the Metadata page as it was.
        StoreToObject();
        Domain()->GetDDL(ddl);
    } catch (const EDataTypeError& e) {
        ErrorBox(e.Message());
        return;
    }
    // The line breaks after the " AS " that follows the name (a name or a base type may hold "AS").
    const QString head = QStringLiteral("CREATE DOMAIN ") + QuoteIdentifier(Domain()->Name, TNameKind::Stored, SQLDialect)
                         + QStringLiteral(" AS ");
    // e.g. "CREATE DOMAIN D AS INTEGER" becomes "CREATE DOMAIN D AS " + CRLF + "INTEGER"; when the
    // head is not found the text is shown unchanged.
    const qsizetype at = ddl.indexOf(head);
    if (at >= 0)
        ddl.insert(at + head.size(), QStringLiteral("\r\n"));
    MetadataText()->SetText(ddl);
}

bool TDomainEditor::ValidateName()
{
    const QString name = ui->DomainName->text();
    if (name.isEmpty()) {
        ErrorBox(QStringLiteral("Domain Name cannot be empty !"));
        ui->DomainName->setFocus();
        return false;
    }
    // The keyword test uses the upper-cased name; answering No stops the compile without moving
    // focus, while Yes goes on to the identifier check.
    if (IsQuotingKeyword(name.toUpper())
        && MessageDlg(QLatin1Char('"') + name + QStringLiteral("\" is an Interbase keyword. Do you want to continue ?"),
                      TMsgDlgType::Warning, mbYesNo, mbYes) != mrYes)
        return false;
    if (!IsValidObjectName(name)) {
        ErrorBox(QLatin1Char('"') + name + QStringLiteral("\" is not valid indentifier !"));
        ui->DomainName->setFocus();
        return false;
    }
    return true;
}

// Takes the definition text that follows the head built from the stored name, and puts the typed
// name in its SQL form in front of it.
QString TDomainEditor::CreateStatement()
{
    QString ddl;
    Domain()->GetDDL(ddl);
    // The description goes through COMMENT ON; the name as typed.
    const QString stored = QStringLiteral("CREATE DOMAIN ") + QuoteIdentifier(Domain()->Name, TNameKind::Stored, SQLDialect)
                           + QStringLiteral(" AS ");
    const qsizetype at = ddl.indexOf(stored);
    return QStringLiteral("CREATE DOMAIN ") + SQLNameOf(ui->DomainName->text()) + QStringLiteral(" AS ")
           + ddl.mid(at + stored.size());
}

bool TDomainEditor::CompileStatements(QStringList& statements)
{
    statements.clear();
    if (IsNew) {
        statements << CreateStatement();
        if (!Domain()->DomainField.Description.isEmpty())
            statements << CommentStatement(QStringLiteral("DOMAIN"), SQLNameOf(ui->DomainName->text()),
                                           Domain()->DomainField.Description);
        return true;
    }
    // The stored definition is read again from the database under OriginalName, so the differences
    // are taken against the server's current state; LoadFromDB errors reach Compile.
    TSQLDomain stored;
    stored.SetName(OriginalName);
    stored.CallerOwnsTransaction = false;
    stored.LoadFromDB();
    // Each question is shown as a warning with Yes as the default; a No makes Build return false
    // and nothing runs.
    TDomainAlter alter(SQLDialect, [](const QString& question) {
        return MessageDlg(question, TMsgDlgType::Warning, mbYesNo, mbYes) == mrYes;
    });
    if (!alter.Build(OriginalName, stored.DomainField, Domain()->DomainField))
        return false;
    statements = alter.Statements;
    return true;
}

bool TDomainEditor::Compile()
{
    if (!ValidateName())
        return false;
    // The number check needs a codec even when InitEditor has not created one.
    if (!m_codec)
        m_codec = std::make_unique<TDataTypeCodec>(SQLDialect);
    // An empty message from CheckNumbers means the numbers are usable; any other message is shown
    // and nothing is stored or run.
    const QString numbers = m_codec->CheckNumbers(PartsFromControls());
    if (!numbers.isEmpty()) {
        ErrorBox(numbers);
        return false;
    }
    TBusyCursor busy;
    Domain()->CallerOwnsTransaction = false;
    // StoreToObject must come before CompileStatements, which reads the edited field and
    // description from the domain object.
    StoreToObject();
    TStatementSteps steps = Steps();
    steps.SelectDatabase();
    QStringList texts;
    try {
        if (!CompileStatements(texts))
            return false;
    } catch (const EIBError& e) {
        ShowMessage(e.Message());
        return false;
    }
    QList<TEditorStatement> statements;
    for (const QString& t : texts) {
        TEditorStatement s;
        s.Text = t;
        statements << s;
    }
    // An existing domain with nothing changed yields no statements; nothing runs, yet the editor
    // is still marked unmodified.
    if (!statements.isEmpty() && !steps.Run(statements)) {
        steps.ShowError();
        return false;
    }
    // After a create the name is locked, and OriginalName follows ObjectName for the ALTER
    // statements of later compiles.
    if (IsNew) {
        ObjectCreated(StoredNameOf(ui->DomainName->text()));
        OriginalName = ObjectName;
        ui->DomainName->setReadOnly(true);
        ShowReadOnly(ui->DomainName);
    }
    MarkUnmodified();
    return true;
}

QWidget* TDomainEditor::NameField() const
{
    return ui->DomainName;
}
