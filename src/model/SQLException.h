#pragma once
// TSQLException: an exception; Source holds its message with every single quote doubled, the form in
// which it is written into a string literal.
#include "model/SQLObject.h"

class TSQLException : public TSQLObject {
public:
    void GetDDL(QString& Text) override;
    // When the message cannot be read in the connection's character set, it is read again through a
    // second connection without one.
    void LoadFromDB(QString& ErrorText) override;
    using TSQLObject::LoadFromDB;

    int GetObjectKind() const override { return okException; }
};
