#include "sqltools/Data_View.h"

#include <QAction>
#include <QApplication>
#include <QDataWidgetMapper>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include "core/DBList.h"
#include "core/Dialogs.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBTable.h"
#include "windowbase/ImageList.h"
#include "windowbase/OptionsHook.h"
#include "sqltools/DBImage.h"
#include "sqltools/GridDisplayFormats.h"
#include "sqltools/MemoText.h"
#include "sqltools/ResultReader.h"
#include "ui_Data_View.h"

namespace {

// A binary blob column (pictures): shown as "(BLOB)" in the grid, as a picture on the form page.
bool IsBinaryBlob(const TIBTable& table, int column)
{
    return table.FieldType(column) == 520 && table.FieldSubType(column) != 1;   // SQL_BLOB, not text
}

// Shows each value in the display formats of the options and writes an edit through the window,
// which commits it or shows the server's refusal. Cells and the form page's line edits show and edit
// the same text; an edit left unchanged writes nothing.
class PostingDelegate : public TGridFormatDelegate {
public:
    enum TPage { GridPage, FormPage };
    PostingDelegate(TDataView* view, TPage page) : TGridFormatDelegate(view), m_view(view), m_page(page) {}
    // Binary blobs (pictures) show as "(BLOB)" and are edited on the form page only: as text in a
    // cell their bytes would be re-encoded.
    static bool BinaryBlob(const QModelIndex& index)
    {
        const auto* table = qobject_cast<const TIBTable*>(index.model());
        return table && IsBinaryBlob(*table, index.column());
    }
    // A text value whose bytes the connection's character set could not decode: its text is not the
    // value, so it is never edited (a write would replace the bytes).
    static bool Undecodable(const QModelIndex& index)
    {
        const auto* table = qobject_cast<const TIBTable*>(index.model());
        return table && !table->IsDecodable(index.row(), index.column());
    }
    // The text a line edit starts with: the formatted value, empty for NULL.
    QString EditText(const QModelIndex& index) const
    {
        return index.data(Qt::EditRole).isNull() ? QString() : DisplayText(index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (BinaryBlob(index) || Undecodable(index))
            return nullptr;
        // A line edit for every type: spin boxes would round scaled numbers to their own decimals.
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(m_refused.isValid() && m_refused == index ? m_refusedText : EditText(index));
            return;
        }
        TGridFormatDelegate::setEditorData(editor, index);
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        TGridFormatDelegate::initStyleOption(option, index);
        if (BinaryBlob(index) && !index.data(Qt::EditRole).isNull())
            option->text = QStringLiteral("(BLOB)");
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (!Write(editor, index) && m_page == GridPage)
            if (auto* edit = qobject_cast<QLineEdit*>(editor))
                KeepRefused(index, edit->text());
    }
    // True from a refused write of a cell until its cell is open again with the typed text.
    bool Refused() const { return m_refused.isValid(); }
    // Writes what the control holds when it differs from the row's value; false when the server
    // refused it (after its message).
    bool Write(QWidget* editor, const QModelIndex& index) const
    {
        QVariant value;
        return !HoldsChange(editor, index, &value) || m_view->PostValue(index.row(), index.column(), value);
    }
    // A press on a part of the window that takes no focus itself (a tool bar, the navigator, the title
    // bar with its close button) gives the focus to the child window's frame around this window, and a
    // control losing it would write its value before the pressed command runs: Cancel and close would
    // commit the edit they are meant to throw away. The focus stays with the control instead; the
    // command finds the edit open and settles it (Post writes it, Cancel and close drop it).
    //
    // A control of the form page that loses the focus because the window does (a message box, another
    // program) writes nothing either and keeps the focus for when the window is active again: a
    // refused value's message box would otherwise write it a second time, with a second message, and
    // the focus would go to the page around the control.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (m_page == FormPage && event->type() == QEvent::FocusOut
            && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
            return false;
        if (event->type() == QEvent::FocusOut && object->isWidgetType()
            && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
            auto* control = static_cast<QWidget*>(object);
            const QWidget* taker = QApplication::focusWidget();
            if (taker && taker != control && (taker == m_view || taker->isAncestorOf(m_view)) && control->isVisible()) {
                control->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
        return TGridFormatDelegate::eventFilter(object, event);
    }
    // True when the control holds another value than the row's: the value an edit would write, which
    // it gives in `value` (an emptied control is NULL).
    bool HoldsChange(QWidget* editor, const QModelIndex& index, QVariant* value = nullptr) const
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            const QString text = edit->text();
            if (value)
                *value = text.isEmpty() ? QVariant() : QVariant(text);
            return text != EditText(index);
        }
        if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
            // A memo shows some text in its own way (CR LF as one line end, a no-break space as a
            // blank) and gives that back: it holds an edit only when it differs from what it shows
            // for the row's value, or an untouched memo would rewrite the value; and what it writes
            // keeps the value's own characters where the user changed nothing.
            const QString text = memo->toPlainText();
            const QVariant current = index.data(Qt::EditRole);
            if (current.isNull()) {
                if (value)
                    *value = text.isEmpty() ? QVariant() : QVariant(text);
                return !text.isEmpty();
            }
            if (value)
                *value = text.isEmpty() ? QVariant() : QVariant(MemoText::Edited(current.toString(), text));
            return text != MemoText::Shown(current.toString());
        }
        if (auto* image = qobject_cast<TDBImage*>(editor)) {
            // An empty binary blob and NULL both show as no picture: only what the user did to the
            // control (a picture loaded, or cleared) is a change.
            if (value)
                *value = image->Picture().isEmpty() ? QVariant() : QVariant(image->Picture());
            return image->Modified();
        }
        const QByteArray property = editor->metaObject()->userProperty().name();
        QVariant held = editor->property(property.constData());
        if ((held.typeId() == QMetaType::QString && held.toString().isEmpty())
            || (held.typeId() == QMetaType::QByteArray && held.toByteArray().isEmpty()))
            held = QVariant();
        const QVariant current = index.data(Qt::EditRole);
        if (value)
            *value = held;
        return held.isNull() != current.isNull()
            || (!held.isNull()
                && (held.typeId() == QMetaType::QByteArray ? held.toByteArray() != current.toByteArray()
                                                            : held.toString() != current.toString()));
    }

