#pragma once
// TScriptExecutor: "Execute SQL Script", the child window that runs a whole script with the script
// engine, at once or statement by statement, on the connection the script opens itself or on the
// connection of a registered database. The result page echoes each statement and every error; the
// navigator lists the objects the script defines, with the lines of their statements.
//
// The engine runs on the window's thread and the window processes pending events between statements,
// so Stop Execution and the window stay usable during a long run. A run stopped (Stop Execution, a
// close, Exit, the end of the program) starts no further statement and rolls back what its open
// transaction holds; statements AUTODDL committed stay. Closing during a run closes the window once
// the engine has returned.
#include <QElapsedTimer>
#include <QStringList>
#include <memory>

#include "windowbase/BaseMDIForm.h"
#include "sqltools/ScriptFiles.h"
#include "core/DBList.h"

namespace Ui { class TScriptExecutor; }
class QAction;
class QMenu;
class QTreeWidgetItem;
class TKSNScript;
class TIBDatabase;
class TIBTransaction;
class TSynEdit;

class TScriptExecutor : public TBaseMDIForm {
    Q_OBJECT
public:
    // Pending events are processed at most this often while statements run: often enough for Stop and
    // repainting, rarely enough that a script of many short statements is not slowed by the event loop.
    static constexpr qint64 EventIntervalMs = 40;

    // dbIndex: the registered database selected in the explorer (-1 for none).
    explicit TScriptExecutor(int dbIndex = -1, QWidget* parent = nullptr);
    ~TScriptExecutor() override;

    void OpenScriptFile(const QString& fileName);
    // Puts a text into the editor (no file is then current) and refreshes the navigator.
    void OpenScriptText(const QString& text);

    QAction* Action(const QString& name) const;
    TSynEdit* SQLText() const;
    TSynEdit* ResText() const;
    QString CurrentFile() const { return m_fileName; }
    bool Running() const { return m_running; }
    bool StepRunOpen() const { return m_stepRun; }
    const QStringList& RecentFiles() const { return m_recent.Files(); }

    void ShowProperties() override;
    void OptionsChanged() override;
    QString GetTabCaption() const override { return QStringLiteral("Execute Script"); }
    bool WorksOnDatabase(int index) const override { return index == m_dbIndex; }
    int GetTabImageIndex() const override { return 39; }
    bool BreakOffWork(QDeadlineTimer windDown) override;
    bool ClosesAfterRun() const override { return m_closeAfterRun; }

public slots:
    void OpenScriptActionExecute();
    void RunScriptExecute();
    void StopExecutionExecute();
    void SaveScriptActionExecute();
    void SaveAsActionExecute();
    void ClearScriptActionExecute();
    void RefreshNavActionExecute();
    void NextBtnClick();
    void RunBtnClick();
    void CancelBtnClick();

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    QAction* NewAction(const QString& name, const QString& caption, const QString& hint, int image);
    void BuildToolBar();
    void BuildSearchMenu();
    TSynEdit* ShownEditor() const;
    void UpdateExistingConnection();
    void FillRecentMenu();
    void AddToRecent(const QString& fileName);
    bool WriteScript(const QString& fileName);
    void PrepareEngine(bool stepByStep);
    void StopRun();
    void FinishStepRun(bool cancelled);
    void SetFileActionsEnabled(bool on);
    void StatementEvent(const QByteArray& text);
    void ErrorEvent(const QString& text);
    void AppendResult(const QString& text);
    void FlushResult();
    void ShowResultEnd();   // the echo written out and the caret on its last line
    void TreeNavigatorClick(QTreeWidgetItem* item);

    Ui::TScriptExecutor* ui;
    QMenu* m_mruMenu = nullptr;
    QMenu* m_searchMenu = nullptr;
    QAction* m_replaceItem = nullptr;
    QAction* m_useExCon = nullptr;
    QAction* m_stepByStep = nullptr;
    std::unique_ptr<TIBDatabase> m_ownDb;
    std::unique_ptr<TIBTransaction> m_tran;
    std::unique_ptr<TKSNScript> m_engine;
    TRecentScripts m_recent;
    QString m_fileName;
    bool m_latin1 = false;
    TDBRef m_dbIndex;
    bool m_running = false;
    bool m_stepRun = false;
    bool m_closeAfterRun = false;
    QElapsedTimer m_sinceEvents;   // since pending events were last processed during a run
    QString m_pendingResult;   // echo not yet in the result pane
};
