/*
 * Runs the Database Comparer dialog. On first show it fills both side lists with the registered
 * aliases. It keeps the ten kind boxes and the All Objects box in step, and on Start copies the
 * choices into a TCompareThread that lives on StartCompareClick's stack. While that worker runs,
 * CompareThread points at it, the buttons are switched, and Close and Escape are refused; Stop
 * only raises flags the worker polls. Afterwards an error is shown, a cancel shows nothing, and
 * otherwise the result is decoded, the data-loss warning comes first if needed, and the script
 * opens in the preview.
 */
#include "tools/DBComparer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>

#include "core/DBList.h"
#include "core/Dialogs.h"
#include "core/Keywords.h"
#include "model/CompareShared.h"
#include "platform/ibx/IBDatabase.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"
#include "tools/CompareThread.h"
#include "tools/DataLossDialog.h"
#include "tools/ToolThread.h"
#include "ui_DBComparer.h"

namespace {

// Given as the Filter of every script file request made by AskScriptFile.
const QString ScriptFilter = QStringLiteral("SQL Script Files (*.sql)|All Files (*.*)|");

// Runs OD: the chosen script file, or an empty text when cancelled.
QString AskScriptFile(const QString& current)
{
    TFileNameRequest r;
    r.Title = QStringLiteral("Open");
    r.Filter = ScriptFilter;
    r.DefaultExt = QStringLiteral("sql");
    r.FileName = current;
    // A side file is only read, never written, so only an existing file may be picked.
    r.MustExist = true;
    // An empty text tells both open buttons to leave their field as it was.
    return AskFileName(r) ? r.FileName : QString();
}

// Keeps the keyword-case list loaded while the worker's generators acquire and release it, so that
// they never load or free it on their thread.
struct KeywordsHeld {
    KeywordsHeld() { Keywords().Acquire(); }
    // Runs on every way out of the block in StartCompareClick, which is only after the worker has
    // finished.
    ~KeywordsHeld() { Keywords().Release(); }
};

} // namespace

TDBComparer::TDBComparer(QWidget* parent) : QDialog(parent), ui(new Ui::TDBComparer)
{
    ui->setupUi(this);
    // Leaves only the dialog's own buttons in its title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // toggled fires when SourceGroup0 is checked and when it is unchecked, so this one connection
    // sees every switch of the source side between database and file.
    connect(ui->SourceGroup0, &QRadioButton::toggled, this, &TDBComparer::SourceGroupClick);
    connect(ui->TargetGroup0, &QRadioButton::toggled, this, &TDBComparer::TargetGroupClick);
    connect(ui->FileOpenBtn, &QToolButton::clicked, this, &TDBComparer::FileOpenBtnClick);
    connect(ui->FileOpenBtn2, &QToolButton::clicked, this, &TDBComparer::FileOpenBtn2Click);
    // clicked, unlike stateChanged, is not raised by the setCheckState calls of the two handlers,
    // so mostly the user's own clicks arrive here.
    connect(ui->Allobjects, &QCheckBox::clicked, this, &TDBComparer::AllobjectsClick);
    // Every kind box shares one handler, which recounts all ten boxes rather than looking at the
    // one clicked.
    for (QCheckBox* box : KindBoxes())
        connect(box, &QCheckBox::clicked, this, &TDBComparer::ATableClick);
    connect(ui->StartCompare, &QPushButton::clicked, this, &TDBComparer::StartCompareClick);
    connect(ui->StopBtn, &QPushButton::clicked, this, &TDBComparer::StopBtnClick);
    // Goes through the overridden reject, which does nothing while a comparison runs.
    connect(ui->CloseBtn, &QPushButton::clicked, this, &TDBComparer::reject);
}

TDBComparer::~TDBComparer()
{
    delete ui;
}

