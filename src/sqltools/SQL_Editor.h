#pragma once
// TSQLEditor: the "SQL Editor" window. The user types SQL and runs it against one registered database:
// Prepare asks for parameter values, a SELECT fills the result grid (form and text views too), every
// other statement runs on a worker thread (TExecThread) while the window keeps answering, the plan and
// the statistics of the run go to the statistics page, and the window commits or rolls back its own
// transaction. In procedure mode the window executes one stored procedure: its first page asks for the
// inputs and Run builds the EXECUTE PROCEDURE statement.
//
// Creators use OpenSQLEditor or OpenProcedureExecutor; both make a new window each time.
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>

#include "QClxChart.h"
#include "RestingActions.h"
#include "ResultReader.h"
#include "SQLHistory.h"
#include "TableCounters.h"
#include "windowbase/BaseMDIForm.h"
#include "core/DBList.h"

class QAbstractItemModel;
class QAction;
class QActionGroup;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QLabel;
class QTabWidget;
class QTableView;
class QToolButton;
class TIBDataSet;
class TIBSQL;
class TIBTransaction;
class TIBDatabase;
class TSynAutoComplete;
class TSynEditKestrin;
class TdxMemData;

// Opens a new SQL editor window on the registered database dbIndex with `text` in the editor, shown as
// a child window of the main window. Returns the window (owned by the window system: it frees itself
// on close).
class TSQLEditor;
TSQLEditor* OpenSQLEditor(int dbIndex, const QString& text = QString());
// Opens a new SQL editor window in procedure mode for the stored procedure `procedureName` (the name as
// the system tables hold it) of the registered database dbIndex: its first page asks for the inputs
// and Run executes the procedure.
TSQLEditor* OpenProcedureExecutor(int dbIndex, const QString& procedureName);

// Runs the window's statement off the graphical thread. It touches nothing but the statement (and so
// the window's connection and transaction); any error becomes ErrorText. finished() ends the wait.
// A SELECT gives Work instead: the execution and the first rows of the result data set.
class QTimer;

class TExecThread : public QThread {
    Q_OBJECT
public:
    explicit TExecThread(TIBSQL* query, QObject* parent = nullptr) : QThread(parent), Query(query) {}
    explicit TExecThread(std::function<void()> work, QObject* parent = nullptr)
        : QThread(parent), Query(nullptr), Work(std::move(work))
    {
    }
    TIBSQL* Query;
    std::function<void()> Work;
    QString ErrorText;

protected:
    void run() override;
};

class TSQLEditor : public TBaseMDIForm {
    Q_OBJECT
public:
    explicit TSQLEditor(QWidget* parent = nullptr);
    ~TSQLEditor() override;

    // Set by the creator before InitForDatabase.
    TDBRef DBIndex;
    bool ProcedureMode = false;
    QString ProcedureName;

    void InitForDatabase();

    void ShowProperties() override;
    // Takes the display formats of the options into the result views.
    void ApplyDisplayFormats();
    void OptionsChanged() override;
    QString GetTabCaption() const override { return QStringLiteral("SQL Editor"); }
    bool WorksOnDatabase(int index) const override { return index == DBIndex; }
    bool BreakOffWork(QDeadlineTimer windDown) override;
    void BreakOffRunForClose() override;
    int GetTabImageIndex() const override { return 54; }

    // Commands.
    void ExecQueryActionExecute();
    void PrepareActionExecute();
    void GetOnlyPlanActionExecute();
    // Breaks off the statement the worker runs (it ends with the server's "operation was cancelled").
    void StopActionExecute();
    void CommitActionExecute();
    void RollbackActionExecute();
    void ViewResultAs(int mode);   // 0 grid, 1 form, 2 text
    void CalcRecordCountClick();
    void PrevQueryActionExecute();
    void NextQueryActionExecute();
    void SaveQueryHistoryActionExecute();
    void LoadQueryHistoryActionExecute();
    void AddToHistory();

    // Statistics.
    void TakeStatisticsBefore(TIBDatabase* db);
    void TakeStatisticsAfter(TIBDatabase* db);
    void ShowStatistics(TIBDatabase* db);

    // True while a statement runs on the worker.
    bool IsRunning() const { return m_thread != nullptr; }
    // True while the rest of the result is read (F4, the last-record button).
    bool IsCounting() const { return m_counting; }
    // The status panel with the outcome texts.
    QString StatusText() const;
    // The parameter names of the last Prepare, each once, in order.
    const QStringList& ParamNames() const { return m_paramNames; }
    // The inputs of procedure mode's parameter page, in page order.
    const QList<QWidget*>& ProcedureInputs() const { return m_procInputs; }
    TQueryHistory& History() { return m_history; }

