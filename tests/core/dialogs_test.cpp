/*
 * Checks the dialog functions against test answers. DialogAnswers installs itself as the current
 * dialog implementation, queues answers for message boxes and password prompts, and records each
 * request it receives. With none installed, the functions give the cautious answer. Fixtures nest,
 * and each one restores the one before it when it goes.
 */
#include <gtest/gtest.h>

#include "core/Dialogs.h"
#include "support/DialogAnswers.h"

TEST(Dialogs, AnsweredMessagesAreRecorded)
{
    ksntest::DialogAnswers answers;
    answers.AnswerMessages({mrNo});
    // The queued mrNo is used even though mbYes is the default.
    EXPECT_EQ(MessageDlg("Drop table T?", TMsgDlgType::Confirmation, mbYesNo, mbYes), mrNo);
    // no queued answer: the default button, else the first button
    EXPECT_EQ(MessageDlg("Again?", TMsgDlgType::Warning, mbYesNo, mbNo), mrNo);
    // No queued answers are left and no default is given, so the first button of mbOKCancel, OK,
    // is the answer.
    EXPECT_EQ(MessageBox("Failed", "Error", TMsgDlgType::Error, mbOKCancel), mrOk);
    ShowMessage("Done");
    ASSERT_EQ(answers.Messages().size(), 4);
    EXPECT_EQ(answers.Messages()[0].Text, "Drop table T?");
    // A confirmation box is recorded with the caption 'Confirm' taken from its type. An explicit
    // caption such as 'Error' is kept as given, and ShowMessage records an Information box.
    EXPECT_EQ(answers.Messages()[0].Caption, "Confirm");
    EXPECT_EQ(answers.Messages()[0].Buttons, mbYes | mbNo);
    EXPECT_EQ(answers.Messages()[2].Caption, "Error");
    EXPECT_EQ(answers.Messages()[3].Type, TMsgDlgType::Information);
}

TEST(Dialogs, PasswordPromptAnswers)
{
    ksntest::DialogAnswers answers;
    answers.AnswerPassword("masterkey", true);
    // Answers are used in order: the first prompt gets the password and the second is cancelled.
    answers.CancelPassword();
    TPasswordRequest r;
    r.UserName = "SYSDBA";
    ASSERT_TRUE(AskDBPassword(r));
    EXPECT_EQ(r.Password, "masterkey");
    EXPECT_TRUE(r.RememberPassword);
    TPasswordRequest second;
    second.UserName = "ALICE";
    EXPECT_FALSE(AskDBPassword(second));
    EXPECT_TRUE(second.Password.isEmpty());
    EXPECT_EQ(answers.PasswordPrompts(), QStringList({"SYSDBA", "ALICE"}));
}

TEST(Dialogs, WithoutAnImplementationTheCautiousAnswer)
{
    ASSERT_EQ(UserDialogs(), nullptr);
    // The cautious answer is Cancel when it is offered, otherwise No. A box with OK alone gives
    // OK.
    EXPECT_EQ(MessageDlg("Delete?", TMsgDlgType::Confirmation, mbYesNoCancel, mbYes), mrCancel);
    EXPECT_EQ(MessageDlg("Delete?", TMsgDlgType::Confirmation, mbYesNo, mbYes), mrNo);
    EXPECT_EQ(MessageDlg("Note", TMsgDlgType::Information, mbOK), mrOk);
    TPasswordRequest r;
    EXPECT_FALSE(AskDBPassword(r));
}

TEST(Dialogs, FixturesNestAndRestore)
{
    ksntest::DialogAnswers outer;
    {
        ksntest::DialogAnswers inner;
        EXPECT_EQ(UserDialogs(), &inner);
    }
    EXPECT_EQ(UserDialogs(), &outer);
}