QList<QCheckBox*> TDBComparer::KindBoxes() const
{
    // This order must match the bits table in ObjectMask entry for entry; reordering one list
    // without the other sends a kind to the wrong bit.
    return {ui->ATable, ui->AView, ui->AStored, ui->ATrigger, ui->ADomain,
            ui->AGenerator, ui->AUDF, ui->AException, ui->AIndicies, ui->ARoles};
}

void TDBComparer::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // showEvent comes again each time the dialog is shown after being hidden; the lists are filled
    // the first time only, so a later show keeps the user's picks.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TDBComparer::FormShow()
{
    // Cleared first because FormShow is public and may be called again, which would otherwise add
    // every alias twice.
    ui->SourceDB->clear();
    ui->TargetDB->clear();
    // Without a database list both combos stay empty and their index becomes -1.
    if (const TDBList* list = DBList())
        for (int i = 0; i < list->Count(); ++i) {
            ui->SourceDB->addItem(list->GetAlias(i));
            ui->TargetDB->addItem(list->GetAlias(i));
        }
    // An index of -1 on an empty list is what PrepareWorker refuses as "No registered database is
    // selected".
    ui->SourceDB->setCurrentIndex(ui->SourceDB->count() > 0 ? 0 : -1);
    ui->TargetDB->setCurrentIndex(ui->TargetDB->count() > 0 ? 0 : -1);
}

// ---- sides ------------------------------------------------------------------------------------------

void TDBComparer::SourceGroupClick()
{
    // Checked means the side is a registered database: the alias list is enabled and the file
    // field and its button are disabled, and the other way round.
    const bool db = ui->SourceGroup0->isChecked();
    ui->SourceDB->setEnabled(db);
    ui->SourceFile->setEnabled(!db);
    ui->FileOpenBtn->setEnabled(!db);
}

void TDBComparer::TargetGroupClick()
{
    const bool db = ui->TargetGroup0->isChecked();
    ui->TargetDB->setEnabled(db);
    ui->TargetFile->setEnabled(!db);
    ui->FileOpenBtn2->setEnabled(!db);
}

void TDBComparer::FileOpenBtnClick()
{
    // The current text starts the dialog in the file already chosen.
    const QString name = AskScriptFile(ui->SourceFile->text());
    if (!name.isEmpty())
        ui->SourceFile->setText(name);
}

void TDBComparer::FileOpenBtn2Click()
{
    const QString name = AskScriptFile(ui->TargetFile->text());
    if (!name.isEmpty())
        ui->TargetFile->setText(name);
}

// ---- object kinds -------------------------------------------------------------------------------------

void TDBComparer::AllobjectsClick()
{
    // Set while the handlers change boxes themselves, so neither handler reacts to the other's
    // changes.
    if (Updating)
        return;
    Updating = true;
    // A click on the grey state checks; the box is never left grey by the user.
    const bool all = ui->Allobjects->checkState() != Qt::Unchecked;
    // A click on a grey box arrives as Checked or grey, so anything but Unchecked means every
    // kind.
    ui->Allobjects->setCheckState(all ? Qt::Checked : Qt::Unchecked);
    // setCheckState to the grey state in ATableClick makes the box tristate; turning that off
    // again keeps the user's next click to checked or unchecked.
    ui->Allobjects->setTristate(false);
    for (QCheckBox* box : KindBoxes())
        box->setChecked(all);
    Updating = false;
}

void TDBComparer::ATableClick()
{
    if (Updating)
        return;
    Updating = true;
    // Example: 3 of the 10 boxes checked gives the grey state; 10 gives Checked; 0 gives
    // Unchecked.
    int checked = 0;
    const QList<QCheckBox*> boxes = KindBoxes();
    for (QCheckBox* box : boxes)
        checked += box->isChecked() ? 1 : 0;
    if (checked > 0 && checked < boxes.size()) {
        ui->Allobjects->setCheckState(Qt::PartiallyChecked);
    } else {
        ui->Allobjects->setCheckState(checked > 0 ? Qt::Checked : Qt::Unchecked);
        ui->Allobjects->setTristate(false);
    }
    Updating = false;
}