private:
    // The grid closes a cell's editor after its value is written, and may have moved on to another
    // row: a value the server refused would be gone after its message. The cell opens again on its
    // row instead, holding what was typed, for its correction (Cancel or Escape drops it).
    void KeepRefused(const QModelIndex& index, const QString& text) const
    {
        m_refused = index;
        m_refusedText = text;
        QTimer::singleShot(0, m_view, [this] {
            if (!m_refused.isValid())
                return;
            QTableView* grid = m_view->Grid();
            grid->setCurrentIndex(m_refused);
            grid->edit(m_refused);
            m_refused = QPersistentModelIndex();
            m_refusedText.clear();
        });
    }

    TDataView* m_view;
    TPage m_page;
    mutable QPersistentModelIndex m_refused;
    mutable QString m_refusedText;
};

QFont FontFromOptions(const TFontData& f)
{
    QFont font(f.Name, f.Size > 0 ? f.Size : 9);
    font.setBold(f.Style & fsBold);
    font.setItalic(f.Style & fsItalic);
    font.setUnderline(f.Style & fsUnderline);
    font.setStrikeOut(f.Style & fsStrikeOut);
    return font;
}

} // namespace

TDataView::TDataView(QWidget* parent) : TBaseMDIForm(parent), ui(new Ui::TDataView)
{
    ui->setupUi(ClientArea());
    QToolBar* bar = ToolBar();
    bar->addAction(NewAction("CalcRecordCount", "CalcRecordCount", "Count Records", Qt::Key_F4));
    bar->addAction(NewAction("SortOrderAction", "Sort Order", "Sort Order", Qt::Key_F3));
    bar->addAction(NewAction("CancelSortingAction", "Cancel Sorting", "Cancel Sorting",
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)));
    connect(Action("CalcRecordCount"), &QAction::triggered, this, &TDataView::CalcRecordCountExecute);
    connect(Action("SortOrderAction"), &QAction::triggered, this, &TDataView::SortOrderActionExecute);
    connect(Action("CancelSortingAction"), &QAction::triggered, this, &TDataView::CancelSortingActionExecute);
    // Ends a read of the rest of the table (Last); enabled only while one runs.
    bar->addAction(NewAction("StopAction", "Stop", "Stop reading rows", {}));
    Action("StopAction")->setEnabled(false);
    connect(Action("StopAction"), &QAction::triggered, this, [this] { m_reader->Stop(); });
    m_reader = new TResultReader(this);
    ui->Grid->setItemDelegate(new PostingDelegate(this, PostingDelegate::GridPage));
    BuildNavigator();
}

