#pragma once
// TMetadataExtractor: the "Extract Metadata" dialog. The user picks what to extract from one registered
// database (metadata and/or data, the connection statement, the objects in a tree with check boxes,
// the advanced options) and gets the script in a text preview. The extraction runs on a worker thread
// with progress and Stop; the dialog cannot be closed while it runs. The choices can be saved to and
// loaded from a ".mes" settings file (ExtractSettings).
#include <QBuffer>
#include <QDialog>
#include <QHash>
#include <QString>
#include <atomic>

#include "tools/ExtractClass.h"

namespace Ui {
class TMetadataExtractor;
}
class QTreeWidgetItem;
class TElTree;

class TMetadataExtractor : public QDialog {
    Q_OBJECT
public:
    explicit TMetadataExtractor(QWidget* parent = nullptr);
    ~TMetadataExtractor() override;

    // The registered database extracted (its objects fill the tree).
    int DBIndex = -1;
    // The object checked when the dialog opens: its name and its group's image (68 to 75).
    QString SelectedName;
    int SelectedImage = -1;

    quint16 ExtractOptions() const { return m_options; }
    QString TerminatorText() const { return m_terminator; }
    bool Extracting() const { return m_extracting; }
    // Stop was pressed, or the work broken off, during this extraction; safe on any thread.
    bool StopRequested() const { return m_stop; }

    // Handlers.
    void FormShow();
    void GenerateBtnClick();
    void CancelBtnClick();
    void SaveSettingsBtnClick();
    void LoadSettingsBtnClick();
    void AdvOptionsBtnClick();
    void TreeItemChecked(QTreeWidgetItem* item);
    void IncludeUserNameClick();
    void ConnectionStringClick();
    void ExtractWhatClick();
    void StopBtnClick();

    // Runs the extraction of the checked objects into the output stream; false when it failed (the
    // user was told) or was stopped.
    bool RunExtraction();
    // The script of the last extraction, as text.
    QString ScriptText() const;

    TElTree* Tree() const;
    // The item of that name below the group of that image; nullptr when there is none.
    QTreeWidgetItem* FindTreeItem(const QString& name, int image) const;

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateTreeGroups();
    void FillObjectTree();
    // The names of the database's objects by extractor kind, read when the dialog opens.
    QHash<int, QStringList> ObjectNames();
    void PreselectObject();
    QList<TExtractObject> CheckedObjects() const;
    // Every item of the tree, the root and the groups included, is checked.
    bool AllChecked() const;
    void SetChecked(QTreeWidgetItem* item, bool checked);
    void SetBusy(bool busy);
    void ShowProgress();
    void ShowPreview();
    void SelectExtractWhat(int index);
    void SelectConnectionString(int index);
    int ExtractWhatIndex() const;
    int ConnectionStringIndex() const;
    void SaveSettings(const QString& fileName);
    void LoadSettings(const QString& fileName);

    Ui::TMetadataExtractor* ui;
    QBuffer m_output;
    quint16 m_options = DefaultExtractOptions;
    QString m_terminator = QStringLiteral(";");
    QTreeWidgetItem* m_root = nullptr;
    QTreeWidgetItem* m_groups[8] = {};
    bool m_shown = false;
    bool m_updating = false;
    bool m_extracting = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_progressMax{100};
    std::atomic<int> m_progressPos{0};
};