quint16 TDBComparer::ObjectMask() const
{
    // 1023 is the sum of every entry of the bits table below, 2+8+16+32+1+64+128+512+4+256, so
    // Checked means every kind.
    if (ui->Allobjects->checkState() == Qt::Checked)
        return 1023;
    // The bits of the kinds, in the order of KindBoxes.
    static const quint16 bits[] = {2, 8, 16, 32, 1, 64, 128, 512, 4, 256};
    // Example: only ATable (index 0, bit 2) and ADomain (index 4, bit 1) checked gives 2|1 = 3;
    // nothing checked gives 0, which is passed on as it is.
    quint16 mask = 0;
    const QList<QCheckBox*> boxes = KindBoxes();
    for (int i = 0; i < boxes.size(); ++i)
        if (boxes[i]->isChecked())
            mask |= bits[i];
    return mask;
}

// ---- comparing ------------------------------------------------------------------------------------------

void TDBComparer::StopBtnClick()
{
    // Without a running worker there is nothing to stop.
    if (!CompareThread)
        return;
    // An atomic flag the worker reads from its own thread; the question whether to really stop is
    // asked there, through OnAskStop.
    CompareThread->StopRequested = true;
    CompareStopRequested = true;
}

void TDBComparer::SetComparing(bool on)
{
    // Start and Close are disabled and Stop enabled for exactly the span in which CompareThread is
    // set.
    ui->StartCompare->setEnabled(!on);
    ui->CloseBtn->setEnabled(!on);
    ui->StopBtn->setEnabled(on);
    // The wait cursor is pushed once at the start and popped once at the end, as StartCompareClick
    // calls this in pairs.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool TDBComparer::PrepareWorker(TCompareThread& worker)
{
    // A file side keeps the worker's index of -1.
    if (ui->SourceGroup0->isChecked())
        worker.SourceIndex = ui->SourceDB->currentIndex();
    if (ui->TargetGroup0->isChecked())
        worker.TargetIndex = ui->TargetDB->currentIndex();
    // Two file sides both have -1 and pass; two database sides on the same alias, say both index
    // 2, are refused.
    if (worker.SourceIndex == worker.TargetIndex && worker.SourceIndex != -1) {
        MessageDlg(QStringLiteral("You cannot compare database with itself !"), TMsgDlgType::Error, mbOK);
        return false;
    }
    worker.SourceIsDatabase = ui->SourceGroup0->isChecked();
    worker.TargetIsDatabase = ui->TargetGroup0->isChecked();
    // A database side whose list is empty still has index -1 and is refused here, before any
    // thread starts.
    for (const auto& [isDb, index] : {std::pair{worker.SourceIsDatabase, worker.SourceIndex},
                                      std::pair{worker.TargetIsDatabase, worker.TargetIndex}})
        if (isDb && index < 0) {
            MessageDlg(QStringLiteral("No registered database is selected."), TMsgDlgType::Error, mbOK);
            return false;
        }
    // Copied whatever the side is; the IsDatabase flags tell the worker which of name and index to
    // use.
    worker.SourceFileName = ui->SourceFile->text();
    worker.TargetFileName = ui->TargetFile->text();
    worker.ObjectMask = ObjectMask();
    worker.NormalMode = ui->Normal->isChecked();
    worker.Normalized = ui->IsNormal->isChecked();

    // The hooks are run on the graphical thread, so they may touch widgets directly.
    worker.OnStatus = [this](const QString& text) { ui->ProgressLabel->setText(text); };
    worker.OnProgress = [this](int position, int max) {
        // A maximum of 0 would turn the bar into a busy indicator, so it is at least 1; the value
        // is clamped, so position 150 of 100 shows 100 and -5 shows 0.
        ui->PB->setMaximum(qMax(1, max));
        ui->PB->setValue(qBound(0, position, ui->PB->maximum()));
    };
    // May show a password prompt; false means it was cancelled, and connection errors are raised
    // to the worker.
    worker.OnConnect = [](int dbIndex) { return DBList()->Connect(dbIndex); };
    worker.OnAskStop = [] {
        return MessageDlg(QStringLiteral("Do you want to stop comparing ?"), TMsgDlgType::Warning, mbYesNo) == mrYes;
    };
    return true;
}

void TDBComparer::StartCompareClick()
{
    // Guards against a second start while the nested waiting below still delivers clicks.
    if (CompareThread)
        return;
    // Cleared first, so ResultText is empty after a failed or cancelled comparison.
    m_resultText.clear();
    // The worker lives in this frame and its results are read right after RunAndWait, so that call
    // must not return before the thread has ended.
    TCompareThread worker(this);
    if (!PrepareWorker(worker))
        return;
    {
        // Holds the keyword-case list for the whole run and lets it go before any result dialog
        // appears.
        KeywordsHeld keywords;
        // The copy is taken while the list is held, so it is the loaded list.
        worker.KeywordCase = Keywords();
        CompareStopRequested = false;
        // Set before the buttons are switched, so reject and closeEvent refuse from here on.
        CompareThread = &worker;
        SetComparing(true);
        // The second argument breaks the worker off without the stop question, for the case where
        // the program ends meanwhile.
        RunAndWait(worker, [&worker] { worker.BreakOff(); });
        // Cleared before anything is shown, so Comparing() is false and the dialog can close again
        // while the message or preview is open.
        CompareThread = nullptr;
        SetComparing(false);
    }
    ui->ProgressLabel->clear();
    ui->PB->setValue(0);
    // An error wins over both a cancel and a result.
    if (!worker.ErrorText.isEmpty()) {
        ShowMessage(worker.ErrorText);
        return;
    }
    // A cancelled prompt or a confirmed stop ends without a message.
    if (worker.Cancelled)
        return;
    ShowResult(worker);
}

QString TDBComparer::DecodeResult(const TCompareThread& worker) const
{
    // The extracted scripts are in their connection's character set; files are taken as UTF-8.
    const TDBList* list = DBList();
    // The target is tried first: a database target decodes the result, else a database source,
    // else it is UTF-8. Example: file source and database target use the target's connection.
    for (const auto& [isDb, index] : {std::pair{worker.TargetIsDatabase, worker.TargetIndex},
                                      std::pair{worker.SourceIsDatabase, worker.SourceIndex}})
        if (isDb && list && index >= 0 && index < list->Count())
            if (const TIBDatabase* db = list->GetDatabase(index))
                return db->Decode(worker.ResultLines);
    return QString::fromUtf8(worker.ResultLines);
}

void TDBComparer::ShowResult(TCompareThread& worker)
{
    // Stored before the dialogs, so ResultText holds the script even when the preview is closed
    // without using it.
    m_resultText = DecodeResult(worker);
    // The warning is modal and comes before the preview, so the script is only seen after it.
    if (!worker.DataLoss.isEmpty()) {
        TDataLossDialog warning(worker.DataLoss, this);
        warning.exec();
    }
    TSQLTextPreview preview(this);
    preview.setWindowTitle(QStringLiteral("Database Comparer"));
    preview.SQLText()->SetText(m_resultText);
    preview.OpenAsScript()->setVisible(true);
    // Only the preview's open-as-script answer closes the comparer, with the result 1 that the
    // caller tells apart from a plain close.
    if (preview.exec() == TSQLTextPreview::OpenAsScriptResult)
        done(1);
}

// ---- closing ------------------------------------------------------------------------------------------------

void TDBComparer::reject()
{
    // While comparing, the Close button and Escape do nothing; the comparison ends only through
    // Stop or on its own.
    if (!CompareThread)
        QDialog::reject();
}

void TDBComparer::closeEvent(QCloseEvent* e)
{
    // The title bar's close is refused the same way while the worker runs.
    if (CompareThread)
        e->ignore();
    else
        QDialog::closeEvent(e);
}
