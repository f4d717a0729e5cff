#include "MessageBox.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtMath>
#include <memory>

namespace {

struct ButtonMap {
    int ours;
    QDialogButtonBox::StandardButton qt;
};
constexpr ButtonMap Buttons[] = {
    {mbYes, QDialogButtonBox::Yes}, {mbNo, QDialogButtonBox::No}, {mbOK, QDialogButtonBox::Ok},
    {mbCancel, QDialogButtonBox::Cancel}, {mbAbort, QDialogButtonBox::Abort}, {mbRetry, QDialogButtonBox::Retry},
    {mbIgnore, QDialogButtonBox::Ignore}, {mbAll, QDialogButtonBox::YesToAll}, {mbNoToAll, QDialogButtonBox::NoToAll},
    {mbYesToAll, QDialogButtonBox::YesToAll},
};

QStyle::StandardPixmap IconOf(TMsgDlgType t)
{
    switch (t) {
    case TMsgDlgType::Warning: return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::Error: return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::Information: return QStyle::SP_MessageBoxInformation;
    case TMsgDlgType::Confirmation: return QStyle::SP_MessageBoxQuestion;
    case TMsgDlgType::Custom: break;
    }
    return QStyle::SP_CustomBase;
}

QString LineFeedsOnly(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

int WidestLine(const QString& text, const QFontMetrics& fm)
{
    int widest = 0;
    for (QStringView line : QStringView(text).split(u'\n'))
        widest = qMax(widest, fm.horizontalAdvance(line.toString()));
    return widest;
}

// A box asks when it offers a choice; its question is then the text's last paragraph.
bool Asks(int buttons)
{
    return (buttons & (buttons - 1)) != 0;
}

// The text's lines a box shows at the least before it scrolls, and the details' lines.
constexpr int FewTextLines = 3;
constexpr int FewDetailLines = 8;

} // namespace

TMessageBox::TMessageBox(const TMessageRequest& request, QWidget* parent) : QDialog(parent), m_request(request)
{
    if (m_request.Buttons == 0)
        m_request.Buttons = mbOK;
    setObjectName(QStringLiteral("MessageBox"));
    setWindowTitle(m_request.Caption.isEmpty() ? DefaultCaption(m_request.Type) : m_request.Caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_answer = CautiousAnswer(m_request.Buttons);

    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignTop);
    if (IconOf(m_request.Type) != QStyle::SP_CustomBase) {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        m_icon->setPixmap(style()->standardIcon(IconOf(m_request.Type), nullptr, this).pixmap(size, size));
    }
    // A text area that looks like a label: a label cannot break a word too long for its width, nor scroll.
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("MessageText"));
    m_text->setReadOnly(true);
    m_text->setAcceptRichText(false);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette flat = m_text->palette();
    flat.setColor(QPalette::Base, flat.color(QPalette::Window));
    m_text->setPalette(flat);
    m_text->setPlainText(LineFeedsOnly(m_request.Text));

