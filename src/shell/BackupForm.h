#pragma once
// TBackupForm ("Backup Database") and TRestoreForm ("Restore Database"): the backup and restore services
// of the data module with their options, the file lists, verbose output to a log window or a file, and
// named settings kept as backup and restore aliases.
#include <QDialog>
#include <QList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TdxMemData;
class TSQLTextPreview;

// The part both dialogs share: the file grid, verbose output and the run loop.
class TServiceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TServiceDialog(QWidget* parent = nullptr);

    QComboBox* AliasName;
    QTableView* FileGrid;
    TdxMemData* MT;
    QCheckBox* Verbose;
    QRadioButton* ToScreen;
    QRadioButton* ToFile;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // The log window of the last run on screen (tests look at it; nullptr when none is open).
    TSQLTextPreview* LogWindow() const { return m_log; }
    // Tests see the log window here while it runs and before it is shown modally (it is then closed
    // instead of shown).
    static void SetLogWindowHook(std::function<void(TSQLTextPreview&)> hook);

protected:
    QWidget* BuildFileGrid(const QString& caption, bool withSize);
    QWidget* BuildVerbose();
    enum TRunResult { rrCancelled, rrFailed, rrDone };
    // Runs the service's output into the log (`started` attaches and starts it); a failure is shown.
    TRunResult RunService(class TIBCustomService& service, const QString& logCaption, const QString& doneText,
                    const std::function<void()>& started);
    void SetRunning(bool running);
    // Shows the log of a finished run modally with its buttons, then frees it.
    void ShowFinishedLog();
    virtual void FileButtonClick() = 0;
    // The option check boxes: each sets one option bit when checked (or, inverted, when unchecked).
    void AddOptionBox(QCheckBox* box, unsigned bit, bool inverted = false);
    unsigned BoxOptions() const;
    void ShowBoxOptions(unsigned options);
    void reject() override;

private:
    struct TOptionBox {
        QCheckBox* Box;
        unsigned Bit;
        bool Inverted;
    };
    QList<TOptionBox> m_optionBoxes;
    TSQLTextPreview* m_log = nullptr;
};

class TBackupForm : public TServiceDialog {
    Q_OBJECT
public:
    explicit TBackupForm(QWidget* parent = nullptr);

    // Fills the database list with every registered alias and selects one (-1: none).
    void FillDatabases(int selectedIndex);
    void ShowServiceOptions();
    void AliasNameChange();

    QComboBox* BackupDB;
    QCheckBox* Transportable;
    QCheckBox* OnlyMetadata;
    QCheckBox* Garbage;
    QCheckBox* Limbo;
    QCheckBox* Checksums;
    QCheckBox* ConvertToTables;

    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;
    void FileButtonClick() override;

private:
    void StoreAlias(int dbIndex, unsigned options);
    bool m_shown = false;
};

class TRestoreForm : public TServiceDialog {
    Q_OBJECT
public:
    explicit TRestoreForm(QWidget* parent = nullptr);

    void SelectDatabase(int dbIndex);
    void ShowServiceOptions();
    void AliasNameChange();

    QRadioButton* RegisteredDB;
    QComboBox* RestoreDB;
    QRadioButton* NewDB;
    QLineEdit* NewDBName;
    QPushButton* LoadExtractSettings;
    QComboBox* PSize;
    QCheckBox* OverDB;
    QCheckBox* CommitAfterEach;
    QCheckBox* CreateShadow;
    QCheckBox* Deindex;
    QCheckBox* IgnoreVC;
    QCheckBox* UseSpace;

    void accept() override;

protected:
    void FileButtonClick() override;

private:
    void TargetChanged();
    unsigned OptionsFromBoxes() const;
    // False when the target database is attached on its server (the user was told), or when the user
    // stopped waiting for the server: no restore then.
    bool TargetFree(int dbIndex, const QString& path);
    // Whether this program sees the server's files (a local path, or a server on this machine).
    static bool FileVisibleHere(const QString& target);
    // After a failed restore: tells the user about a database file it may have left, and offers to
    // delete one that it certainly made (one that was not there before).
    void ReportPartialDatabase(const QString& target, const QStringList& login, bool visible, bool existedBefore,
                               bool replace);
    void StoreAlias(const QString& target, unsigned options);
};
