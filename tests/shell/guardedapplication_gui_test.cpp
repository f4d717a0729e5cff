// The workbench's last guard around every event: an error that escapes a handler is shown to the user
// (the server's message for a database error) and the program goes on.
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

#include "platform/clx/MessageError.h"
#include "platform/ibx/IBError.h"
#include "shell/GuardedApplication.h"
#include "support/DialogAnswers.h"

namespace {

// Calls DeliverGuarded with five delivery functions: one returns normally, and the others throw a
// database error, the program's own message error, a standard exception and a plain int. A fresh
// DialogAnswers for each case records the dialogs shown. Each throwing case must return false and
// show exactly one Error message with the expected text, while the passing case shows none.
TEST(GuardedApplication, AnEscapingErrorIsShownAndTheDeliveryGoesOn)
{
    struct Case { const char* name; std::function<bool()> deliver; bool result; const char* shown; };
    const Case cases[] = {
        {"a handled event passes", [] { return true; }, true, nullptr},
        {"the server's message", []() -> bool { throw EIBError("connection lost\ndetail line", -902, 335544721); },
         false, "connection lost\ndetail line"},
        {"our own error's message", []() -> bool { throw EMessageError("Cannot write the file"); }, false,
         "Cannot write the file"},
        {"any other exception", []() -> bool { throw std::out_of_range("Database index out of range"); }, false,
         "Database index out of range"},
        {"something that is no exception", []() -> bool { throw 42; }, false, "Unknown error"},
    };
    for (const Case& c : cases) {
        ksntest::DialogAnswers answers;
        // The result starts as the opposite of the expected value, so the check fails unless
        // DeliverGuarded actually returns that value.
        bool result = !c.result;
        ASSERT_NO_THROW(result = DeliverGuarded(c.deliver)) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        if (!c.shown) {
            EXPECT_TRUE(answers.Messages().isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(answers.Messages().size(), 1) << c.name;
        EXPECT_EQ(answers.Messages()[0].Text, c.shown) << c.name;
        EXPECT_EQ(answers.Messages()[0].Type, TMsgDlgType::Error) << c.name;
    }
}

} // namespace
