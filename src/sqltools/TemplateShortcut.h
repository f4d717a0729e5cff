#pragma once
// The options file keeps a shortcut (the keyboard templates' trigger, option TemplateShortcut) as a
// 16-bit code: the key's code in the low byte (Space 32, letters and digits their upper-case
// character, F1 112 ... F24 135, the arrows 37 to 40 ...) and the modifiers as bits (Shift 0x2000,
// Ctrl 0x4000, Alt 0x8000). These convert it to and from a Qt key sequence of one combination.
#include <QKeySequence>
#include <QtGlobal>

namespace TemplateShortcutBits {
inline constexpr quint16 Shift = 0x2000;
inline constexpr quint16 Ctrl = 0x4000;
inline constexpr quint16 Alt = 0x8000;
inline constexpr quint16 KeyMask = 0x00FF;
} // namespace TemplateShortcutBits

// An empty sequence for 0 and for a key code without a Qt key.
QKeySequence TemplateShortcutToKeySequence(quint16 code);
// The first combination of the sequence; 0 when it is empty or its key has no code.
quint16 KeySequenceToTemplateShortcut(const QKeySequence& sequence);
// The key with its modifiers (Meta and the keypad flag are ignored); 0 for a key without a code or a
// modifier key pressed alone.
quint16 TemplateShortcutOfKey(int key, Qt::KeyboardModifiers modifiers);
