/*
 * Declares the exception editor, a TBaseObjectEditor with a name line and a message box that both
 * report edits through ENameChange. EName and ExText expose those two controls.
 */
#pragma once
// TExceptionEditor: creates an exception or changes its message; the description is written with it.
#include "editors/BaseEditor.h"

class QLineEdit;
class QPlainTextEdit;
class TSQLException;

class TExceptionEditor : public TBaseObjectEditor {
    Q_OBJECT
public:
    explicit TExceptionEditor(QWidget* parent = nullptr);

    QLineEdit* EName() const { return m_eName; }
    QPlainTextEdit* ExText() const { return m_exText; }
    TSQLException* Exception() const;

    int GetTabImageIndex() const override { return 75; }
    QWidget* NameField() const override;
    void InitEditor() override;
    void StoreToObject() override;
    void LoadObject() override;
    bool Compile() override;

public slots:
    void ENameChange();

protected:
    void FormShow() override;

private:
    QLineEdit* m_eName;
    QPlainTextEdit* m_exText;
};
