/*
 * Installs a waiter that blocks on a worker thread by running a modal dialog's event loop until
 * the thread finishes or the user cancels; TBusyWaiter puts itself into IBWait when built and puts
 * back the previous waiter when freed.
 */
#include "BusyWait.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {
// Below this a local or nearby connection is simply there; a window flashing up would only distract.
constexpr unsigned long QuietMs = 100;
}

TBusyWait::TBusyWait(const QString& what, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TBusyWait"));
    setWindowTitle(QStringLiteral("Please wait"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Text = new QLabel(what + QStringLiteral("..."), this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setTextFormat(Qt::PlainText);
    layout->addWidget(Text);
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("Busy"));
    bar->setRange(0, 0);  // moving, no end known
    bar->setTextVisible(false);
    bar->setMinimumWidth(320);
    layout->addWidget(bar);
    auto* buttons = new QDialogButtonBox(this);
    CancelBtn = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TBusyWaiter::TBusyWaiter()
{
    m_previous = IBWait::SetWaiter(&TBusyWaiter::Wait);
}

TBusyWaiter::~TBusyWaiter()
{
    IBWait::SetWaiter(std::move(m_previous));
}

bool TBusyWaiter::Wait(const QString& what, QThread& worker)
{
    // A worker done within QuietMs gives true with no window at all.
    if (worker.wait(QuietMs))
        return true;
    // The window stands over an open modal dialog if there is one, otherwise over the active
    // window.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    TBusyWait window(what, parent);
    // finished is emitted from the worker thread; the queued connection runs accept in this
    // thread's event loop, which exec() keeps running.
    QObject::connect(&worker, &QThread::finished, &window, &QDialog::accept, Qt::QueuedConnection);
    // It may have ended before the connection above was made.
    if (worker.isFinished())
        return true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Cancel or Escape rejects the dialog and gives false; the busy cursor is restored on both
    // outcomes.
    const bool waited = window.exec() == QDialog::Accepted;
    QApplication::restoreOverrideCursor();
    return waited;
}
