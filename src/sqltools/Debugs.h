#pragma once
// Ts_debug: the "SQL Debugger" window. It shows the procedure body with breakpoint and current-line
// marks, the variables, the statistics per statement and the rows the procedure returned, and drives
// its TDebugEngine; the initial values of the inputs come from its first page (TDebugInitValues).
//
// Set-up (the procedure editor, or a Trace Into through InitTraceTarget): SetDatabase, the variables
// into Engine.Vars, RefreshVariables, ExceptionList, ProcedureName, SetBodyLines,
// BuildInitialValuesPage, ParseProcedureBody, then show it.
#include <QPointer>
#include <QStringList>
#include <functional>

#include "DebugEngine.h"
#include "DebugInitValues.h"
#include "windowbase/BaseMDIForm.h"
#include "core/DBList.h"

class QAction;
class QCheckBox;
class QGridLayout;
class QMenu;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class TSynEditKestrin;
class TSynKestrinSyn;

class Ts_debug : public TBaseMDIForm {
    Q_OBJECT
public:
    explicit Ts_debug(QWidget* parent = nullptr);
    ~Ts_debug() override;

    static constexpr int DebuggerReturnEvent = 2105;

    TDBRef DBIndex;
    QString ProcedureName;
    TDebugEngine Engine;
    TDebugInitValues InitValues;
    QPointer<Ts_debug> ChildDebugger;
    QPointer<Ts_debug> ParentDebugger;

    // The registered database the window debugs on, and its dialect.
    void SetDatabase(int dbIndex, TIBDatabase* database, int dialect);
    // The highlighter's keyword list for the server of the database.
    void UseServerKeywords(TIBDatabase* database);
    void SetBodyLines(const QStringList& lines);
    void BuildInitialValuesPage();
    TParseResult ParseProcedureBody();
    // Loads the named procedure of the registered database into the window (nothing when the database
    // is not connected): variables, body, initial values page, flow graph.
    static void InitTraceTarget(int dbIndex, const QString& procedureName, Ts_debug* window);

    void RefreshVariables();
    void RefreshStatistics();
    void AddResultRow(const TResultRow& row);
    void GoToLine(int line1);
    void ToggleBreakpoint(int line0);

    QString GetTabCaption() const override { return QStringLiteral("SQL Debugger"); }
    bool WorksOnDatabase(int index) const override { return index == DBIndex; }
    // The program is ending: the session ends as a close ends it, without its question: its work is
    // rolled back and its helper procedures dropped while the database is still attached.
    bool BreakOffWork(QDeadlineTimer windDown) override;
    bool ClosesAfterRun() const override { return m_closeAfterRun; }
    int GetTabImageIndex() const override { return 63; }

    // Commands.
    void Run2Click();
    void StepOver1Click();
    void TraceIntoExecute();
    void Runtocursor1Click();
    void Reset1Click();
    void Togglebreakpoint1Click();
    void BPListClick();
    void BPPropertyClick();
    void ModifyvalueClick();
    void VarListClick();
    void SaveinitialValue1Click();
    void SetExecMode(int mode);

    // The initial-values page's handlers.
    void CheckBoxClick(int row);
    void varChange(int row);
    bool DateChange(int row);
    bool MaskChange(int row);
    // The editors' contents into InitValues.Rows.
    void ReadInitialValueEditors();

    // Widgets (named as the form's components).
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;   // Debugger
    QWidget* TabSheet2 = nullptr;   // Statistic
    QWidget* TabSheet3 = nullptr;   // Initial value
    QWidget* TabSheet4 = nullptr;   // Result
    QScrollArea* ScrollBox1 = nullptr;
    TSynEditKestrin* SIB = nullptr;
    TSynKestrinSyn* SynKSN = nullptr;
    QTableWidget* VarGrid = nullptr;
    QTableWidget* StGrid = nullptr;
    QTableWidget* RView = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *RunAction = nullptr, *StepOverAction = nullptr, *TraceIntoAction = nullptr, *Run2CursorAction = nullptr,
            *ResetAction = nullptr, *ToggleBPAction = nullptr, *BPListAction = nullptr, *BPPropertyAction = nullptr,
            *ModifyAction = nullptr, *VarListAction = nullptr, *SaveInitAction = nullptr;
    QAction *FastItem = nullptr, *AutomaticItem = nullptr, *SlowItem = nullptr;

    // Row r of the initial-values page: its Null box and its editors (the second only for date and time).
    struct TInitRowWidgets {
        QCheckBox* NullBox = nullptr;
        QWidget* Editor = nullptr;
        QWidget* Editor2 = nullptr;
    };
    QList<TInitRowWidgets> InitRowWidgets;

protected:
    bool event(QEvent* event) override;
    bool FormCloseQuery() override;
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;

private:
    void CreateWidgets();
    void CreateActions();
    void WireEngine();
    void SetCaption(const QString& state);
    void AfterCommand();
    void ClearResultForNewSession();
    void RunEngineCommand(const std::function<void()>& command);
    void ResetWithCaller();
    void RefreshMarks();
    void RebuildResultGrid();
    void VarGridChanged(QTableWidgetItem* item);
    void ApplyNewValue(TSQLVar& var, QString text);
    void ShowRowValuesFromVariables();
    bool TraceInto(TDebugEngine& caller, const TTraceRequest& request);
    void TraceFinished();
    bool CheckNotTraceMode();
    QString VariableText(const TSQLVar& var) const;
    void ShowEditorHint(int caretX, int caretY, QString& hint);

    QGridLayout* m_initGrid = nullptr;
    QWidget* m_initPage = nullptr;
    bool m_refreshing = false;
    bool m_closeAfterRun = false;
};
