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
#include <QToolBar>

#include "core/DBList.h"
#include "core/Dialogs.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBTable.h"
#include "shell/base/OptionsHook.h"
#include "ui_Data_View.h"

namespace {

// Writes a grid edit through the window, which commits it or shows the server's refusal.
class PostingDelegate : public QStyledItemDelegate {
public:
    PostingDelegate(TDataView* view) : QStyledItemDelegate(view), m_view(view) {}
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QByteArray property = editor->metaObject()->userProperty().name();
        QVariant value = editor->property(property.constData());
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            value = QVariant();   // an emptied cell is NULL
        m_view->PostValue(index.row(), index.column(), value);
    }

private:
    TDataView* m_view;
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
    ui->Grid->setItemDelegate(new PostingDelegate(this));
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
    m_table->Open();
    ui->Grid->setModel(m_table.get());
    BuildFormView();
    setWindowTitle(QStringLiteral("Data View on ") + TableName);
    ui->Pages->setCurrentIndex(0);
    OptionsChanged();
}

void TDataView::BuildFormView()
{
    auto* form = new QWidget;
    m_mapper = new QDataWidgetMapper(this);
    m_mapper->setModel(m_table.get());
    m_mapper->setItemDelegate(new PostingDelegate(this));
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    const QFontMetrics fm(font());
    int labelWidth = 0;
    const QStringList names = m_table->FieldNames().mid(0, m_table->DataFieldCount());
    for (const QString& n : names)
        labelWidth = qMax(labelWidth, fm.horizontalAdvance(n + u':'));
    int top = 5;
    for (int i = 0; i < names.size(); ++i) {
        auto* label = new QLabel(names[i] + u':', form);
        label->move(5, top);
        const int type = m_table->FieldType(i);
        const bool blob = type == 520;   // SQL_BLOB
        QWidget* editor;
        if (blob) {
            auto* memo = new QPlainTextEdit(form);
            memo->setFont(FontFromOptions(Options().MemoFont));
            memo->resize(400, 50);
            editor = memo;
            top += 55;
        } else {
            auto* edit = new QLineEdit(form);
            edit->resize(200, edit->sizeHint().height());
            connect(edit, &QLineEdit::editingFinished, m_mapper, &QDataWidgetMapper::submit);
            editor = edit;
            top += 25;
        }
        editor->move(labelWidth + 15, label->y());
        m_mapper->addMapping(editor, i);
    }
    form->setMinimumSize(labelWidth + 440, top + 10);
    ui->SB1->setWidget(form);
    connect(ui->Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, m_mapper,
            [this](const QModelIndex& i) { m_mapper->setCurrentIndex(i.row()); });
    m_mapper->toFirst();
}

bool TDataView::PostValue(int row, int column, const QVariant& value)
{
    if (!m_table)
        return false;
    try {
        m_table->UpdateRow(row, {{column, value}});
        m_tran->CommitRetaining();
        return true;
    } catch (const EIBError& e) {
        try {
            m_tran->RollbackRetaining();
        } catch (const std::exception&) {
            // The refused statement changed nothing; the message below says what the server said.
        }
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
        return false;
    }
}

void TDataView::ShowProperties()
{
    ShowOptionsDialog(3);
    ApplyDisplayFormats();
}

void TDataView::ApplyDisplayFormats()
{
    // The grid shows the server's text of each value; the options' display formats are not applied.
}

void TDataView::OptionsChanged()
{
    TBaseMDIForm::OptionsChanged();
    ui->Grid->setFont(FontFromOptions(Options().GridFont));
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
    m_sort = sort;
    ui->OrderByText->setText(QStringLiteral("ORDER BY: ") + SortText(m_sort));
    if (!m_table)
        return;
    m_table->SetSortFields(m_sort);
    try {
        m_table->Reopen();
    } catch (const EIBError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    }
    if (m_mapper)
        m_mapper->toFirst();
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
    // Escape while a cell is being edited cancels that edit; the next one closes the window.
    // A cell editor is a child of the grid's viewport that has the focus; Escape to it reverts the cell.
    QWidget* w = QApplication::focusWidget();
    if (w && w != ui->Grid->viewport() && ui->Grid->viewport()->isAncestorOf(w)) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
        return false;
    }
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
