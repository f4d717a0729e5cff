#pragma once
// TUDFEditor: declares external functions. A declaration cannot be altered, so an existing function is
// dropped and declared again; the drop, the declaration and the description run in one transaction,
// so a failing declaration leaves the old one (and its description) in place.
#include "editors/BaseEditor.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class TSQLUDF;

class TUDFEditor : public TBaseObjectEditor {
    Q_OBJECT
public:
    explicit TUDFEditor(QWidget* parent = nullptr);

    TSQLUDF* UDF() const;
    QLineEdit* FName() const { return m_fName; }
    QTreeWidget* InputList() const { return m_inputList; }
    QComboBox* OutType() const { return m_outType; }
    QButtonGroup* Returns() const { return m_returns; }
    QCheckBox* FreeIT() const { return m_freeIt; }
    QLineEdit* ModuleName() const { return m_moduleName; }
    QLineEdit* EntryPoint() const { return m_entryPoint; }
    QAction* Action(const char* objectName) const;

    int GetTabImageIndex() const override { return 74; }
    QWidget* NameField() const override;
    void OptionsChanged() override;
    void InitEditor() override;
    void StoreToObject() override;
    void LoadObject() override;
    bool Compile() override;

    // Every row's caption := its position counted from 1.
    void RenumberParameters();
    // The argument types in row order.
    QStringList ArgumentTypes() const;

public slots:
    void OutTypeChange();
    void InputListChange();
    void AddParamExecute();
    void ChangeParamExecute();
    void DeleteParamExecute();
    void MoveUpExecute();
    void MoveDownExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildArguments(QWidget* parent);
    void BuildOutput(QWidget* parent);
    void AddRow(const QString& type);
    void MoveRow(int delta);

    QLineEdit* m_fName;
    QTreeWidget* m_inputList = nullptr;
    QComboBox* m_outType = nullptr;
    QButtonGroup* m_returns = nullptr;
    QCheckBox* m_freeIt = nullptr;
    QLineEdit* m_moduleName = nullptr;
    QLineEdit* m_entryPoint = nullptr;
};