    m_right = new QVBoxLayout;
    m_right->addWidget(m_text, 1);
    if (!m_request.Details.isEmpty()) {
        m_details = new QPlainTextEdit(this);
        m_details->setObjectName(QStringLiteral("MessageDetails"));
        m_details->setReadOnly(true);
        // Statements keep their lines; a line wider than the box scrolls sideways.
        m_details->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_details->setPlainText(LineFeedsOnly(m_request.Details));
        m_right->setStretchFactor(m_text, 0);
        m_right->addWidget(m_details, 1);
    }
    auto* top = new QHBoxLayout;
    top->addWidget(m_icon);
    top->addLayout(m_right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    BuildButtons();
    layout->addWidget(m_buttons);
    FitTheScreen();
}

QPushButton* TMessageBox::Button(int button) const
{
    for (const TButton& b : m_buttonOf)
        if (b.ours == button)
            return b.button;
    return nullptr;
}

QPushButton* TMessageBox::DefaultButton() const
{
    return m_default;
}

void TMessageBox::BuildButtons()
{
    m_buttons = new QDialogButtonBox(this);
    int defaultButton = m_request.DefaultButton;
    for (const ButtonMap& b : Buttons) {
        if (!(m_request.Buttons & b.ours))
            continue;
        // "All" has no button of its own; it shares Yes to All's look only when that is absent.
        if (b.ours == mbAll && (m_request.Buttons & mbYesToAll))
            continue;
        m_buttonOf.append(TButton{b.ours, m_buttons->addButton(b.qt)});
        if (defaultButton == 0)
            defaultButton = b.ours;
    }
    m_default = Button(defaultButton);
    if (!m_default && !m_buttonOf.isEmpty())
        m_default = m_buttonOf.first().button;
    for (const TButton& b : m_buttonOf) {
        b.button->setAutoDefault(b.button == m_default);
        connect(b.button, &QPushButton::clicked, this, [this, ours = b.ours] {
            m_answer = ModalResultOf(ours);
            done(m_answer);
        });
    }
    if (m_default) {
        m_default->setDefault(true);
        m_default->setFocus();
    }
}

QRect TMessageBox::Room() const
{
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

int TMessageBox::TextHeightFor(int width) const
{
    // Measured on a copy: the area lays out its own document for the width it gets when shown.
    const std::unique_ptr<QTextDocument> doc(m_text->document()->clone());
    doc->setDefaultFont(m_text->font());
    doc->setTextWidth(width);
    return qCeil(doc->size().height());
}

// A text too tall for the box scrolls; the question that ends it stays below it, next to the buttons.
void TMessageBox::KeepTheQuestionApart()
{
    const QString text = LineFeedsOnly(m_request.Text).trimmed();
    // The last paragraph, else the last line.
    qsizetype cut = text.lastIndexOf(QStringLiteral("\n\n"));
    if (cut < 0)
        cut = text.lastIndexOf(QLatin1Char('\n'));
    if (cut < 0 || !Asks(m_request.Buttons))
        return;
    m_question = new QLabel(text.mid(cut).trimmed(), this);
    m_question->setObjectName(QStringLiteral("MessageQuestion"));
    m_question->setWordWrap(true);
    m_question->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // In line with the text above it, which starts after its document's margin.
    const int margin = qCeil(m_text->document()->documentMargin());
    m_question->setContentsMargins(margin, 0, margin, 0);
    m_text->setPlainText(text.left(cut));
    m_right->insertWidget(m_right->indexOf(m_text) + 1, m_question);
}

// As large as the text and details want, up to most of the screen; the rest scrolls.
void TMessageBox::FitTheScreen()
{
    const QRect room = Room();
    const int spacing = qMax(0, style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, this));
    const QMargins margins = layout()->contentsMargins();
    const int iconColumn = m_icon->sizeHint().width() +
                           qMax(0, style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this));
    const int chromeWidth = margins.left() + margins.right() + iconColumn;
    const int chromeHeight = margins.top() + margins.bottom() + spacing + m_buttons->sizeHint().height();
    const int areaMax = room.width() * 9 / 10 - chromeWidth;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);

    // The text's own width up to a readable line; a longer line (or word) wraps.
    const QFontMetrics fm(m_text->font());
    const int margin = 2 * qCeil(m_text->document()->documentMargin()) + 2;
    int width = qBound(qMin(280, areaMax), WidestLine(m_text->toPlainText(), fm) + margin,
                       qMin(areaMax, qMax(420, room.width() / 2)));
    int detailsWanted = 0, detailsLeast = 0;
    if (m_details) {
        const QFontMetrics dfm(m_details->font());
        const int frame = 2 * m_details->frameWidth() + margin;
        // A character more than the widest line: the caret at its end needs no scrolling either.
        width = qMax(width, qMin(areaMax, WidestLine(m_details->toPlainText(), dfm) + dfm.averageCharWidth() +
                                               frame + scrollBar));
        detailsWanted = m_details->blockCount() * dfm.lineSpacing() + frame + scrollBar;
        detailsLeast = qMin(detailsWanted, FewDetailLines * dfm.lineSpacing() + frame + scrollBar) + spacing;
        detailsWanted += spacing;
    }
    width = qMax(width, m_buttons->sizeHint().width() - iconColumn);

    int budget = room.height() * 4 / 5 - chromeHeight;
    int textHeight = TextHeightFor(width);
    if (textHeight + detailsLeast > budget) {
        KeepTheQuestionApart();
        if (m_question) {
            textHeight = TextHeightFor(width - scrollBar);
            budget -= m_question->heightForWidth(width) + spacing;
        }
    }
    const int textLeast = qMin(textHeight, FewTextLines * fm.lineSpacing() + margin);
    const int textShown = qMax(textLeast, qMin(textHeight, budget - detailsLeast));
    const int detailsShown = m_details ? qMax(detailsLeast, qMin(detailsWanted, budget - textShown)) : 0;
    m_text->setMinimumHeight(textLeast);
    // With details the text takes no more than it needs: the room left goes to the details.
    if (m_details)
        m_text->setMaximumHeight(textHeight);
    resize(chromeWidth + width, chromeHeight + textShown + detailsShown +
                                    (m_question ? m_question->heightForWidth(width) + spacing : 0));
}