void TDataView::BuildNavigator()
{
    MainImages::Init();   // the icon theme of the navigator's pictures
    auto* nav = new QToolBar(this);
    nav->setObjectName(QStringLiteral("Navigator"));
    nav->setIconSize(QSize(16, 16));
    struct Button {
        const char* name;
        const char* icon;
        const char* hint;
        QKeySequence key;
    };
    const Button buttons[] = {
        {"nbFirst", "go-first", "First record", {}},
        {"nbPrior", "go-previous", "Prior record", {}},
        {"nbNext", "go-next", "Next record", {}},
        {"nbLast", "go-last", "Last record", {}},
        {"nbInsert", "list-add", "Insert record", QKeySequence(Qt::Key_Insert)},
        {"nbDelete", "list-remove", "Delete record", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {"nbEdit", "document-edit", "Edit record", {}},
        {"nbPost", "dialog-ok-apply", "Post edit", {}},
        {"nbCancel", "dialog-cancel", "Cancel edit", {}},
        {"nbRefresh", "view-refresh", "Refresh data", {}},
    };
    for (const Button& b : buttons) {
        auto* a = new QAction(QIcon::fromTheme(QLatin1String(b.icon)), QLatin1String(b.hint), nav);
        a->setObjectName(QLatin1String(b.name));
        a->setToolTip(QLatin1String(b.hint));
        if (!b.key.isEmpty())   // the grid's own key (eventFilter), shown in the hint
            a->setToolTip(QStringLiteral("%1 (%2)").arg(QLatin1String(b.hint), b.key.toString(QKeySequence::NativeText)));
        nav->addAction(a);
    }
    auto find = [nav](const char* name) { return nav->findChild<QAction*>(QLatin1String(name)); };
    auto row = [this] { return CurrentRow(); };
    connect(find("nbFirst"), &QAction::triggered, this, [this] { MoveToRow(0); });
    connect(find("nbPrior"), &QAction::triggered, this, [this, row] { MoveToRow(qMax(0, row() - 1)); });
    connect(find("nbNext"), &QAction::triggered, this, [this, row] { MoveToRow(row() + 1); });
    connect(find("nbLast"), &QAction::triggered, this, [this] {
        if (m_table && ReadRestOfTable() == TResultReader::TOutcome::AllRead)
            MoveToRow(m_table->rowCount() - 1);
    });
    connect(find("nbInsert"), &QAction::triggered, this, [this] { InsertRecord(); });
    connect(find("nbDelete"), &QAction::triggered, this, [this] { DeleteRecord(); });
    connect(find("nbEdit"), &QAction::triggered, this, [this] {
        if (ui->Grid->currentIndex().isValid())
            ui->Grid->edit(ui->Grid->currentIndex());
    });
    connect(find("nbPost"), &QAction::triggered, this, [this] { PostRecord(); });
    connect(find("nbCancel"), &QAction::triggered, this, &TDataView::CancelRecord);
    connect(find("nbRefresh"), &QAction::triggered, this, [this] {
        if (!m_table || !PostRecord())
            return;
        ApplySort(m_sort);
    });
    ui->TopPanel->insertWidget(2, nav);
    ui->Grid->installEventFilter(this);
}

bool TDataView::eventFilter(QObject* watched, QEvent* event)
{
    // The grid's keys: Insert starts a new row, Ctrl+Delete deletes the current one (not while the
    // rest of the table is read, as the navigator's buttons).
    if (watched == ui->Grid && event->type() == QEvent::KeyPress && !m_reader->Reading()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            InsertRecord();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            DeleteRecord();
            return true;
        }
    }
    return TBaseMDIForm::eventFilter(watched, event);
}

