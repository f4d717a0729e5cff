#pragma once
// The database service dialogs: TShowDBStat ("Database Statistics"), TDBProperties ("Database
// Properties") and TDBShutdown ("Shutdown Database").
#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TSQLTextPreview;
class TIBConfigService;

class TShowDBStat : public QDialog {
    Q_OBJECT
public:
    explicit TShowDBStat(QWidget* parent = nullptr);
    // Selects the entry of a registered database (-1: none).
    void SelectDatabase(int dbIndex);

    QComboBox* SelectDB;
    QButtonGroup* Options;
    QPushButton* OkBtn;

    // Tests see the statistics window here instead of it being shown modally.
    static void SetPreviewHook(std::function<void(TSQLTextPreview&)> hook);

    void accept() override;
};

class TDBProperties : public QDialog {
    Q_OBJECT
public:
    // The dialog reads the open connection of the registered database.
    explicit TDBProperties(int dbIndex, QWidget* parent = nullptr);
    int DatabaseIndex() const { return m_dbIndex; }
    // The database's properties were read; when not, the user was told why and the dialog offers
    // nothing to change (the explorer then does not show it).
    bool DatabaseRead() const { return m_read; }

    QLineEdit* DBPath;
    QTabWidget* Pages;
    QWidget* SummaryPage;
    QWidget* OptionsPage;
    QLabel* PageSize;
    QLabel* PageAlloc;
    QLabel* DBSize;
    QLabel* FW;
    QLabel* SweepInt;
    QLabel* DBVer;
    QLabel* ODSVer;
    QLabel* Ver;
    QLabel* Buffers;
    QLabel* Mem;
    QLabel* MaxMem;
    QComboBox* Dialect;
    QLineEdit* Sweep;
    QCheckBox* Forced;
    QCheckBox* ReadOnly;
    QPushButton* OkBtn;

    void accept() override;

private:
    void FillSummary();
    // True when an option differs from the database's value.
    bool OptionsChanged() const;
    // True when another window has a transaction open on the connection (it would be cut off).
    bool OtherTransactionsOpen();
    void ApplyChanges();
    void ApplyReadOnly(TIBConfigService& cfg, bool on);

    int m_dbIndex;
    int m_dialect = 3;
    int m_sweep = 0;
    bool m_forced = false;
    bool m_readOnly = false;
    bool m_options = false;   // the Options page shows the database's values
    bool m_read = false;
};

class TDBShutdown : public QDialog {
    Q_OBJECT
public:
    explicit TDBShutdown(QWidget* parent = nullptr);

    QComboBox* SelectDB;
    QButtonGroup* Options;
    QSpinBox* Wait;
    QPushButton* OkBtn;

    // The workbench closes its own connection first (a forced shutdown would cut it off): the explorer
    // installs how. Returns false when the database stays open.
    std::function<bool(int dbIndex)> CloseDatabase;

    void accept() override;
};

// Brings a registered database back online after asking (the explorer's "Database Online").
void DatabaseOnline(int dbIndex);
