#pragma once
// The pages of the options dialog other than the code editor's (OptionsEditor.h). Each reads its
// controls from the dialog's options copy when it is shown and writes them back when it is closed.
#include "shell/OptView.h"

namespace Ui {
class TOptionsGeneral;
class TOptionsDBExplorer;
class TOptionsEditors;
class TOptionsSQLEditor;
class TOptionsToDoList;
} // namespace Ui

class TOptionsGeneral : public TOptionsFrame {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOptionsGeneral(QWidget* parent = nullptr);
    ~TOptionsGeneral() override;
    void ReadOptions(const TOptions& options) override;
    void WriteOptions(TOptions& options) override;

private:
    Ui::TOptionsGeneral* ui;
};

class TOptionsDBExplorer : public TOptionsFrame {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOptionsDBExplorer(QWidget* parent = nullptr);
    ~TOptionsDBExplorer() override;
    void ReadOptions(const TOptions& options) override;
    // Also sets Style to 1.
    void WriteOptions(TOptions& options) override;

private:
    Ui::TOptionsDBExplorer* ui;
};

class TOptionsEditors : public TOptionsFrame {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOptionsEditors(QWidget* parent = nullptr);
    ~TOptionsEditors() override;
    void ReadOptions(const TOptions& options) override;
    void WriteOptions(TOptions& options) override;

private:
    Ui::TOptionsEditors* ui;
};

class TOptionsSQLEditor : public TOptionsFrame {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOptionsSQLEditor(QWidget* parent = nullptr);
    ~TOptionsSQLEditor() override;
    void ReadOptions(const TOptions& options) override;
    void WriteOptions(TOptions& options) override;

public slots:
    void DataGridFontClick();
    void MemoEditorFontClick();

private:
    Ui::TOptionsSQLEditor* ui;
    TFontData m_gridFont;
    TFontData m_memoFont;
};

class TOptionsToDoList : public TOptionsFrame {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOptionsToDoList(QWidget* parent = nullptr);
    ~TOptionsToDoList() override;
    void ReadOptions(const TOptions& options) override;
    void WriteOptions(TOptions& options) override;

public slots:
    void SetDefaultPathClick();
    // Leaving the path: a folder that does not exist is reported and the focus goes back.
    void StoragePathExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::TOptionsToDoList* ui;
    bool m_reporting = false;
};