TDataView::~TDataView()
{
    if (m_table)
        m_table->Close();
    try {
        if (m_tran && m_tran->Active())
            m_tran->Commit();   // every change was committed already; this only ends the reading
    } catch (const std::exception&) {
        // The connection may be gone; nothing uncommitted is left in the transaction.
    }
    delete ui;
}

QAction* TDataView::NewAction(const QString& name, const QString& caption, const QString& hint, const QKeySequence& key)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setShortcut(key);
    AddAction(a);
    return a;
}

QAction* TDataView::Action(const QString& name) const
{
    for (QAction* a : ActionList())
        if (a->objectName() == name)
            return a;
    if (auto* nav = findChild<QToolBar*>(QStringLiteral("Navigator")))
        return nav->findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
    return nullptr;
}

QTableView* TDataView::Grid() const { return ui->Grid; }
QString TDataView::RecordCountText() const { return ui->RCount->text(); }
QString TDataView::OrderByText() const { return ui->OrderByText->text(); }
QString TDataView::GetTabCaption() const { return TableName; }

void TDataView::OpenTable()
{
    TDBList* list = DBList();
    TIBDatabase* db = list && DBIndex >= 0 && DBIndex < list->Count() ? list->GetDatabase(DBIndex) : nullptr;
    if (!db || !db->Connected())
        throw EIBError(QStringLiteral("The database is not connected"));
    m_tran = std::make_unique<TIBTransaction>(db);
    m_tran->SetParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    m_tran->StartTransaction();
    m_table = std::make_unique<TIBTable>();
    m_table->SetDatabase(db);
    m_table->SetTransaction(m_tran.get());
    m_table->SetReadOnly(false);
    m_table->SetTableName(TableName);
    // A row the grid's scrolling reads and the server cannot give: told once the view is done.
    connect(m_table.get(), &TIBDataSet::FetchFailed, this,
            [](const QString& message) { MessageDlg(message, TMsgDlgType::Error, mbOK); }, Qt::QueuedConnection);
    m_table->Open();
    ui->Grid->setModel(m_table.get());
    FitResultColumns(ui->Grid);
    connect(ui->Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                CurrentRowChanged(current.row(), previous.row());
            });
    BuildFormView();
    ShowFirstRow();
    setWindowTitle(QStringLiteral("Data View on ") + TableName);
    ui->Pages->setCurrentIndex(0);
    OptionsChanged();
    TellOpenError();
}

void TDataView::TellOpenError()
{
    // A row of the first chunk the server could not give: the window shows the rows before it, and
    // the server's message follows once the window is on show.
    if (!m_table->FetchError().isEmpty())
        emit m_table->FetchFailed(m_table->FetchError());
}

void TDataView::BuildFormView()
{
    auto* form = new QWidget;
    m_mapper = new QDataWidgetMapper(this);
    m_mapper->setModel(m_table.get());
    m_mapper->setItemDelegate(new PostingDelegate(this, PostingDelegate::FormPage));
    m_mapper->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);   // a control posts as it loses the focus
    const QFontMetrics fm(font());
    int labelWidth = 0;
    const QStringList names = m_table->FieldNames().mid(0, m_table->DataFieldCount());
    for (const QString& n : names)
        labelWidth = qMax(labelWidth, fm.horizontalAdvance(n + u':'));
    int top = 5;
    for (int i = 0; i < names.size(); ++i) {
        auto* label = new QLabel(names[i] + u':', form);
        label->move(5, top);
        QWidget* editor;
        if (IsBinaryBlob(*m_table, i)) {
            auto* image = new TDBImage(form);
            image->resize(240, 180);
            connect(image, &TDBImage::Changed, this, [this, image] { emit m_mapper->itemDelegate()->commitData(image); });
            editor = image;
            top += image->height() + 10;
        } else if (m_table->FieldType(i) == 520) {   // a text blob
            auto* memo = new QPlainTextEdit(form);
            memo->setFont(FontFromOptions(Options().MemoFont));
            memo->resize(400, 50);
            editor = memo;
            top += 55;
        } else {
            auto* edit = new QLineEdit(form);
            edit->resize(200, edit->sizeHint().height());
            editor = edit;
            top += 25;
        }
        editor->move(labelWidth + 15, label->y());
        m_mapper->addMapping(editor, i);
    }
    form->setMinimumSize(labelWidth + 440, top + 10);
    ui->SB1->setWidget(form);
    connect(ui->Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, m_mapper,
            [this] { m_mapper->setCurrentIndex(CurrentRow()); });   // after a dropped new row, too
}

