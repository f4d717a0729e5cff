#pragma once
// The debugger's breakpoint and variable dialogs: TBProp ("Breakpoint Properties": the breakpoint list
// or the variable list) and TBRChange ("BreakPoint Property": line, condition and pass count of one).
#include <QDialog>
#include <functional>

class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDebugEngine;
class Ts_debug;

class TBRChange : public QDialog {
public:
    explicit TBRChange(QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;   // Line
    QLineEdit* Edit2 = nullptr;   // Condition
    QSpinBox* Edit3 = nullptr;    // Pass Count
    // Runs the dialog modally; tests answer through Answer instead (true: OK).
    bool Execute();
    static std::function<bool(TBRChange&)> Answer;
};

class TBProp : public QDialog {
public:
    explicit TBProp(Ts_debug& debugger, QWidget* parent = nullptr);
    QStackedWidget* Pages = nullptr;
    QWidget* BreakTab = nullptr;
    QWidget* VarTab = nullptr;
    QTreeWidget* BList = nullptr;
    QTreeWidget* VarList = nullptr;

    void ShowBreakpoints();
    void ShowVariables();
    void AddClick();
    void EditClick();
    void DelClick();
    void BListDblClick(QTreeWidgetItem* item);
    // The variable list's OK: Watched from the check marks, the variable grid rebuilt.
    void ApplyVariables();
    // Runs the dialog modally; tests act on it through Answer instead.
    int Execute();
    static std::function<int(TBProp&)> Answer;

private:
    Ts_debug& m_debugger;
};

void ShowBreakpointList(Ts_debug& debugger);
void ShowBreakpointProperty(Ts_debug& debugger);
void ShowVariableList(Ts_debug& debugger);
// Sets condition and pass count of the breakpoint standing on the line (none: nothing).
void SetBreakpointProperties(TDebugEngine& engine, int line, const QString& condition, int passCount);
