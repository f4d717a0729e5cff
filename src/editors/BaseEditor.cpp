/*
 * Supplies the frame shared by the object editors: Compile and Close, Compile and to-do actions on
 * the toolbar and File menu, the Edit, Metadata and Description pages, and a modified state that
 * enables the two compile actions. Compile is always reached through CompileShowingErrors, which
 * shows any exception and marks the metadata cache stale; on success the actions clear the
 * modified state, treat the object as existing and update the tab. Explorer notification and
 * full-metadata display go through process-wide hooks that are empty until set and tested before
 * each use. Activation makes the editor's database current in the data module and object list.
 */
#include "editors/BaseEditor.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include "core/CustomEvents.h"
#include "core/DBList.h"
#include "core/DataM.h"
#include "core/Dialogs.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "model/DBObjects.h"
#include "model/MetadataCache.h"
#include "model/SQLObject.h"
#include "windowbase/ImageList.h"
#include "windowbase/MDIHost.h"
#include "windowbase/ObjectEditorRegistry.h"
#include "windowbase/OptionsHook.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"
#include "sqltools/SynKestrinSyn.h"
#include "sqltools/TDList.h"
#include "sqltools/ToDoFile.h"

namespace {

// Function-local statics are created on first use, so setting a hook early cannot reach an
// unconstructed object; an empty function means no hook.
std::function<QObject*()>& ExplorerWindowHook()
{
    static std::function<QObject*()> hook;
    return hook;
}

std::function<void(QObject*, const TExplorerNodeRef&)>& ExplorerRefreshHook()
{
    static std::function<void(QObject*, const TExplorerNodeRef&)> hook;
    return hook;
}

std::function<void(const QString&, const QString&)>& FullMetadataHook()
{
    static std::function<void(const QString&, const QString&)> hook;
    return hook;
}

} // namespace

TExplorerNodeRef TExplorerNodeRef::FromItem(const QTreeWidgetItem* item, int dbIndex)
{
    TExplorerNodeRef ref;
    ref.DBIndex = dbIndex;
    // Walks from the item up to its top-level ancestor, prepending each first-column text so Path
    // reads root first; a null item leaves Path empty.
    for (const QTreeWidgetItem* i = item; i; i = i->parent())
        ref.Path.prepend(i->text(0));
    return ref;
}

void SetExplorerWindowHook(std::function<QObject*()> hook)
{
    ExplorerWindowHook() = std::move(hook);
}

void SetExplorerRefreshHook(std::function<void(QObject* sender, const TExplorerNodeRef& node)> hook)
{
    ExplorerRefreshHook() = std::move(hook);
}

TBaseObjectEditor::TBaseObjectEditor(QWidget* parent) : TBaseMDIForm(parent)
{
    setObjectName(QStringLiteral("BaseObjectEditor"));
    setWindowTitle(QStringLiteral("BaseObjectEditor"));
    BuildActions();
    BuildPages();
    BuildFileMenu();
}

TBaseObjectEditor::~TBaseObjectEditor()
{
    // The to-do list opened from this editor goes with it.
    if (m_toDoList)
        m_toDoList->CloseWindow();
}

void TBaseObjectEditor::BuildActions()
{
    m_saveAction = NewEditorAction(this, "SaveAction", QStringLiteral("Compile and Close"), 2);
    m_saveAction->setShortcut(Qt::Key_F2);
    m_compileAction = NewEditorAction(this, "CompileAction", QStringLiteral("Compile"), 3);
    m_compileAction->setShortcut(Qt::Key_F9);
    m_toDoItemAddAction = NewEditorAction(this, "ToDoItemAddAction", QStringLiteral("New To-Do List Record"), 114);
    m_showToDoListAction = NewEditorAction(this, "ShowToDoListAction", QStringLiteral("View To-Do List on this Object"), 115);
    for (QAction* a : {m_saveAction, m_compileAction, m_toDoItemAddAction, m_showToDoListAction})
        AddAction(a);
    connect(m_saveAction, &QAction::triggered, this, &TBaseObjectEditor::SaveActionExecute);
    connect(m_compileAction, &QAction::triggered, this, &TBaseObjectEditor::CompileActionExecute);
    connect(m_toDoItemAddAction, &QAction::triggered, this, &TBaseObjectEditor::ToDoItemAddActionExecute);
    connect(m_showToDoListAction, &QAction::triggered, this, &TBaseObjectEditor::ShowToDoListActionExecute);

    // Compile and Close, Compile | New To-Do, View To-Do | then the base's Properties | Close.
    QToolBar* bar = ToolBar();
    // Inserting before the existing first action puts these ahead of the base form's own actions;
    // with an empty bar first is null and insertAction appends.
    QAction* first = bar->actions().isEmpty() ? nullptr : bar->actions().first();
    bar->insertAction(first, m_saveAction);
    bar->insertAction(first, m_compileAction);
    bar->insertSeparator(first);
    bar->insertAction(first, m_toDoItemAddAction);
    bar->insertAction(first, m_showToDoListAction);
    m_toolSeparator = bar->insertSeparator(first);
}

