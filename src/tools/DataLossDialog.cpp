#include "tools/DataLossDialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/Dialogs.h"

TDataLossDialog::TDataLossDialog(const QStringList& statements, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(DefaultCaption(TMsgDlgType::Warning));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(QStringLiteral("These statements of the script lose data:"), this);
    m_list = new QPlainTextEdit(this);
    m_list->setObjectName(QStringLiteral("DataLossList"));
    m_list->setReadOnly(true);
    m_list->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A statement of several lines stands apart from the next one.
    QStringList lines;
    bool severalLines = false;
    for (const QString& statement : statements) {
        lines << QString(statement).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        severalLines = severalLines || lines.last().contains(QLatin1Char('\n'));
    }
    m_list->setPlainText(lines.join(severalLines ? QStringLiteral("\n\n") : QStringLiteral("\n")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->addWidget(text);
    right->addWidget(m_list, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);
    FitTheScreen();
}

// As large as the statements want, up to most of the screen; the list scrolls for the rest.
void TDataLossDialog::FitTheScreen()
{
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QFontMetrics fm(m_list->font());
    int widest = 0;
    for (QTextBlock b = m_list->document()->begin(); b.isValid(); b = b.next())
        widest = qMax(widest, fm.horizontalAdvance(b.text()));
    const int lines = m_list->document()->blockCount();
    const QSize chrome = sizeHint() - m_list->sizeHint();
    const int width = qBound(400, widest + chrome.width() + 40, available.width() * 4 / 5);
    const int height = qBound(200, lines * fm.lineSpacing() + chrome.height() + 40, available.height() * 4 / 5);
    resize(width, height);
}
