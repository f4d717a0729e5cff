#pragma once
// TProcParamEditor: the modal dialog for one parameter or local variable of a procedure or trigger.
// Its caller fills the controls, runs it (Execute) and reads them back when the result is OK; the
// dialog itself only validates.
#include <QDialog>
#include <QStringList>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TProcParamEditor : public QDialog {
    Q_OBJECT
public:
    // charsets: the character sets offered after "Default" (item 0, no character set).
    explicit TProcParamEditor(const QStringList& charsets, QWidget* parent = nullptr);

    QLineEdit* ParamName() const { return m_paramName; }
    QComboBox* ParamType() const { return m_paramType; }
    QComboBox* CharSet() const { return m_charSet; }
    QLabel* CharSetLabel() const { return m_charSetLabel; }
    QPlainTextEdit* Description() const { return m_description; }
    QPushButton* OkButton() const { return m_ok; }

    // The chosen character set; empty for "Default".
    QString CharSetText() const;
    // Selects the item whose text equals the name; "Default" for an empty or unknown name.
    void SetCharSetText(const QString& name);

    // Shows the dialog modally; the hook (tests) stands in for the user when installed.
    int Execute();
    using TExecuteHook = std::function<int(TProcParamEditor& dialog)>;
    static TExecuteHook SetExecuteHook(TExecuteHook hook);

    // The item list of the type combo box.
    static QStringList TypeItems();

public slots:
    void ParamTypeChange();
    // OK: validates, then ends with OK.
    void Button1Click();
    void Button2Click();
    void ExitActionExecute();

private:
    QLineEdit* m_paramName;
    QComboBox* m_paramType;
    QComboBox* m_charSet;
    QLabel* m_charSetLabel;
    QPlainTextEdit* m_description;
    QPushButton* m_ok;
    QAction* m_exitAction;
};
