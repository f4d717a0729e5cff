#pragma once
// TModelForm: the data modeller's child window. It hosts a diagram control (TModelContainer) with two
// pages in its panel PP, between the scroll bars VertScroll and BottomScroll, which scroll the diagram
// by 50 pixels per step. Its model-file and new-object commands have no behaviour yet. On its first
// show it puts a demonstration box on both pages.
#include "windowbase/BaseMDIForm.h"

class TModelContainer;
class TModelGraphicBox;
class QAction;

namespace Ui { class TModelForm; }

class TModelForm : public TBaseMDIForm {
    Q_OBJECT
public:
    explicit TModelForm(QWidget* parent = nullptr);
    ~TModelForm() override;

    QString GetTabCaption() const override { return QStringLiteral("ModelForm"); }
    int GetTabImageIndex() const override { return 5; }

    TModelContainer* Container() const { return m_container; }
    // The box the first show put on both pages; nullptr before.
    TModelGraphicBox* DemoBox() const { return m_demoBox; }

public slots:
    void ScrollBarChange();

protected:
    void FormShow() override;

private:
    void CentreOnOwner();

    Ui::TModelForm* ui;
    TModelContainer* m_container = nullptr;
    TModelGraphicBox* m_demoBox = nullptr;
};
