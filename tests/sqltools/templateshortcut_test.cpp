// The options file's 16-bit shortcut code and Qt's key sequences, both ways.
#include <QKeySequence>
#include <gtest/gtest.h>

#include "sqltools/TemplateShortcut.h"
#include "support/CaseName.h"

namespace {

// Pairs a stored code with its key combination. A code adds 0x4000 for Ctrl, 0x2000 for Shift and
// 0x8000 for Alt to a key number, so ctrl_f12 is 0x4000 | 123 while f1 alone is 112.
struct ShortcutCase {
    const char* name;
    quint16 code;
    QKeyCombination key;
};

const ShortcutCase Cases[] = {
    {"space", 32, QKeyCombination(Qt::Key_Space)},
    {"ctrl_space", 0x4020, QKeyCombination(Qt::ControlModifier, Qt::Key_Space)},
    {"shift_space", 0x2020, QKeyCombination(Qt::ShiftModifier, Qt::Key_Space)},
    {"alt_letter", 0x8000 | 'J', QKeyCombination(Qt::AltModifier, Qt::Key_J)},
    {"ctrl_shift_digit", 0x6000 | '7', QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_7)},
    {"f1", 112, QKeyCombination(Qt::Key_F1)},
    {"ctrl_f12", 0x4000 | 123, QKeyCombination(Qt::ControlModifier, Qt::Key_F12)},
    {"tab", 9, QKeyCombination(Qt::Key_Tab)},
    {"enter", 13, QKeyCombination(Qt::Key_Return)},
    {"insert", 45, QKeyCombination(Qt::Key_Insert)},
    {"left_arrow", 37, QKeyCombination(Qt::Key_Left)},
};

class TemplateShortcutTest : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(TemplateShortcutTest, BothWays)
{
    const ShortcutCase& c = GetParam();
    // Each case is checked in both directions, so the mapping must be one-to-one over these keys.
    EXPECT_EQ(TemplateShortcutToKeySequence(c.code), QKeySequence(c.key));
    EXPECT_EQ(KeySequenceToTemplateShortcut(QKeySequence(c.key)), c.code);
}

INSTANTIATE_TEST_SUITE_P(Cases, TemplateShortcutTest, ::testing::ValuesIn(Cases), ksntest::CaseName());

// Zero, and a code whose key number 255 maps to no key, both give an empty sequence. A modifier
// key alone gives 0. The Keypad and Meta modifiers are dropped, so Ctrl+Space with them still
// gives 0x4020.
TEST(TemplateShortcut, WithoutKeyOrCode)
{
    EXPECT_TRUE(TemplateShortcutToKeySequence(0).isEmpty());
    EXPECT_TRUE(TemplateShortcutToKeySequence(0x4000 | 255).isEmpty()) << "a code with no key";
    EXPECT_EQ(KeySequenceToTemplateShortcut(QKeySequence()), 0);
    EXPECT_EQ(TemplateShortcutOfKey(Qt::Key_Control, Qt::ControlModifier), 0) << "a modifier alone";
    EXPECT_EQ(TemplateShortcutOfKey(Qt::Key_Space, Qt::ControlModifier | Qt::KeypadModifier | Qt::MetaModifier),
              0x4020);
}

} // namespace
