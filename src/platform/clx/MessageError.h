#pragma once
// Base of the errors of our own layers that carry a message for the user (as QString, unchanged).
#include <QString>
#include <stdexcept>

class EMessageError : public std::runtime_error {
public:
    explicit EMessageError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString Message() const { return m_message; }

private:
    QString m_message;
};
