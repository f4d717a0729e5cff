#pragma once
// DialogAnswers: answers the message boxes and password prompts of the code under test, for the
// lifetime of the fixture (it installs itself and puts back what was installed before).
//
//     ksntest::DialogAnswers answers;
//     answers.AnswerMessages({mrYes});                 // queued answers, in order
//     answers.AnswerPassword("secret", true);          // or answers.CancelPassword()
//     ... code that asks ...
//     EXPECT_EQ(answers.Messages().size(), 1);
//     EXPECT_EQ(answers.Messages()[0].Text, "Are you sure ...");
//     EXPECT_TRUE(answers.Messages()[0].Details.contains("DROP TABLE"));   // what a box shows apart
//
// A message with no queued answer gets its default button's answer (the first of its buttons when no
// default is given); a password prompt with no queued answer is cancelled. Every request is recorded.
// Header-only, so that only tests that link the core library include it.
#include <QList>
#include <QQueue>
#include <QString>
#include <functional>

#include "core/Dialogs.h"

namespace ksntest {

class DialogAnswers : public TUserDialogs {
public:
    struct PasswordAnswer {
        bool confirm = false;
        QString password;
        bool remember = false;
    };

    DialogAnswers() { m_previous = SetUserDialogs(this); }
    ~DialogAnswers() override { SetUserDialogs(m_previous); }
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

    void AnswerMessages(const QList<int>& answers)
    {
        for (int a : answers)
            m_messageAnswers.enqueue(a);
    }
    void AnswerPassword(const QString& password, bool remember = false)
    {
        m_passwordAnswers.enqueue(PasswordAnswer{true, password, remember});
    }
    void CancelPassword() { m_passwordAnswers.enqueue(PasswordAnswer{}); }
    // Runs for every message while it is "shown", before it is answered: a widget test lets a window
    // take the focus there, as the program's message boxes do.
    void WhileMessageShown(std::function<void(const TMessageRequest&)> shown) { m_whileShown = std::move(shown); }
    // File-name dialogs: queued names in order; an empty name cancels. With none queued: cancelled.
    void AnswerFileNames(const QStringList& names)
    {
        for (const QString& n : names)
            m_fileAnswers.enqueue(n);
    }
    const QList<TFileNameRequest>& FileRequests() const { return m_fileRequests; }
    // Font and colour dialogs: queued answers in order; with none queued the dialog is cancelled.
    void AnswerFont(const TFontData& font) { m_fontAnswers.enqueue(font); }
    void AnswerColor(quint32 colorRef) { m_colorAnswers.enqueue(colorRef); }
    // The values the font and colour dialogs opened on.
    const QList<TFontData>& FontRequests() const { return m_fontRequests; }
    const QList<quint32>& ColorRequests() const { return m_colorRequests; }

    const QList<TMessageRequest>& Messages() const { return m_messages; }
    // The user names the password prompts showed.
    const QStringList& PasswordPrompts() const { return m_passwordPrompts; }
    void Clear()
    {
        m_messages.clear();
        m_passwordPrompts.clear();
    }

    int Message(const TMessageRequest& request) override
    {
        m_messages.append(request);
        if (m_whileShown)
            m_whileShown(request);
        if (!m_messageAnswers.isEmpty())
            return m_messageAnswers.dequeue();
        int button = request.DefaultButton;
        if (button == 0)
            for (int b = 1; b <= mbYesToAll; b <<= 1)
                if (request.Buttons & b) {
                    button = b;
                    break;
                }
        return ModalResultOf(button);
    }

    bool Password(TPasswordRequest& request) override
    {
        m_passwordPrompts.append(request.UserName);
        if (m_passwordAnswers.isEmpty())
            return false;
        const PasswordAnswer a = m_passwordAnswers.dequeue();
        if (!a.confirm)
            return false;
        request.Password = a.password;
        request.RememberPassword = a.remember;
        return true;
    }

    bool FileName(TFileNameRequest& request) override
    {
        m_fileRequests.append(request);
        if (m_fileAnswers.isEmpty())
            return false;
        const QString name = m_fileAnswers.dequeue();
        if (name.isEmpty())
            return false;
        request.FileName = name;
        return true;
    }

    bool Font(TFontRequest& request) override
    {
        m_fontRequests.append(request.Font);
        if (m_fontAnswers.isEmpty())
            return false;
        request.Font = m_fontAnswers.dequeue();
        return true;
    }

    bool Color(TColorRequest& request) override
    {
        m_colorRequests.append(request.Color);
        if (m_colorAnswers.isEmpty())
            return false;
        request.Color = m_colorAnswers.dequeue();
        return true;
    }

private:
    TUserDialogs* m_previous = nullptr;
    std::function<void(const TMessageRequest&)> m_whileShown;
    QQueue<QString> m_fileAnswers;
    QList<TFileNameRequest> m_fileRequests;
    QQueue<TFontData> m_fontAnswers;
    QQueue<quint32> m_colorAnswers;
    QList<TFontData> m_fontRequests;
    QList<quint32> m_colorRequests;
    QQueue<int> m_messageAnswers;
    QQueue<PasswordAnswer> m_passwordAnswers;
    QList<TMessageRequest> m_messages;
    QStringList m_passwordPrompts;
};

} // namespace ksntest
