#pragma once
// TDataLossDialog: the comparer's warning before its result is shown, "These statements of the
// script lose data:" with the statements in a list that scrolls, in a window that fits the screen, so
// that its OK button stays on screen however many statements there are (a table dropped per line can
// make thousands).
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

class TDataLossDialog : public QDialog {
    Q_OBJECT
public:
    TDataLossDialog(const QStringList& statements, QWidget* parent = nullptr);

    QPlainTextEdit* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }

private:
    void FitTheScreen();

    QPlainTextEdit* m_list = nullptr;
    QPushButton* m_ok = nullptr;
};
