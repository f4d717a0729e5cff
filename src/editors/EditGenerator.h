#pragma once
// TGeneratorEditor: creates a generator or sets the current value of an existing one. A value typed
// for a new generator is set right after its creation, in the same transaction.
#include "editors/BaseEditor.h"

class QLineEdit;
class TSQLGenerator;

class TGeneratorEditor : public TBaseObjectEditor {
    Q_OBJECT
public:
    explicit TGeneratorEditor(QWidget* parent = nullptr);

    QLineEdit* GenName() const { return m_genName; }
    QLineEdit* GenValue() const { return m_genValue; }
    TSQLGenerator* Generator() const;

    int GetTabImageIndex() const override { return 73; }
    QWidget* NameField() const override;
    void ShowProperties() override;
    void StoreToObject() override;
    void LoadObject() override;
    bool Compile() override;

    // The value of a text ("  42 " is 42); false when it is no whole number of 64 bits.
    static bool ParseValue(const QString& text, qint64& value);

public slots:
    void GenNameChange();

protected:
    void FormShow() override;

private:
    QLineEdit* m_genName;
    QLineEdit* m_genValue;
};
