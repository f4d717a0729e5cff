/*
 * Builds the modeller child window: the constructor lays the generated form into the base window's
 * client area, puts a TModelContainer into panel PP and connects both scroll bars to
 * ScrollBarChange. FormShow centres the frame on its owner, creates one box and gives it a record
 * on each demo page, then repaints. Each scroll change turns the bar values into the container's
 * offset and repaints.
 */
#include "tools/Model.h"

#include <QGridLayout>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "core/Dialogs.h"
#include "tools/ModelEngine.h"
#include "ui_Model.h"

namespace {

// Pixels the diagram moves per step of a scroll bar.
constexpr int ScrollStep = 50;

struct DemoPage {
    int pageID;
    TColor color;
};
constexpr DemoPage DemoPages[] = {{0, clRed}, {1, clLime}};

} // namespace

static void InitModelFormResources()
{
    Q_INIT_RESOURCE(ModelImages);
}

TModelForm::TModelForm(QWidget* parent) : TBaseMDIForm(parent), ui(new Ui::TModelForm)
{
    InitModelFormResources();
    const QString clientName = ClientArea()->objectName();
    ui->setupUi(ClientArea());
    // Restores the name the client area had before setupUi, which may set the object name of the
    // widget it fills.
    ClientArea()->setObjectName(clientName);
    setWindowTitle(QStringLiteral("ModelForm"));
    for (QAction* a : ui->ModelToolBar->actions() + ui->ObjectsToolBar->actions())
        AddAction(a);

    m_container = new TModelContainer(ui->PP);
    m_container->setObjectName(QStringLiteral("ModelContainer"));
    m_container->BackgroundColor = clWhite;
    m_container->SelectedObjectPenColor = clAqua;
    m_container->SelectedObjectBGColor = clWhite;
    m_container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    static_cast<QGridLayout*>(ui->PP->layout())->addWidget(m_container, 0, 0);
    // The container's constructor already made page 0; this adds page 1, so both IDs in DemoPages
    // exist.
    m_container->Pages().AddPage();

    connect(ui->VertScroll, &QScrollBar::valueChanged, this, &TModelForm::ScrollBarChange);
    connect(ui->BottomScroll, &QScrollBar::valueChanged, this, &TModelForm::ScrollBarChange);
}

TModelForm::~TModelForm()
{
    // The control and its objects go before the panel that holds it.
    delete m_container;
    m_container = nullptr;
    delete ui;
}

void TModelForm::CentreOnOwner()
{
    // Nothing is moved unless the form sits in an MDI sub-window that has a parent.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* owner = frame ? frame->parentWidget() : nullptr;
    if (!frame || !owner)
        return;
    QRect r = frame->geometry();
    r.moveCenter(owner->rect().center());
    // Clamped at 0 so a frame larger than its owner keeps its top-left corner in view: a 600-wide
    // frame in a 400-wide owner centres at about -100 and is put at 0.
    frame->move(QPoint(std::max(0, r.left()), std::max(0, r.top())));
}

void TModelForm::FormShow()
{
    TBaseMDIForm::FormShow();
    CentreOnOwner();
    try {
        // The cast relies on the factory registered under this name creating a TModelGraphicBox.
        auto* box = static_cast<TModelGraphicBox*>(CreateModelObject(QStringLiteral("TModelGraphicBox"), m_container));
        for (const DemoPage& page : DemoPages) {
            // AddItem also gives the box a page record for the matching ID, which GetPageData
            // below needs.
            for (int i = 0; i < m_container->Pages().Count(); ++i)
                if (m_container->Pages().Pages(i)->PageID == page.pageID)
                    m_container->Pages().Pages(i)->AddItem(box->ItemID);
            auto* d = static_cast<TBoxPageData*>(box->GetPageData(page.pageID));
            d->Left = 10;
            d->Top = 10;
            d->Width = 250;
            d->Height = 250;
            d->PenWidth = 1;
            d->Color = page.color;
        }
        box->Sizeable = true;
        box->Shaded = true;
        // Set only when every step before it succeeded.
        m_demoBox = box;
    } catch (const EMessageError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    }
    m_container->Repaint();
}

void TModelForm::ScrollBarChange()
{
    // Each step shifts the diagram 50 pixels the other way: a horizontal value of 3 gives an x
    // offset of -150.
    m_container->SetScrollOffset(QPoint(-ScrollStep * ui->BottomScroll->value(), -ScrollStep * ui->VertScroll->value()));
    m_container->Repaint();
}
