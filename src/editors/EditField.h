#pragma once
// TFieldEditor: the modal dialog in which the table editor defines or changes one column: a built-in
// type with its size, precision and scale or blob sub-type and segment, or a domain; array bounds,
// nullability, default, computed-by expression, check, character set and collation, description and,
// for an existing column, "Keep data". It only validates and holds the values; the table editor fills
// it, shows it and reads its controls and its two change flags afterwards.
#include <QDialog>

#include "editors/TableChanges.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

class TFieldEditor : public QDialog {
    Q_OBJECT
public:
    explicit TFieldEditor(QWidget* parent = nullptr);
    ~TFieldEditor() override;

    bool IsNewField = false;
    int SQLDialect = 3;
    bool DefinitionChanged = false;
    bool DescriptionChanged = false;

    QLineEdit* FieldName;
    QTabWidget* Pages;
    QComboBox* DataType;
    QLineEdit* ArrayString;
    QComboBox* Domain;
    QStackedWidget* ExtraTypeData;
    QLineEdit* Size;
    QLineEdit* Precision;
    QLineEdit* Scale;
    QLineEdit* BlobSubType;
    QLineEdit* SegmentSize;
    QCheckBox* Nullable;
    QComboBox* DefaultValue;
    QCheckBox* KeepData;
    QPlainTextEdit* ComputedFormula;
    QPlainTextEdit* Check;
    QComboBox* Charset;
    QComboBox* Collation;
    QPlainTextEdit* Description;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    QAction* ExitAction;

    // Fills the type and default lists for SQLDialect; the Nullable default; Keep data for old columns.
    void InitTypeLists();
    void ParseDataType(const QString& typeText);
    QString ComposeDataType() const;
    // Adds a domain to the Domain list with its nullable flag.
    void AddDomain(const QString& name, bool nullable);

    // The row's values into the controls / the controls' values for a row.
    void SetValues(const TFieldValues& values);
    TFieldValues Values() const;

    void DataTypeChange();
    void DomainChange();
    void OkBtnClick();
    // The OK check's message for the current controls (empty when they pass).
    QString CheckMessage() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ConnectChangeTracking();
    void SelectTypeByLetter(QChar letter);
    int BlobPosition() const;
    void SetExtraPage(int position);
    bool m_filling = false;
};
