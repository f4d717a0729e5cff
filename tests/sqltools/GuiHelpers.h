#pragma once
// For the sqltools widget tests: an answering message-box set that records the texts, a scripted input
// prompt, a way to act on the next modal dialog, and pixel positions of text in an editor.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <Qsci/qsciscintillabase.h>
#include <deque>
#include <functional>

#include "core/Dialogs.h"
#include "platform/synedit/SynEdit.h"
#include "sqltools/InputQuery.h"

namespace sqltoolstest {

class MessageAnswers : public TUserDialogs {
public:
    MessageAnswers() { m_previous = SetUserDialogs(this); }
    ~MessageAnswers() override { SetUserDialogs(m_previous); }
    int Message(const TMessageRequest& request) override
    {
        messages << request.Text;
        if (answers.empty())
            return mrOk;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    bool Password(TPasswordRequest&) override { return false; }

    QStringList messages;
    std::deque<int> answers;

private:
    TUserDialogs* m_previous = nullptr;
};

// Answers the input prompt with the entries in turn; an entry of "\x1b" (or none left) cancels.
class PromptAnswers {
public:
    PromptAnswers()
    {
        m_previous = SetInputQueryHandler([this](const QString& caption, const QString& prompt, QString& value) {
            asked << caption + "|" + prompt;
            if (entries.isEmpty() || entries.first() == "\x1b") {
                if (!entries.isEmpty())
                    entries.removeFirst();
                return false;
            }
            value = entries.takeFirst();
            return true;
        });
    }
    ~PromptAnswers() { SetInputQueryHandler(m_previous); }
    QStringList entries;
    QStringList asked;

private:
    TInputQueryHandler m_previous;
};

// Runs act on the next modal dialog as soon as it is shown.
inline void OnNextModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// The viewport point in the middle of the character at 0-based column col of 1-based line.
inline QPoint PointOfChar(TSynEdit& e, int line1, int col)
{
    const long pos = e.positionFromLineIndex(line1 - 1, col);
    const int x = int(e.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = int(e.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int h = int(e.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, (unsigned long)(line1 - 1)));
    const int w = int(e.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos + 1)) - x;
    return {x + qMax(1, w / 2), y + h / 2};
}

} // namespace sqltoolstest
