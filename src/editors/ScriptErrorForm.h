#pragma once
// TScriptError: the question the table compilation wizard asks when a statement of the migration
// script fails: go on, or stop to keep the data safe ("&Stop" is the default button). "Do not stop on
// the next error" makes later errors only counted and logged.
#include <QDialog>
#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class TScriptError : public QDialog {
    Q_OBJECT
public:
    explicit TScriptError(QWidget* parent = nullptr);

    QPlainTextEdit* ErrText;
    QCheckBox* IgnoreAll;
    QPushButton* ContinueBtn;
    QPushButton* StopBtn;

    // Shows the question modally: true for Continue; IgnoreAllErrors gets the check box's state. Tests
    // answer through SetAnswerHook (the answer, the check box) instead of a window.
    static bool Ask(QWidget* parent, const QString& errorText, bool& IgnoreAllErrors);
    static void SetAnswerHook(std::function<bool(const QString& errorText, bool& ignoreAll)> hook);
};
