/*
 * Walks the saving of an edited table through a fixed row of pages: constraints to drop (MT1), the
 * ALTER statement (DDL1), constraints to create (MT3), saving the descriptions, then preparing and
 * running a migration script for fields changed with "Keep Data". The database work lies in Steps
 * (TTableCompileSteps). The wizard hands it the two constraint tables and callbacks for step
 * errors, event pumping and the threaded data check. After the dialog is shown, a posted event
 * picks the first page that has work. Each Next click runs the current page's step through RunStep
 * and moves to the next page with work. Any reject, whether from Cancel, a step error or an
 * unexpected exception, first tries to put back keys dropped earlier.
 */
#include "editors/EditTable_Compile.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/CustomEvents.h"
#include "core/DataM.h"
#include "core/Dialogs.h"
#include "core/Logger.h"
#include "editors/DataCheckRun.h"
#include "editors/MigrationTools.h"
#include "editors/ScriptErrorForm.h"
#include "platform/ibx/IBError.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"

namespace {

// One hook shared by every wizard, held in a function-local static so it starts empty. While it is
// set, ShowPreview hands caption and text to it instead of opening the preview dialog.
std::function<void(const QString&, const QString&)>& PreviewHook()
{
    static std::function<void(const QString&, const QString&)> hook;
    return hook;
}

// Word wrap gives these labels a height that depends on the width, which KeepWrappedLinesWhole
// depends on when it works out the smallest height.
QLabel* Label(const QString& text, QWidget* parent, const QString& name = QString())
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

// A line of the header. It does not wrap: each is short, and a wrapped label got the height of one line
// when the wizard was made small, which cut it through the middle. Unwrapped, the lines set the wizard's
// smallest width instead.
QLabel* HeaderLine(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

} // namespace

TTableCompilationWizard::TTableCompilationWizard(QWidget* parent) : QDialog(parent)
{
    setObjectName("TableCompilationWizard");
    setWindowTitle("Saving Table Changes");
    // MT1 lists constraints to drop and MT3 constraints to create. Both get the same two string
    // columns of 31 characters and are opened here, so rows can be added before any page shows
    // them.
    for (TdxMemData* d : {&MT1, &MT3}) {
        d->AddField("CType", TMemFieldType::String, 31, "Constraint Type");
        d->AddField("CName", TMemFieldType::String, 31, "Constraint Name");
        d->Open();
    }
    // Steps works on the wizard's own tables through these pointers, so they stay valid for as
    // long as Steps lives.
    Steps.MT1 = &MT1;
    Steps.MT3 = &MT3;
    // A failed step shows its message and rejects the wizard, and the reject also tries to put
    // back dropped keys.
    Steps.OnStepError = [this](const QString& caption, const QString& text) { StepError(caption, text); };
    Steps.ProcessEvents = [this] { ProcessPendingEvents(); };
    // The rows are read on a thread of their own: the window goes on, and Stop breaks the reading off.
    Steps.RunCheck = [this](const std::function<QStringList()>& work) {
        // Until the wizard is visible, the check's window hangs on the wizard's parent instead of
        // the hidden dialog.
        return RunDataCheck(isVisible() ? this : parentWidget(), Steps.TableName, work);
    };

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildHeader());
    BuildPages();
    layout->addWidget(Pages, 1);
    auto* buttons = new QHBoxLayout;
    BackBtn = new QPushButton("Back", this);
    BackBtn->setObjectName("BackBtn");
    BackBtn->hide();
    NextBtn = new QPushButton("&Next", this);
    NextBtn->setObjectName("NextBtn");
    NextBtn->setDefault(true);
    CancelBtn = new QPushButton("&Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton("&Help", this);
    HelpBtn->setObjectName("HelpBtn");
    buttons->addStretch();
    for (QPushButton* b : {BackBtn, NextBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    AniTimer = new QTimer(this);
    AniTimer->setObjectName("AniTimer");
    AniTimer->setInterval(100);
    // The frames must exist before PrepareScriptBtnClick starts AniTimer; AniTimerTimer does
    // nothing while the list is empty.
    BuildAnimation();

    connect(NextBtn, &QPushButton::clicked, this, &TTableCompilationWizard::NextBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PrepareScriptBtn, &QPushButton::clicked, this, &TTableCompilationWizard::PrepareScriptBtnClick);
    connect(ReviewScriptBtn, &QPushButton::clicked, this, &TTableCompilationWizard::ReviewScriptBtnClick);
    connect(ShowResultsBtn, &QPushButton::clicked, this, &TTableCompilationWizard::ShowResultsBtnClick);
    connect(AniTimer, &QTimer::timeout, this, &TTableCompilationWizard::AniTimerTimer);
    // Every page change bolds the matching header line, and arriving on page 3 starts saving the
    // descriptions.
    connect(Pages, &QStackedWidget::currentChanged, this, &TTableCompilationWizard::PagesChange);
    resize(560, 460);
}

TTableCompilationWizard::~TTableCompilationWizard() = default;

QWidget* TTableCompilationWizard::BuildHeader()
{
    auto* panel = new QWidget(this);
    auto* v = new QVBoxLayout(panel);
    QLabel* welcome = HeaderLine("Welcome to the Table Update Wizard !", panel);
    QFont f = welcome->font();
    f.setBold(true);
    welcome->setFont(f);
    v->addWidget(welcome);
    v->addWidget(HeaderLine("To carefully save all changes we must perform the following steps:", panel));
    for (const char* s : {"- drop all changed or removed constraints", "- alter table fields",
                          "- create all changed or created constraints"})
        m_stepLabels.append(HeaderLine(s, panel));
    for (int i = 0; i < 3; ++i)
        v->addWidget(m_stepLabels[i]);
    v->addWidget(HeaderLine("If you have changed any fields with \"Keep Data\" flag we must:", panel));
    for (const char* s : {"- Prepare Update Script", "- Execute Update Script"}) {
        m_stepLabels.append(HeaderLine(s, panel));
        v->addWidget(m_stepLabels.last());
    }
    return panel;
}

// The grid shows the memory table directly as its model and cannot be edited.
QWidget* TTableCompilationWizard::BuildGridPage(const QString& caption, TdxMemData* data)
{
    auto* page = new QWidget(Pages);
    auto* v = new QVBoxLayout(page);
    v->addWidget(Label(caption, page));
    auto* grid = new QTableView(page);
    grid->setModel(data);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(grid);
    return page;
}

// The order of addWidget calls fixes the page indices that SelectFirstPage, PagesChange and
// NextStep use: 0 drop, 1 DDL, 2 create, 3 saving, 4 prepare script, 5 run script.
void TTableCompilationWizard::BuildPages()
{
    Pages = new QStackedWidget(this);
    Pages->setObjectName("Pages");
    QWidget* drop = BuildGridPage("Constrains to Drop:", &MT1);
    drop->setObjectName("DropConstraintsPage");
    drop->setWindowTitle("Drop Constrains");
    Pages->addWidget(drop);

    auto* change = new QWidget(Pages);
    change->setWindowTitle("Change Table");
    auto* cv = new QVBoxLayout(change);
    cv->addWidget(Label("DDL Statement:", change));
    DDL1 = new QPlainTextEdit(change);
    DDL1->setObjectName("DDL1");
    cv->addWidget(DDL1);
    Pages->addWidget(change);

    QWidget* create = BuildGridPage("Constraints to Create:", &MT3);
    create->setWindowTitle("Create Constraints");
    Pages->addWidget(create);

    auto* saving = new QWidget(Pages);
    saving->setWindowTitle("Saving Description");
    auto* sv = new QVBoxLayout(saving);
    sv->addWidget(Label("Saving Table Description and Field Positions.\nPlease Wait...", saving));
    sv->addStretch();
    Pages->addWidget(saving);

    auto* prepare = new QWidget(Pages);
    prepare->setWindowTitle("Generate Field Update Script");
    auto* pv = new QVBoxLayout(prepare);
    pv->addWidget(Label("You changed some fields with \"Keep Data\" flag", prepare));
    pv->addWidget(Label("To carefully change field datatypes Kestrin must build special script", prepare));
    pv->addWidget(Label("Click \"Prepare Script\" to proceed.", prepare));
    auto* ph = new QHBoxLayout;
    PrepareScriptBtn = new QPushButton("&Prepare Script", prepare);
    PrepareScriptBtn->setObjectName("PrepareScriptBtn");
    AniImage = new QLabel(prepare);
    AniImage->setObjectName("AniImage");
    AniImage->setFixedSize(32, 32);
    ph->addWidget(PrepareScriptBtn);
    ph->addWidget(AniImage);
    ph->addStretch();
    pv->addLayout(ph);
    PreparedL = Label("Script prepared successfully.", prepare, "PreparedL");
    ReviewHintL = Label("Please review this script and click \"Next\" to apply it to the database.", prepare, "ReviewHintL");
    ReviewScriptBtn = new QPushButton("&Review Script", prepare);
    ReviewScriptBtn->setObjectName("ReviewScriptBtn");
    ReviewScriptBtn->setEnabled(false);
    ScriptAttL = Label(QString(), prepare, "ScriptAttL");
    ScriptAttL->setStyleSheet("color: red");
    // These four stay hidden until a script has been prepared. The review button gets a row of its
    // own with a stretch, so it keeps its natural width.
    for (QWidget* w : std::initializer_list<QWidget*>{PreparedL, ReviewHintL, ReviewScriptBtn, ScriptAttL}) {
        if (w == ReviewScriptBtn) {
            auto* rh = new QHBoxLayout;
            rh->addWidget(w);
            rh->addStretch();
            pv->addLayout(rh);
        } else {
            pv->addWidget(w);
        }
        w->hide();
    }
    pv->addStretch();
    Pages->addWidget(prepare);

    auto* run = new QWidget(Pages);
    run->setWindowTitle("Update Table With Script");
    auto* rv = new QVBoxLayout(run);
    rv->addWidget(Label("Script Execution Progress:", run));
    PB = new QProgressBar(run);
    PB->setObjectName("PB");
    rv->addWidget(PB);
    auto* eh = new QHBoxLayout;
    eh->addWidget(new QLabel("Errors Count:", run));
    ErrCountL = new QLabel("0", run);
    ErrCountL->setObjectName("ErrCountL");
    eh->addWidget(ErrCountL);
    eh->addStretch();
    rv->addLayout(eh);
    ShowResultsBtn = new QPushButton("Show &Results", run);
    ShowResultsBtn->setObjectName("ShowResultsBtn");
    ShowResultsBtn->setEnabled(false);
    auto* sh = new QHBoxLayout;
    sh->addWidget(ShowResultsBtn);
    sh->addStretch();
    rv->addLayout(sh);
    // The result after a failed run names sections, objects and fields: it wraps within the page and
    // scrolls in the room below the button where it is longer.
    auto* result = new QScrollArea(run);
    result->setObjectName("ResultArea");
    result->setFrameShape(QFrame::NoFrame);
    result->setWidgetResizable(true);
    // With no horizontal scroll bar, the long result text has to wrap to the area's width.
    result->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* text = new QWidget(result);
    auto* tv = new QVBoxLayout(text);
    tv->setContentsMargins(0, 0, 0, 0);
    ResultStrL = Label("Script executed successfully. Click \"Finish\" to continue.", text, "ResultStrL");
    ResultStrL->hide();
    tv->addWidget(ResultStrL);
    tv->addStretch();
    result->setWidget(text);
    rv->addWidget(result, 1);
    Pages->addWidget(run);
}

void TTableCompilationWizard::BuildAnimation()
{
    // Eight frames of a turning wheel.
    for (int i = 0; i < 8; ++i) {
        QPixmap p(32, 32);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the centre. Each dot sits 11 px out with a radius of 3, and eight
        // turns of 45 degrees make the full circle. Frame i paints dot i dark, so cycling through
        // the frames turns the wheel.
        g.translate(16, 16);
        for (int k = 0; k < 8; ++k) {
            g.setBrush(k == i ? QColor(0, 0, 160) : QColor(180, 180, 200));
            g.setPen(Qt::NoPen);
            g.drawEllipse(QPointF(11, 0), 3, 3);
            g.rotate(45);
        }
        PreparingImages.append(p);
    }
}

void TTableCompilationWizard::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The first page is chosen from the event loop after the show has finished; event() catches
    // the posted event.
    PostCustomEvent(this, SelectFirstPageEvent);
}

bool TTableCompilationWizard::event(QEvent* e)
{
    if (int(e->type()) == SelectFirstPageEvent) {
        SelectFirstPage();
        return true;
    }
    // The base class handles the event first, so a layout request has already been processed
    // before the smallest height is worked out again.
    const bool handled = QDialog::event(e);
    // The layout has just worked out its sizes again (a line shown or hidden, a font changed).
    if (e->type() == QEvent::LayoutRequest)
        KeepWrappedLinesWhole();
    return handled;
}

// Qt makes a window's smallest height what its lines take on one line each. At the window's smallest
// width the longer lines of a page wrap to two, and a page held to that height cut them at the top and
// the bottom. So the smallest height is what the layout needs at the smallest width, every line wrapped;
// a wider window needs no more. It is the tallest page's, so the window keeps it from page to page.
void TTableCompilationWizard::KeepWrappedLinesWhole()
{
    QLayout* l = layout();
    if (!l || !l->hasHeightForWidth())
        return;
    const QSize least = l->totalMinimumSize();
    // For example, if the lines each on one line need 400 px, but at the smallest width the
    // wrapped lines need 430 px, the smallest height becomes 430.
    const int height = qMax(least.height(), l->totalHeightForWidth(least.width()));
    // Setting only on a change avoids a new layout request every time the same value is set again.
    if (height != minimumHeight())
        setMinimumHeight(height);
}

void TTableCompilationWizard::SelectFirstPage()
{
    // Once, before any step: a late event must not take the user back to a page already done.
    if (m_started)
        return;
    m_started = true;
    Steps.TableDescription = TableDescription;
    // Page 3, saving, is the fallback when there is nothing to drop, the DDL is blank and nothing
    // is to be created. For example, with MT1 empty and DDL1 holding text, the wizard starts on
    // page 1.
    int page = 3;
    if (MT1.RecordCount() > 0)
        page = 0;
    else if (!DDL1->toPlainText().trimmed().isEmpty())
        page = 1;
    else if (MT3.RecordCount() > 0)
        page = 2;
    // setCurrentIndex signals only when the index actually changes, so a page that is already
    // current (index 0 from the start) gets PagesChange called directly. That way its header line
    // is bolded, and page 3 still saves.
    if (Pages->currentIndex() == page)
        PagesChange(page);
    else
        Pages->setCurrentIndex(page);
}

void TTableCompilationWizard::PagesChange(int Page)
{
    static const int labelOfPage[] = {0, 1, 2, -1, 3, 4};
    for (int i = 0; i < m_stepLabels.size(); ++i) {
        QFont f = m_stepLabels[i]->font();
        f.setBold(Page >= 0 && Page < 6 && labelOfPage[Page] == i);
        m_stepLabels[i]->setFont(f);
    }
    // Next stays disabled on the prepare page until PrepareScriptBtnClick has built a script.
    if (Page == 4) {
        NextBtn->setEnabled(false);
        PrepareScriptBtn->setFocus();
    }
    if (Page == 3)
        SaveDescriptions();
}

bool TTableCompilationWizard::RunStep(int Step)
{
    // Steps takes the statement as it stands in DDL1 at each step, so any edit made there is what
    // runs.
    Steps.DDL = DDL1->toPlainText();
    // 105 is no page index: NextStep asks for it after switching to page 5. It always returns
    // false, so the caller moves no page itself; ScriptFinished takes over the outcome.
    if (Step == 105) {
        NextBtn->setEnabled(false);
        PB->setValue(0);
        // The maximum is the number of CRLF breaks plus one, which is the script's line count;
        // "a\r\nb\r\nc" gives 3. OnScriptStatement then sets the bar to the line number reached.
        PB->setMaximum(int(MigrationScript.count("\r\n")) + 1);
        ExecutionLog.clear();
        TMigrator migrator;
        migrator.Sections = m_sections;
        migrator.Fields = m_fields;
        migrator.NewFields = m_newFields;
        migrator.Header = m_header;
        migrator.TriggersBack = m_triggersBack;
        Steps.OnScriptStatement = [this](const QString&, int lineNumber) {
            PB->setValue(lineNumber);
            ProcessPendingEvents();
        };
        // Each error raises the shown count. Once IgnoreAllErrors is true, every later error
        // returns true without asking the user again.
        Steps.OnScriptError = [this](const QString& text) {
            ErrCountL->setText(QString::number(ErrCountL->text().toInt() + 1));
            ProcessPendingEvents();
            if (IgnoreAllErrors)
                return true;
            return TScriptError::Ask(this, text, IgnoreAllErrors);
        };
        const auto result = Steps.RunMigration(migrator);
        ScriptFinished(result);
        return false;
    }
    return Steps.RunStep(Step);
}

void TTableCompilationWizard::ScriptFinished(const TTableCompileSteps::TRunResult& result)
{
    ExecutionLog = result.Log;
    ShowResultsBtn->setEnabled(true);
    ResultStrL->show();
    // After errors or a stop, only Cancel stays live, so the wizard can only end through reject.
    // The label lists the sections that ran, or " none", followed by the run's note with carriage
    // returns removed.
    if (result.Errors > 0 || result.Stopped) {
        // A run with errors is no success: only Cancel stays live. The user learns what ran.
        ResultStrL->setText("Script executed with errors !\nSections executed:" +
                            (result.SectionsRun.isEmpty() ? QStringLiteral(" none") : "\n- " + result.SectionsRun.join("\n- ")) +
                            (result.Note.isEmpty() ? QString() : "\n" + QString(result.Note).remove('\r')));
        NextBtn->setEnabled(false);
        CancelBtn->setEnabled(true);
        return;
    }
    // On success the bar is filled and Next becomes Finish, which accepts on page 5. Cancel is
    // disabled because the migration is marked applied, and the script is logged with ";" as its
    // terminator.
    PB->setValue(PB->maximum());
    NextBtn->setText("Finish");
    NextBtn->setEnabled(true);
    CancelBtn->setEnabled(false);
    Steps.MarkMigrationApplied();
    if (TActionLogger* logger = ActionLogger())
        logger->LogStatement(Steps.DBIndex, MigrationScript, ";");
}

void TTableCompilationWizard::SaveDescriptions()
{
    Steps.TableDescription = TableDescription;
    // Errors from saving are collected and shown together, separated by blank lines; they do not
    // stop the wizard.
    const QStringList errors = Steps.SaveDescriptions();
    if (!errors.isEmpty())
        MessageBox(errors.join("\r\n\r\n"), "Saving Description", TMsgDlgType::Error, mbOK);
    // A pending migration leads on to the prepare page, and the events are pumped so the page is
    // drawn at once; otherwise the wizard closes with accept.
    if (Steps.NeedsMigration()) {
        Pages->setCurrentIndex(4);
        ProcessPendingEvents();
    } else {
        accept();
    }
}

void TTableCompilationWizard::NextBtnClick()
{
    // Nothing escapes the click: an unexpected error is shown and the wizard ends with Cancel.
    try {
        NextStep();
    } catch (const std::exception& e) {
        // The message comes from EMessageError or EIBError when the exception is one of them,
        // otherwise from what() read as UTF-8.
        const auto* m = dynamic_cast<const EMessageError*>(&e);
        const auto* ib = dynamic_cast<const EIBError*>(&e);
        MessageDlg(m ? m->Message() : ib ? ib->Message() : QString::fromUtf8(e.what()), TMsgDlgType::Error, mbOK);
        reject();
    }
}

void TTableCompilationWizard::NextStep()
{
    // m_started is still false while the posted first-page event has not been handled yet.
    if (!m_started) {
        // Clicked before the first page was chosen: show it first.
        SelectFirstPage();
        return;
    }
    const int page = Pages->currentIndex();
    if (!RunStep(page))
        return;
    const bool ddl = !DDL1->toPlainText().trimmed().isEmpty();
    switch (page) {
    // Pages without work are skipped: the DDL page needs a non-blank statement and the create page
    // rows in MT3; otherwise the wizard goes on to saving on page 3.
    case 0: Pages->setCurrentIndex(ddl ? 1 : MT3.RecordCount() > 0 ? 2 : 3); break;
    case 1: Pages->setCurrentIndex(MT3.RecordCount() > 0 ? 2 : 3); break;
    case 2: Pages->setCurrentIndex(3); break;
    case 4:
        // The run page is switched to and drawn before the script starts, because the run itself
        // only pumps events between statements.
        Pages->setCurrentIndex(5);
        ProcessPendingEvents();
        RunStep(105);
        break;
    case 5: accept(); break;
    default: break;
    }
}

void TTableCompilationWizard::StepError(const QString& Caption, const QString& Text)
{
    MessageBox(Text, Caption, TMsgDlgType::Error, mbOK);
    reject();
}

// Cancel, Esc, StepError and the catch in NextBtnClick all end here. If putting the keys back
// throws, the error text becomes the message instead, so closing still goes ahead.
void TTableCompilationWizard::reject()
{
    QString said;
    bool allBack = false;
    try {
        said = Steps.PutBackDroppedKeys(&allBack);
    } catch (const std::exception& e) {
        // Closing must not fail: the user learns that the keys could not be put back.
        const auto* ib = dynamic_cast<const EIBError*>(&e);
        said = "The keys dropped before could not be put back:\r\n" + (ib ? ib->Message() : QString::fromUtf8(e.what()));
    }
    // A message appears only when there is something to report: Information when every key came
    // back, Warning otherwise.
    if (!said.isEmpty())
        MessageBox("The table changes were cancelled.\r\n\r\n" + said, windowTitle(),
                   allBack ? TMsgDlgType::Information : TMsgDlgType::Warning, mbOK);
    QDialog::reject();
}

void TTableCompilationWizard::PrepareScriptBtnClick()
{
    // The first frame is shown at once and the events are pumped, so the wheel is visible before
    // the preparation blocks.
    AniTimer->start();
    AniTimerTimer();
    ProcessPendingEvents();
    TMigrator migrator;
    try {
        Steps.PrepareScript(migrator);
    } catch (const std::exception& e) {
        AniTimer->stop();
        AniImage->clear();
        const auto* m = dynamic_cast<const EMessageError*>(&e);
        MessageDlg(m ? m->Message() : QString::fromUtf8(e.what()), TMsgDlgType::Error, mbOK);
        return;
    }
    // Copies of the migrator's parts are kept, because RunStep(105) builds a fresh migrator from
    // them.
    MigrationScript = migrator.Script;
    m_sections = migrator.Sections;
    m_fields = migrator.Fields;
    m_newFields = migrator.NewFields;
    m_header = migrator.Header;
    m_triggersBack = migrator.TriggersBack;
    // When renamed fields are found, the prepared script is still offered, but the red line asks
    // the user to edit it by hand.
    if (migrator.RenamedFieldsFound) {
        ScriptAttL->setText("Renamed fields are found in script. You must open script and change it manually !");
        ScriptAttL->show();
    }
    ReviewScriptBtn->setEnabled(true);
    PrepareScriptBtn->setEnabled(false);
    AniTimer->stop();
    AniImage->clear();
    PreparedL->show();
    ReviewHintL->show();
    ReviewScriptBtn->show();
    NextBtn->setEnabled(true);
    ReviewScriptBtn->setFocus();
}

void TTableCompilationWizard::AniTimerTimer()
{
    if (PreparingImages.isEmpty())
        return;
    AniImage->setPixmap(PreparingImages[AnimationFrame]);
    // The frame index wraps modulo the frame count, so with eight frames it runs 0 to 7 and starts
    // over.
    AnimationFrame = (AnimationFrame + 1) % int(PreparingImages.size());
}

void TTableCompilationWizard::ShowPreview(const QString& caption, const QString& text)
{
    if (PreviewHook()) {
        PreviewHook()(caption, text);
        return;
    }
    TSQLTextPreview preview(this);
    preview.setWindowTitle(caption);
    preview.SQLText()->SetText(text);
    preview.exec();
}

void TTableCompilationWizard::ReviewScriptBtnClick() { ShowPreview("Field Update Script", MigrationScript); }

void TTableCompilationWizard::ShowResultsBtnClick() { ShowPreview("Script Execution Results", ExecutionLog); }

void TTableCompilationWizard::ProcessPendingEvents()
{
    // The window is drawn and the animation turns; no click reaches it while work runs.
    if (AniTimer->isActive())
        AniTimerTimer();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Setting an empty function makes ShowPreview open the preview dialog again.
void TTableCompilationWizard::SetPreviewHook(std::function<void(const QString&, const QString&)> hook)
{
    PreviewHook() = std::move(hook);
}
