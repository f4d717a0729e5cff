#pragma once
// TCodeTemplates: "Keyboard Templates", the modal dialog that edits the keyboard templates. It works on
// a private copy of the process's store; OK copies it back and saves the templates file at once,
// Cancel drops it. The caller tells the open windows (event 2100) when Execute returns true.
#include <QDialog>

#include "sqltools/CodeTemplatesStorage.h"

namespace Ui { class TCodeTemplates; }
class QAction;
class QListWidgetItem;

class TCodeTemplates : public QDialog {
    Q_OBJECT
public:
    explicit TCodeTemplates(QWidget* parent = nullptr);
    ~TCodeTemplates() override;

    const TCodeTemplatesStorage& Storage() const { return m_storage; }
    QAction* AddTemplate() const { return m_add; }
    QAction* RenameTemplate() const { return m_rename; }
    QAction* DeleteTemplate() const { return m_delete; }

    // Creates the dialog, shows it modally and frees it; true when the templates were saved with OK.
    static bool Execute(QWidget* parent);

public slots:
    void AddTemplateExecute();
    void RenameTemplateExecute();
    void DeleteTemplateExecute();
    void OKBtnClick();

private:
    void TemplatesChange();
    void TemplatesItemChanged(QListWidgetItem* item);
    void SQLTextChange();
    void UpdateActions();
    // Asks for a name until it is acceptable or the user cancels; empty when cancelled.
    QString AskName(const QString& initial, int exceptIndex);
    QListWidgetItem* NewItem(int index);

    Ui::TCodeTemplates* ui;
    TCodeTemplatesStorage m_storage;
    QAction* m_add;
    QAction* m_rename;
    QAction* m_delete;
    bool m_filling = false;
};