void TBaseObjectEditor::BuildPages()
{
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("PagesEditor"));
    layout->addWidget(m_pages);

    m_tabEdit = new QWidget(m_pages);
    m_tabEdit->setObjectName(QStringLiteral("TabEdit"));
    m_pages->addTab(m_tabEdit, QStringLiteral(" Edit "));

    m_tabMetadata = new QWidget(m_pages);
    m_tabMetadata->setObjectName(QStringLiteral("TabMetadata"));
    auto* metaLayout = new QVBoxLayout(m_tabMetadata);
    metaLayout->setContentsMargins(0, 0, 0, 0);
    m_metadataText = new TSynEditKestrin(m_tabMetadata);
    m_metadataText->setObjectName(QStringLiteral("MetadataText"));
    // Highlighting is applied only when a shared syntax object exists.
    if (SharedSyntax())
        m_metadataText->SetHighlighter(SharedSyntax());
    metaLayout->addWidget(m_metadataText);
    m_pages->addTab(m_tabMetadata, QStringLiteral(" Metadata"));

    m_tabDescription = new QWidget(m_pages);
    m_tabDescription->setObjectName(QStringLiteral("TabDescription"));
    auto* descLayout = new QVBoxLayout(m_tabDescription);
    descLayout->setContentsMargins(0, 0, 0, 0);
    m_description = new QPlainTextEdit(m_tabDescription);
    m_description->setObjectName(QStringLiteral("Description"));
    descLayout->addWidget(m_description);
    m_pages->addTab(m_tabDescription, QStringLiteral(" Description"));

    m_pages->setCurrentIndex(0);
    // Connected after the tabs are added and the first selected, so building the pages never
    // triggers a metadata rebuild.
    connect(m_pages, &QTabWidget::currentChanged, this, &TBaseObjectEditor::PagesEditorChange);
    connect(m_description, &QPlainTextEdit::textChanged, this, &TBaseObjectEditor::DescriptionChange);
}

