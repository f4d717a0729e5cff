#pragma once
// TMessageBox: the window of every message box (TWidgetDialogs shows one per TMessageRequest) and the
// base of the few windows that are such a box with a list of their own (TDataLossDialog).
//
// It fits the screen it opens on, whatever it holds: the text wraps, also inside a word too long for a
// line; a text taller than the room left scrolls, with its last paragraph (the question) kept in view
// below it when the box asks something; the details scroll in a read-only area of their own; the
// buttons always stay inside the window.
#include <QDialog>
#include <QList>

#include "core/Dialogs.h"

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

class TMessageBox : public QDialog {
    Q_OBJECT
public:
    explicit TMessageBox(const TMessageRequest& request, QWidget* parent = nullptr);

    // The TModalResult of the button pressed; the cautious answer when the box was closed otherwise.
    int Answer() const { return m_answer; }
    const TMessageRequest& Request() const { return m_request; }
    // The button of a TMsgDlgBtn (nullptr when the box has none), and the one Enter presses.
    QPushButton* Button(int button) const;
    QPushButton* DefaultButton() const;
    QTextEdit* TextArea() const { return m_text; }
    // nullptr without details.
    QPlainTextEdit* DetailsArea() const { return m_details; }
    // The question kept below a text that scrolls; nullptr when the whole text is in TextArea.
    QLabel* QuestionLabel() const { return m_question; }

private:
    struct TButton {
        int ours;
        QPushButton* button;
    };

    void BuildButtons();
    void KeepTheQuestionApart();
    void FitTheScreen();
    QRect Room() const;
    int TextHeightFor(int width) const;

    TMessageRequest m_request;
    int m_answer = mrNone;
    QLabel* m_icon = nullptr;
    QTextEdit* m_text = nullptr;
    QLabel* m_question = nullptr;
    QVBoxLayout* m_right = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QList<TButton> m_buttonOf;
    QPushButton* m_default = nullptr;
};