    // Widgets (named as the form's components).
    QStatusBar* Status = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    QTabWidget* Pages = nullptr;
    QWidget* TabPage0 = nullptr;
    QWidget* TabPage1 = nullptr;
    QWidget* TabPage2 = nullptr;
    QWidget* TabPage3 = nullptr;
    QScrollArea* SB1 = nullptr;
    TSynEditKestrin* SQLText = nullptr;
    QWidget* PanelParameters = nullptr;
    QScrollArea* ParamsSB = nullptr;
    QSplitter* PanelParamSplitter = nullptr;
    QStackedWidget* ResultsPages = nullptr;
    QTableView* MainGrid = nullptr;
    QToolButton* CalcRecordCount = nullptr;
    QLineEdit* RecordCount = nullptr;
    QScrollArea* SB2 = nullptr;
    TSynEditKestrin* ResultsText = nullptr;
    QPlainTextEdit* Plan = nullptr;
    QLineEdit* PageReads = nullptr;
    QLineEdit* PageWrites = nullptr;
    QLineEdit* MemoryReads = nullptr;
    QLineEdit* MemoryWrites = nullptr;
    QLineEdit* ExecutionTime = nullptr;
    TClxChart* ChartSelect = nullptr;
    TClxChart* ChartInsert = nullptr;
    TClxChart* ChartUpdate = nullptr;
    TClxChart* ChartDelete = nullptr;
    QToolButton* ShowResultsAsBtn = nullptr;
    QToolBar* HistoryBar = nullptr;
    // Shows the grid's values by the display formats of the options; the form and text views take
    // their texts from it too.
    class TGridFormatDelegate* FormatDelegate = nullptr;

    QAction *ExecQueryAction = nullptr, *PrepareAction = nullptr, *CommitAction = nullptr,
            *RollbackAction = nullptr, *GetOnlyPlanAction = nullptr, *ViewResultAsGrid = nullptr,
            *ViewResultAsForm = nullptr, *ViewResultAsText = nullptr, *PrevQueryAction = nullptr,
            *NextQueryAction = nullptr, *SaveQueryHistoryAction = nullptr, *LoadQueryHistoryAction = nullptr,
            *StopAction = nullptr;

    // Data components.
    TIBTransaction* Tran = nullptr;
    TIBDataSet* DS = nullptr;
    TIBSQL* Query = nullptr;
    TdxMemData* MT = nullptr;
    TSynAutoComplete* AutoComplete = nullptr;
    // The model the grid shows (DS or MT).
    QObject* GridSource() const { return m_gridSource; }

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    struct TParamRow {
        QString Name;
        QLineEdit* Edit = nullptr;
        QCheckBox* Save = nullptr;
    };
    void CreateWidgets();
    QWidget* CreateResultPage();
    QWidget* CreateStatisticsPage();
    void CreateActions();
    void CreateKeyActions();
    void CreateMenus();
    TIBDatabase* Database() const;
    int Dialect() const;
    void SetStatus(const QString& text);
    void ShowError(const QString& message);
    void SetGridSource(QAbstractItemModel* model);
    bool CommitShowingErrors();
    void StartTran();
    void EnsureTran();
    void SetTransactionActions(bool enabled);
    void SetRunning(bool running);
    void SelectPath();
    void SelectPathFinished(const QString& error);
    void ExecutePath();
    void ExecutePathFinished(const QString& error);
    // Starts the worker; `done` gets its error text (empty on success) once it has ended.
    void RunOnWorker(TExecThread* thread, void (TSQLEditor::*done)(const QString& error));
    void WorkerFinished(void (TSQLEditor::*done)(const QString& error));
    void FillProcedureOutputs();
    void AssignParamValues(class TIBXSQLDA& params);
    QString ParamValue(const QString& name) const;
    void RebuildParamPanel();
    void ShowParamPanel(bool visible);
    // One input parameter of the procedure, as the system tables describe it.
    struct TProcInput { QString Name; int Type, Precision, Scale, CharLength, SubType, Length; };
    // The procedure's input parameters and whether it is selectable; false once the error is shown.
    bool ReadProcedureInputs(TIBDatabase* db, QList<TProcInput>& inputs);
    static QWidget* NewProcedureInput(const TProcInput& in, QWidget* page);
    void BuildProcedurePage();
    QVariantList ProcedureInputValues() const;
    void AssignProcedureValues(class TIBXSQLDA& params);
    void BuildFormView();
    void FillFormView();
    // The record the form view shows: the grid's current row (the first when there is none), so
    // that the two views move together.
    int FormRow() const;
    void MoveFormRecord(int where);
    // Reads the rest of the result for F4 and the last-record button: the window answers, Stop ends
    // the read, RecordCount shows the rows read. Gone when the window went away meanwhile.
    TResultReader::TOutcome ReadRestOfResult();
    void FillTextView();
    void UpdateHistoryActions(bool prev, bool next);
    bool ConfirmTransactionClose();
    void CancelRunningStatement();

    QList<TParamRow> m_paramRows;
    QList<QWidget*> m_procInputs;
    QList<int> m_procInputTypes;
    QStringList m_procMarkers;       // the call's parameter markers, one per input
    bool m_procSelectable = false;   // called with SELECT: the procedure returns rows
    QList<QWidget*> m_formEditors;
    QWidget* m_formPanel = nullptr;
    bool m_formBuilt = false;
    bool m_formHasPictures = false;
    int m_resultMode = 0;
    QString m_runText;
    QObject* m_gridSource = nullptr;
    QPointer<TExecThread> m_thread;
    QTimer* m_stopRepeat = nullptr;   // repeats Stop's cancel until the worker has ended
    TRestingActions m_restingActions;   // tool bar actions disabled while the worker runs
    bool m_counting = false;
    TResultReader* m_reader = nullptr;
    bool m_preparedWithParams = false;
    bool m_historySaved = false;
    QStringList m_paramNames;
    QStringList m_savedValues;   // name=value
    TQueryHistory m_history;
    TStatisticsSnapshot m_before;
    TStatisticsSnapshot m_after;
};
