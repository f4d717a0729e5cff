#pragma once
// TDomainEditor: the "Domain Editor" window. A new domain is created with the CREATE DOMAIN text of its
// definition; an existing one is changed with the ALTER DOMAIN statements of TDomainAlter, which carry
// only what differs from the domain as stored. The type controls are driven by TDataTypeCodec.
#include <memory>

#include "editors/BaseEditor.h"
#include "model/DataTypeCodec.h"

class TSQLDomain;
namespace Ui { class TDomainEditPage; }

class TDomainEditor : public TBaseObjectEditor {
    Q_OBJECT
public:
    explicit TDomainEditor(QWidget* parent = nullptr);
    ~TDomainEditor() override;

    // The domain's name as loaded; the ALTER DOMAIN statements name the domain by it.
    QString OriginalName;

    QString GetTabCaption() const override;
    int GetTabImageIndex() const override { return 72; }
    QWidget* NameField() const override;
    void ShowProperties() override;
    void OptionsChanged() override;
    void InitEditor() override;
    void LoadObject() override;
    void StoreToObject() override;
    bool Compile() override;

    TSQLDomain* Domain() const;

    // Handlers (named as the form's events).
    void DataTypeChange();
    void DomainNameChange();
    void CharsetChange();
    // The base's page change, then on every page the definition as edited into the Metadata page.
    void PagesEditorChange(int index);

    // The type controls into one type text; raises EDataTypeError for a number that is not one.
    QString ComposeDataType() const;
    // A type text into the type controls.
    void ParseDataType(const QString& typeText);

protected:
    void FormShow() override;

private:
    TDataTypeParts PartsFromControls() const;
    // The extra-data page and the character set controls for the chosen type.
    void ApplyTypeControls();
    void FillCharsets(const QString& fieldCharset, const QString& fieldCollation);
    void FillCollations(const QString& charset, const QString& select);
    bool ValidateName();
    // The statements of the compile; false when a question was answered No.
    bool CompileStatements(QStringList& statements);
    QString CreateStatement();

    std::unique_ptr<Ui::TDomainEditPage> ui;
    std::unique_ptr<TDataTypeCodec> m_codec;
    QString m_dbCharset = QStringLiteral("NONE");
    bool m_loading = false;
    // A stored type the list cannot show (CSTRING ...): kept as it is while no other type is chosen.
    QString m_unlistedType;
};
