#pragma once
// TSQLTextPreview: the modal window that shows a generated SQL text (object DDL, extracted metadata,
// difference scripts, service logs). It can save the text (F2) or hand it to the script executor.
// Its creator fills SQLText, may make it read-only, sets the caption, shows it modally and frees it.
#include <QDialog>
#include <QString>
#include <functional>

namespace Ui {
class TSQLTextPreview;
}
class QMenu;
class QAction;
class QPushButton;
class TSynEditKestrin;

class TSQLTextPreview : public QDialog {
    Q_OBJECT
public:
    // The modal result of "Open As SQL Script".
    enum { OpenAsScriptResult = 8 };

    explicit TSQLTextPreview(QWidget* parent = nullptr);
    ~TSQLTextPreview() override;

    TSynEditKestrin* SQLText() const;
    QPushButton* OkBtn() const;
    QPushButton* SaveAs() const;
    QPushButton* OpenAsScript() const;
    QMenu* SearchMenu() const { return m_searchMenu; }
    QAction* FindAction() const { return m_find; }
    QAction* ReplaceAction() const { return m_replace; }
    QAction* SearchAgainAction() const { return m_searchAgain; }

    // Asks for a file and writes the text to it; false when cancelled or the file could not be written
    // (the user is told why).
    bool SaveAsClick();
    // The Firebird character set the saved file is written in (a script that says SET NAMES is
    // written in that set); empty, NONE and the Unicode sets are written as UTF-8.
    void SetFileCharset(const QString& charset) { m_fileCharset = charset; }
    QString FileCharset() const { return m_fileCharset; }

    // Chooses the file of "Save As" instead of the dialog (tests); empty result = cancelled.
    static void SetSaveFileNameHook(std::function<QString(QWidget* parent)> hook);
    // The main window registers how its script executor opens a text; without it (no main window) the
    // button says so.
    static void SetOpenAsScriptHook(std::function<void(const QString& text)> hook);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Key preview: F2 and Escape reach the window before the editor takes them.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void OpenAsScriptClick();

    Ui::TSQLTextPreview* ui;
    QMenu* m_searchMenu;
    QAction* m_find;
    QAction* m_replace;
    QAction* m_searchAgain;
    QString m_fileCharset;
};