void TBaseObjectEditor::BuildFileMenu()
{
    m_fileMenu = new QMenu(QStringLiteral("&File"), this);
    m_fileMenu->setObjectName(QStringLiteral("FileMenu"));
    m_fileMenu->addAction(m_saveAction);
    m_fileMenu->addAction(m_compileAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(BasePropertiesAction());
    m_fileMenu->addAction(BaseExitAction());
    // The main window's Exit is added only when there is an MDI host offering one.
    if (TMDIHost* host = MDIHost())
        if (QAction* exit = host->MainExitAction()) {
            m_fileMenu->addSeparator();
            m_fileMenu->addAction(exit);
        }
    AddMergedMenu(m_fileMenu);
}

void TBaseObjectEditor::SetupFromRequest(const TObjectEditorRequest& request)
{
    IsNew = request.IsNew;
    ObjectName = request.ObjectName;
    DBIndex = request.DBIndex;
    SQLDialect = request.SQLDialect;
    ExplorerNode = TExplorerNodeRef::FromItem(request.ExplorerNode, request.DBIndex);
}

void TBaseObjectEditor::MarkModified()
{
    Modified = true;
    m_saveAction->setEnabled(true);
    m_compileAction->setEnabled(true);
}

void TBaseObjectEditor::MarkUnmodified()
{
    Modified = false;
    m_saveAction->setEnabled(false);
    m_compileAction->setEnabled(false);
}

void TBaseObjectEditor::LoadObject()
{
    if (SQLObject)
        SetDescriptionText(SQLObject->Description);
    MarkUnmodified();
}

void TBaseObjectEditor::InitEditor()
{
    OptionsChanged();
}

QString TBaseObjectEditor::GetTabCaption() const
{
    return IsNew ? QStringLiteral("New Object") : ObjectName;
}

void TBaseObjectEditor::ShowProperties()
{
    TBaseMDIForm::ShowProperties();
    ShowOptionsDialog(0);
}

void TBaseObjectEditor::SetDescriptionText(const QString& text)
{
    // Blocking signals keeps loading from firing DescriptionChange, which would mark the editor
    // modified; the earlier block state is restored rather than forced off.
    const bool blocked = m_description->blockSignals(true);
    m_description->setPlainText(text);
    m_description->blockSignals(blocked);
    // This stored copy is what DescriptionStatements compares the edited text against.
    m_storedDescription = text;
}

QList<TEditorStatement> TBaseObjectEditor::DescriptionStatements(const QString& objectType, const QString& quotedName,
                                                                 bool newObject) const
{
    const QString edited = m_description->toPlainText();
    // A new object compares against an empty description, so any text yields a statement; an
    // unchanged description yields none.
    if (SameDescription(newObject ? QString() : m_storedDescription, edited))
        return {};
    return {TEditorStatement{CommentStatement(objectType, quotedName, edited)}};
}

void TBaseObjectEditor::DescriptionStored()
{
    m_storedDescription = m_description->toPlainText();
}

QString TBaseObjectEditor::SQLNameOf(const QString& typedName) const
{
    // An existing object's name is used in its stored form; a new name is quoted as typed, unless
    // the user already wrapped it in double quotes, which passes through unchanged.
    if (!IsNew)
        return QuoteIdentifier(ObjectName, TNameKind::Stored, SQLDialect);
    const QString name = typedName.trimmed();
    if (name.startsWith(QLatin1Char('"')))
        return name;
    return QuoteIdentifier(name, TNameKind::Typed, SQLDialect);
}

QString TBaseObjectEditor::StoredNameOf(const QString& typedName) const
{
    return IsNew ? StoredObjectName(SQLNameOf(typedName), SQLDialect) : ObjectName;
}

void TBaseObjectEditor::ShowFullMetadata(const QString& caption, const QString& text)
{
    if (FullMetadataHook()) {
        FullMetadataHook()(caption, text);
    } else {
        TSQLTextPreview preview(this);
        preview.SQLText()->SetText(text);
        preview.setWindowTitle(caption);
        preview.exec();
    }
    // Focus returns to the editor after either the hook or the preview.
    setFocus();
}

void TBaseObjectEditor::SetFullMetadataHook(std::function<void(const QString& caption, const QString& text)> hook)
{
    FullMetadataHook() = std::move(hook);
}

bool TBaseObjectEditor::IsValidObjectName(const QString& name) const
{
    // With SQLDialect 3 any name is accepted.
    return IsValidIdentifier(name) || SQLDialect == 3;
}

bool TBaseObjectEditor::CheckNameField(QLineEdit* field, const QString& invalidSuffix)
{
    if (IsValidObjectName(field->text()))
        return true;
    ErrorBox(QLatin1Char('"') + field->text() + QLatin1Char('"') + invalidSuffix);
    field->setFocus();
    return false;
}

void TBaseObjectEditor::FormActivate()
{
    // The global dialect follows whichever editor is activated; with a negative DBIndex the
    // database selection is left as it is.
    CurrentSQLDialect = SQLDialect;
    if (DBIndex < 0)
        return;
    if (DM())
        DM()->SelectDatabase(DBIndex);
    if (DBObjects())
        DBObjects()->SetCurrentDatabase(DBIndex);
}

bool TBaseObjectEditor::CompileShowingErrors()
{
    // A compile reaches the database at several points (reading the object as it is now, the
    // statements, the reload afterwards); whatever the server answers there is shown, and the editor
    // keeps its changes for another try. Whatever the outcome, the definitions the explorer keeps for
    // its preview are read again: a compile may have changed the database even when it failed.
    const auto dropCachedDefinitions = qScopeGuard([this] {
        if (MetadataCache())
            MetadataCache()->MarkStale(DBIndex);
    });
    try {
        return Compile();
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

void TBaseObjectEditor::CompileActionExecute()
{
    // On failure the editor stays modified and keeps IsNew.
    if (!CompileShowingErrors())
        return;
    MarkUnmodified();
    IsNew = false;
    UpdateWindowTab();
}

void TBaseObjectEditor::SaveActionExecute()
{
    if (!CompileShowingErrors())
        return;
    MarkUnmodified();
    IsNew = false;
    // The window is closed before the explorer window returned by the hook is given
    // ObjectCompiledEvent.
    CloseWindow();
    if (ExplorerWindowHook())
        PostCustomEvent(ExplorerWindowHook()(), ObjectCompiledEvent);
}

bool TBaseObjectEditor::FormCloseQuery()
{
    if (!Modified)
        return true;
    // Yes closes only if the compile succeeds, No discards the changes, and any other answer keeps
    // the window open.
    switch (MessageDlg(QStringLiteral("Save changes ?"), TMsgDlgType::Warning, mbYesNoCancel, mbYes)) {
    case mrYes:
        return CompileShowingErrors();
    case mrNo:
        return true;
    default:
        return false;
    }
}

void TBaseObjectEditor::PagesEditorChange(int index)
{
    // Only a switch to the Metadata page does work: the editor's fields are stored into SQLObject
    // first so the DDL shows unsaved edits.
    if (m_pages->widget(index) != m_tabMetadata || !SQLObject)
        return;
    StoreToObject();
    QString ddl;
    SQLObject->GetDDL(ddl);
    m_metadataText->SetText(ddl);
}

void TBaseObjectEditor::DescriptionChange()
{
    // Every description edit marks the editor modified, enabling both compile actions.
    if (SQLObject)
        SQLObject->Description = m_description->toPlainText();
    MarkModified();
}

TTDList* TBaseObjectEditor::ToDoListWindow() const
{
    return m_toDoList;
}

QString TBaseObjectEditor::ToDoFileName() const
{
    const QString alias = DBList() ? DBList()->GetAlias(DBIndex) : QString();
    return TTDObject::FileNameFor(Options().ToDoListPath, alias);
}

void TBaseObjectEditor::ToDoItemAddActionExecute()
{
    ToDoItem item;
    item.ObjectType = quint8(SQLObject ? SQLObject->GetObjectKind() : ToDoNoObject);
    item.ObjectName = ObjectName.left(255);
    item.Priority = 0;
    try {
        // The to-do file is opened for this call only; a file error is shown instead of
        // propagating.
        TTDObject list(ToDoFileName(), DBIndex);
        list.AddItem(item);
    } catch (const EToDoFileError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    }
}

void TBaseObjectEditor::ShowToDoListActionExecute()
{
    // An open to-do list is brought forward instead of opening a second; the first one found is
    // used, whichever editor opened it.
    if (TMDIHost* host = MDIHost())
        for (QWidget* w : host->ChildWindows())
            if (auto* list = qobject_cast<TTDList*>(w)) {
                list->activateWindow();
                list->setFocus();
                if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
                    sub->setFocus();
                return;
            }
    try {
        auto file = std::make_unique<TTDObject>(ToDoFileName(), DBIndex);
        const QString alias = DBList() ? DBList()->GetAlias(DBIndex) : QString();
        // The list window takes the file; m_toDoList keeps a pointer so the destructor can close
        // the window.
        m_toDoList = new TTDList(std::move(file), alias);
        m_toDoList->ShowAsChild();
    } catch (const EToDoFileError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    }
}

bool TBaseObjectEditor::event(QEvent* event)
{
    // Outside an MDI area the window's own activation runs FormActivate; inside one, the
    // sub-window's aboutToActivate does, connected in showEvent.
    if (event->type() == QEvent::WindowActivate && !qobject_cast<QMdiSubWindow*>(parentWidget()))
        FormActivate();
    return TBaseMDIForm::event(event);
}

void TBaseObjectEditor::FormShow()
{
    TBaseMDIForm::FormShow();
    // Only a new object puts focus on its name field, and only when NameField returns one.
    if (QWidget* name = IsNew ? NameField() : nullptr)
        name->setFocus();
}

void TBaseObjectEditor::showEvent(QShowEvent* event)
{
    TBaseMDIForm::showEvent(event);
    // The connection is made once, on the first show that finds an MDI sub-window as parent.
    if (m_activationConnected)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        connect(sub, &QMdiSubWindow::aboutToActivate, this, &TBaseObjectEditor::FormActivate);
        m_activationConnected = true;
        // The area places the window where there is room, shrinking it to fit there; afterwards it gets
        // its own size back as far as the area allows, moved so that it is wholly visible.
        QTimer::singleShot(0, this, &TBaseObjectEditor::FitIntoClientArea);
        // The sub-window may already be active before the connection exists, so activation runs
        // directly in that case.
        if (sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub)
            FormActivate();
    }
}

void TBaseObjectEditor::SetInitialSize(int width, int height)
{
    m_initialSize = QSize(width, height);
    resize(m_initialSize);
}

void TBaseObjectEditor::FitIntoClientArea()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    // A maximized or minimized window, or one outside an MDI area, keeps its geometry.
    if (!area || sub->isMaximized() || sub->isMinimized())
        return;
    const QSize room = area->viewport()->size();
    if (room.isEmpty())
        return;
    // The wanted outer size adds the sub-window frame to the initial size; 600x400 requested with
    // an 8x30 frame gives 608x430. Without an initial size the current size is kept.
    QSize wanted = m_initialSize.isValid() ? m_initialSize + (sub->size() - size()) : sub->size();
    // Bounded last, so the viewport wins over the minimum size hint when they conflict.
    wanted = wanted.expandedTo(sub->minimumSizeHint()).boundedTo(room);
    sub->resize(wanted);
    // Shifts the window back so its far edges lie inside the viewport: x 500, width 608 and room
    // 1000 give x 392; qMax keeps the upper bound non-negative when the window fills the viewport.
    sub->move(qBound(0, sub->x(), qMax(0, room.width() - sub->width())),
              qBound(0, sub->y(), qMax(0, room.height() - sub->height())));
}

void TBaseObjectEditor::InsertAbovePages(QWidget* widget)
{
    // Relies on BuildPages having given the client area a QVBoxLayout; the widget goes directly
    // above the tab widget.
    auto* layout = qobject_cast<QVBoxLayout*>(ClientArea()->layout());
    layout->insertWidget(layout->indexOf(m_pages), widget);
}

void TBaseObjectEditor::UpdateLinkWords()
{
    if (SharedSyntax() && DBObjects())
        SharedSyntax()->SetLinkwords(DBObjects()->GetRelationsAndProcedures().Names());
}

void TBaseObjectEditor::AddEditorToolAction(QAction* action)
{
    // Editor-specific actions go before Compile and Close, at the start of the toolbar.
    ToolBar()->insertAction(m_saveAction, action);
    AddAction(action);
}

void TBaseObjectEditor::HidePage(QWidget* page)
{
    const int i = m_pages->indexOf(page);
    // A page no longer among the tabs is only hidden.
    if (i >= 0)
        m_pages->removeTab(i);
    page->hide();
}

void TBaseObjectEditor::ObjectCreated()
{
    // Asks for the object list to be reloaded and, when the editor came from an explorer node, for
    // that node to be refreshed; then the object counts as existing.
    if (DBObjects())
        DBObjects()->SetReloadRequested(true);
    if (ExplorerRefreshHook() && !ExplorerNode.IsEmpty())
        ExplorerRefreshHook()(this, ExplorerNode);
    IsNew = false;
    UpdateWindowTab();
}

void TBaseObjectEditor::ObjectCreated(const QString& storedName)
{
    ObjectName = storedName;
    ObjectCreated();
}

QAction* TBaseObjectEditor::NewEditorAction(QObject* owner, const char* name, const QString& caption, int image)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(caption);
    a->setIcon(MainImages::Icon(image));
    return a;
}

void TBaseObjectEditor::ShowReadOnly(QLineEdit* edit) const
{
    edit->setReadOnly(true);
    QPalette p = edit->palette();
    // The field takes the window color as its background so it reads as a label rather than an
    // input.
    p.setColor(QPalette::Base, palette().color(QPalette::Window));
    edit->setPalette(p);
}

void TBaseObjectEditor::ErrorBox(const QString& text)
{
    MessageDlg(text, TMsgDlgType::Error, mbOK);
}
