#pragma once
// TTableCompilationWizard ("Saving Table Changes"): the modal window through which the table editor
// applies its changes, page by page: drop the changed or removed constraints, execute the table
// statement (which the user may still edit), create the changed or new constraints, save descriptions
// and column positions, and, for columns changed with "Keep data", prepare, review and run the
// migration script. The work itself is TTableCompileSteps'; this window shows it and asks.
//
// The editor fills MT1 (constraints to drop), MT3 (constraints to create), DDL1, the steps' links to its
// datasets, TableDescription, shows the window modally and reads whether it closed with OK.
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <memory>

#include "editors/MigrationTools.h"
#include "editors/TableCompileSteps.h"
#include "platform/memdata/MemData.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;

class TTableCompilationWizard : public QDialog {
    Q_OBJECT
public:
    // Custom event posted on show: the first page is chosen once the window is up.
    static constexpr int SelectFirstPageEvent = 1000;

    explicit TTableCompilationWizard(QWidget* parent = nullptr);
    ~TTableCompilationWizard() override;

    QString MigrationScript;
    QString ExecutionLog;
    int AnimationFrame = 0;
    bool IgnoreAllErrors = false;
    QString TableDescription;
    QObject* Editor = nullptr;     // the table editor (not owned)

    TdxMemData MT1;
    TdxMemData MT3;
    TTableCompileSteps Steps;

    QStackedWidget* Pages;
    QPlainTextEdit* DDL1;
    QPushButton* BackBtn;
    QPushButton* NextBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    QPushButton* PrepareScriptBtn;
    QPushButton* ReviewScriptBtn;
    QPushButton* ShowResultsBtn;
    QLabel* AniImage;
    QLabel* ScriptAttL;
    QLabel* PreparedL;
    QLabel* ReviewHintL;
    QProgressBar* PB;
    QLabel* ErrCountL;
    QLabel* ResultStrL;
    QTimer* AniTimer;
    QList<QPixmap> PreparingImages;

    bool RunStep(int Step);
    void SaveDescriptions();
    void SelectFirstPage();
    // The first page has been chosen (the event posted on show arrived).
    bool Started() const { return m_started; }

    void PagesChange(int Page);
    void NextBtnClick();
    void PrepareScriptBtnClick();
    void ReviewScriptBtnClick();
    void ShowResultsBtnClick();
    void AniTimerTimer();
    // Called by the steps: a statement of steps 0 to 2 failed.
    void StepError(const QString& Caption, const QString& Text);

    // Tests show the previews through this hook instead of a modal window.
    static void SetPreviewHook(std::function<void(const QString& caption, const QString& text)> hook);

public slots:
    // Cancel, Esc, closing the window, a failed step: keys dropped for new ones that do not exist yet
    // are put back before the window closes, and the user is told what is left.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    QWidget* BuildHeader();
    QWidget* BuildGridPage(const QString& caption, TdxMemData* data);
    void BuildPages();
    void BuildAnimation();
    void KeepWrappedLinesWhole();
    void ProcessPendingEvents();
    void NextStep();
    void ShowPreview(const QString& caption, const QString& text);
    void ScriptFinished(const TTableCompileSteps::TRunResult& result);

    QList<QLabel*> m_stepLabels;
    QList<TMigrator::TSection> m_sections;
    QStringList m_fields;
    QStringList m_newFields;
    QString m_header;
    QString m_triggersBack;
    bool m_started = false;
};
