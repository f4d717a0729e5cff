/*
 * Converts the options file's 16-bit shortcut code to and from a Qt key sequence of one
 * combination. Both directions share one key mapping. Digits and upper-case letters map to
 * themselves, because their Qt key values equal their characters. F1 to F24 form a run starting at
 * code 112, and every other key is looked up in KeyCodes. The Shift, Ctrl and Alt bits are added
 * or read apart from the key byte.
 */
#include "sqltools/TemplateShortcut.h"

namespace {

// Keys whose code is neither their character nor in a run below.
constexpr struct {
    int qt;
    quint8 code;
} KeyCodes[] = {
    {Qt::Key_Backspace, 8},   {Qt::Key_Tab, 9},       {Qt::Key_Return, 13},    {Qt::Key_Enter, 13},
    {Qt::Key_Pause, 19},      {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},     {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},       {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},       {Qt::Key_Up, 38},       {Qt::Key_Right, 39},     {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},      {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145}, {Qt::Key_Semicolon, 186}, {Qt::Key_Equal, 187}, {Qt::Key_Comma, 188},
    {Qt::Key_Minus, 189},     {Qt::Key_Period, 190},  {Qt::Key_Slash, 191},    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_BracketLeft, 219}, {Qt::Key_Backslash, 220}, {Qt::Key_BracketRight, 221},
    {Qt::Key_Apostrophe, 222},
};

constexpr int F1Code = 112, FunctionKeys = 24;

// A code of 0, or one that no rule covers, gives 0, which the callers treat as no key. Code 13
// yields Qt::Key_Return, because the loop returns the first matching entry and Key_Enter comes
// after it.
int QtKeyOf(quint8 code)
{
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return code;
    if (code >= F1Code && code < F1Code + FunctionKeys)
        return Qt::Key_F1 + (code - F1Code);
    for (const auto& k : KeyCodes)
        if (k.code == code)
            return k.qt;
    return 0;
}

// Keys that fall under none of the three rules give 0, such as Shift or Control pressed alone.
quint8 CodeOf(int key)
{
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return quint8(key);
    // F5, for example, is Key_F1 + 4 and becomes 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + FunctionKeys)
        return quint8(F1Code + (key - Qt::Key_F1));
    for (const auto& k : KeyCodes)
        if (k.qt == key)
            return k.code;
    return 0;
}

} // namespace

QKeySequence TemplateShortcutToKeySequence(quint16 code)
{
    using namespace TemplateShortcutBits;
    // Bits 0x0100 to 0x1F00 belong neither to the key byte nor to a modifier, so they are ignored.
    const int key = QtKeyOf(quint8(code & KeyMask));
    if (!key)
        return {};
    Qt::KeyboardModifiers mods;
    if (code & Shift)
        mods |= Qt::ShiftModifier;
    if (code & Ctrl)
        mods |= Qt::ControlModifier;
    if (code & Alt)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

quint16 TemplateShortcutOfKey(int key, Qt::KeyboardModifiers modifiers)
{
    using namespace TemplateShortcutBits;
    const quint8 code = CodeOf(key);
    if (!code)
        return 0;
    // Ctrl+F5, for example, gives 116 | 0x4000 = 0x4074.
    quint16 result = code;
    if (modifiers & Qt::ShiftModifier)
        result |= Shift;
    if (modifiers & Qt::ControlModifier)
        result |= Ctrl;
    if (modifiers & Qt::AltModifier)
        result |= Alt;
    return result;
}

quint16 KeySequenceToTemplateShortcut(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return 0;
    // Only the first combination counts, so further keys of a multi-key sequence are dropped.
    const QKeyCombination combination = sequence[0];
    return TemplateShortcutOfKey(combination.key(), combination.keyboardModifiers());
}