void TDataView::ShowFirstRow()
{
    // The grid's current row is the one the form page shows: the navigator moves on from there.
    if (m_mapper)
        m_mapper->toFirst();
    SelectRow(0);
}

bool TDataView::PostValue(int row, int column, const QVariant& value)
{
    if (!m_table)
        return false;
    try {
        m_table->UpdateRow(row, {{column, value}});
        if (row != m_table->InsertingRow())
            m_tran->CommitRetaining();
        return true;
    } catch (const EIBError& e) {
        ShowRefusal(e.Message());
        return false;
    }
}

void TDataView::ShowRefusal(const QString& message)
{
    try {
        m_tran->RollbackRetaining();
    } catch (const std::exception&) {
        // The refused statement changed nothing; the message below says what the server said.
    }
    MessageDlg(message, TMsgDlgType::Error, mbOK);
}

int TDataView::CurrentRow() const { return ui->Grid->currentIndex().row(); }

int TDataView::ExistingRow(int row)
{
    while (row >= m_table->rowCount() && m_table->canFetchMore())
        m_table->fetchMore();
    return qBound(0, row, m_table->rowCount() - 1);
}

void TDataView::SelectRow(int row)
{
    if (!m_table || m_table->rowCount() == 0)
        return;
    const int column = qMax(0, ui->Grid->currentIndex().column());
    ShowGridRow(ui->Grid, m_table->index(ExistingRow(row), column));
}

void TDataView::MoveToRow(int row)
{
    if (!m_table || m_table->rowCount() == 0)
        return;
    // The grid writes its open cell as its current row changes; a control of the form page keeps what
    // it holds while a navigator button is pressed, and the form would show the next row over it.
    // A value of the form page that the server refuses keeps the form on its row, for correction.
    row = ExistingRow(row);
    if (row != CurrentRow() && !CommitCellEditor())
        return;
    SelectRow(row);
}

TResultReader::TOutcome TDataView::ReadRestOfTable()
{
    using TOutcome = TResultReader::TOutcome;
    if (m_reader->Reading())
        return TOutcome::Stopped;
    if (!m_table->Active() || m_table->AllFetched())
        return TOutcome::AllRead;
    SetReading(true);
    TOutcome outcome = TOutcome::Stopped;
    QString error;
    try {
        outcome = m_reader->ReadToEnd(*m_table, [this](int rows) { ui->RCount->setText(QString::number(rows)); });
    } catch (const EIBError& e) {
        error = e.Message();   // the rows read before it stay
    }
    if (outcome == TOutcome::Gone) {
        QApplication::restoreOverrideCursor();
        return outcome;
    }
    SetReading(false);
    ui->RCount->setText(TResultReader::CountText(m_table->RecordCount(), outcome == TOutcome::AllRead));
    if (!error.isEmpty())
        MessageDlg(error, TMsgDlgType::Error, mbOK);
    return outcome;
}

void TDataView::SetReading(bool reading)
{
    // While the rest of the table is read, the commands that would move, change or reopen it rest;
    // Stop is the one that works.
    if (reading) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        QList<QAction*> actions = ActionList();
        if (auto* nav = findChild<QToolBar*>(QStringLiteral("Navigator")))
            actions += nav->actions();
        m_restingActions.Rest(actions, {BaseExitAction()});
    } else {
        m_restingActions.Wake();
        QApplication::restoreOverrideCursor();
    }
    Action("StopAction")->setEnabled(reading);
}

