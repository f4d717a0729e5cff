#pragma once
// The one-line input prompt of the SQL windows (go to line, template names). Tests install a handler
// that answers instead of a dialog.
#include <QString>
#include <functional>

using TInputQueryHandler = std::function<bool(const QString& caption, const QString& prompt, QString& value)>;

// Asks for a text; value is shown first and receives the entry. False when cancelled.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
// Replaces the prompt (empty: the dialog again); returns the handler installed before.
TInputQueryHandler SetInputQueryHandler(TInputQueryHandler handler);