QWidget* TDataView::OpenCellEditor() const
{
    QWidget* w = QApplication::focusWidget();
    if (w && w != ui->Grid->viewport() && ui->Grid->viewport()->isAncestorOf(w))
        return w;
    // Open without the focus: after a message box the focus may be nowhere in the window (the grid
    // has no index widgets of its own, so a widget at its current cell is its editor).
    return ui->Grid->indexWidget(ui->Grid->currentIndex());
}

bool TDataView::CommitCellEditor()
{
    if (QWidget* editor = OpenCellEditor()) {
        // The cell closes as it does when another row is clicked; a value the server refused opens
        // again in its cell (PostingDelegate), and the row stays current.
        QMetaObject::invokeMethod(ui->Grid, "commitData", Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(ui->Grid, "closeEditor", Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
        return !static_cast<const PostingDelegate*>(ui->Grid->itemDelegate())->Refused();
    }
    // A control of the form page writes as it loses the focus, which a navigator button does not
    // take: what the controls hold is written now (an unchanged control writes nothing). This does
    // not depend on where the focus is: after a refusal's message the focus may be nowhere in the
    // window, and a value typed and refused is tried again by every Post and every move, never
    // dropped. A refused value stays in its control, which gets the focus for its correction.
    if (!m_mapper || ui->Pages->currentIndex() != 1 || m_mapper->currentIndex() < 0)
        return true;
    const auto* delegate = static_cast<const PostingDelegate*>(m_mapper->itemDelegate());
    for (int c = 0; c < m_table->DataFieldCount(); ++c)
        if (QWidget* control = m_mapper->mappedWidgetAt(c);
            control && !delegate->Write(control, m_table->index(m_mapper->currentIndex(), c))) {
            control->setFocus(Qt::OtherFocusReason);
            return false;
        }
    return true;
}

bool TDataView::Editing() const
{
    return OpenCellEditor() != nullptr || (m_table && m_table->Inserting()) || FormControlChanged();
}

bool TDataView::FormControlChanged() const
{
    if (!m_mapper || !m_table || m_mapper->currentIndex() < 0)
        return false;
    const auto* delegate = static_cast<const PostingDelegate*>(m_mapper->itemDelegate());
    for (int c = 0; c < m_table->DataFieldCount(); ++c)
        if (QWidget* control = m_mapper->mappedWidgetAt(c);
            control && delegate->HoldsChange(control, m_table->index(m_mapper->currentIndex(), c)))
            return true;
    return false;
}

bool TDataView::InsertRecord()
{
    if (!m_table || !PostRecord())
        return false;
    const int row = m_table->BeginInsert(qMax(0, CurrentRow()));
    const QModelIndex first = m_table->index(row, 0);
    ui->Grid->setCurrentIndex(first);
    ui->Grid->scrollTo(first);
    if (m_mapper)
        m_mapper->setCurrentIndex(row);
    // The cursor goes into the new row's first cell on the page shown, so that what the user types
    // next fills the row (the navigator's buttons take no focus themselves).
    QWidget* firstCell = ui->Pages->currentIndex() == 1 && m_mapper ? m_mapper->mappedWidgetAt(0) : ui->Grid;
    if (firstCell)
        firstCell->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TDataView::PostRecord()
{
    if (!m_table || !CommitCellEditor())
        return false;
    if (!m_table->Inserting())
        return true;
    if (!m_table->InsertEdited()) {
        // A new row nobody typed into is dropped, not written as a row of NULLs.
        m_table->CancelInsert();
        return true;
    }
    try {
        m_table->PostInsert();
        m_tran->CommitRetaining();
        return true;
    } catch (const EIBError& e) {
        ShowRefusal(e.Message());
        return false;
    }
}

void TDataView::CancelRecord()
{
    // What an open cell or a control of the form page holds is thrown away: the cell closes without
    // writing, the controls show the row's values again. (An Escape sent to the cell would come back
    // to this window's close action, and the cell would stay open to write on its next focus change.)
    if (QWidget* editor = OpenCellEditor()) {
        QMetaObject::invokeMethod(ui->Grid, "closeEditor", Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
        return;
    }
    if (FormControlChanged()) {
        m_mapper->revert();
        return;
    }
    if (m_table && m_table->Inserting()) {
        const int row = m_table->InsertingRow();
        m_table->CancelInsert();
        SelectRow(row);
    }
}

bool TDataView::DeleteRecord()
{
    const int row = CurrentRow();
    if (!m_table || row < 0)
        return false;
    if (row == m_table->InsertingRow()) {
        CancelRecord();
        return true;
    }
    if (MessageDlg(QStringLiteral("Delete record?"), TMsgDlgType::Confirmation, mbOKCancel) != mrOk)
        return false;
    try {
        m_table->DeleteRow(row);
        m_tran->CommitRetaining();
    } catch (const EIBError& e) {
        ShowRefusal(e.Message());
        return false;
    }
    SelectRow(row);
    return true;
}

void TDataView::CurrentRowChanged(int current, int previous)
{
    // Leaving the new row posts it; when the server refuses, the user is taken back to it.
    if (!m_table || !m_table->Inserting() || previous != m_table->InsertingRow() || current == previous)
        return;
    if (PostRecord())
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_table && m_table->Inserting())
            SelectRow(m_table->InsertingRow());
    });
}

void TDataView::ShowProperties()
{
    ShowOptionsDialog(3);
    ApplyDisplayFormats();
}

void TDataView::ApplyDisplayFormats()
{
    const TGridDisplayFormats formats = TGridDisplayFormats::FromOptions();
    for (QAbstractItemDelegate* d : {ui->Grid->itemDelegate(), m_mapper ? m_mapper->itemDelegate() : nullptr})
        if (auto* f = qobject_cast<TGridFormatDelegate*>(d))
            f->SetFormats(formats);
    ui->Grid->viewport()->update();
    if (m_mapper)
        m_mapper->revert();   // the form page's texts again, in the new formats
}

void TDataView::OptionsChanged()
{
    TBaseMDIForm::OptionsChanged();
    ui->Grid->setFont(FontFromOptions(Options().GridFont));
    ApplyDisplayFormats();
}

void TDataView::CalcRecordCountExecute()
{
    if (!m_table)
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    TIBTransaction tr(m_table->Database());
    try {
        tr.StartTransaction();
        TIBSQL q(m_table->Database());
        q.SetTransaction(&tr);
        q.SetSQL(QStringLiteral("select count(*) from ") + QuoteIdentifier(TableName, TNameKind::Stored));
        q.ExecQuery();
        ui->RCount->setText(q.Fields()[0].AsString());
        q.Close();
        tr.Commit();
    } catch (const EIBError& e) {
        if (tr.Active())
            tr.Rollback();
        QApplication::restoreOverrideCursor();
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
        return;
    }
    QApplication::restoreOverrideCursor();
}

void TDataView::ApplySort(const TSortFields& sort)
{
    if (m_reader->Reading())
        return;   // the table is not reopened under the read
    m_sort = sort;
    ui->OrderByText->setText(QStringLiteral("ORDER BY: ") + SortText(m_sort));
    if (!m_table)
        return;
    m_table->SetSortFields(m_sort);
    try {
        m_table->Reopen();
        TellOpenError();
    } catch (const EIBError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    }
    ShowFirstRow();
}

void TDataView::SortOrderActionExecute()
{
    if (!m_table)
        return;
    TFormSort dialog(m_table->FieldNames().mid(0, m_table->DataFieldCount()), m_sort, this);
    if (dialog.exec() == QDialog::Accepted)
        ApplySort(dialog.Sort());
    setFocus();
}

void TDataView::CancelSortingActionExecute() { ApplySort({}); }

bool TDataView::FormCloseQuery()
{
    // Escape while a cell is being edited or a new row is entered cancels that edit; the next one
    // closes the window.
    if (Editing()) {
        CancelRecord();
        return false;
    }
    m_reader->Stop();   // a read of the rest of the table ends with the window
    return true;
}

bool TDataView::BreakOffWork(QDeadlineTimer)
{
    // The read runs on this thread, between chunks: it ends once the end lets it.
    m_reader->Stop();
    return true;
}

void TDataView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_1) {
        ui->Pages->setCurrentIndex(0);
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_2) {
        ui->Pages->setCurrentIndex(1);
        return;
    }
    TBaseMDIForm::keyPressEvent(event);
}
