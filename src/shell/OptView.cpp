/*
 * Drives the options page list: each row stands for one "class=title" entry, and changing the
 * current row frees the page shown (which writes into the shared options) before building the next
 * page by class name through the frame-class registry. FreePage is the one place a page is written
 * back and deleted, and ShowPage, ClosePage, SetFrameList and the destructor all go through it.
 * Pages only read and write options once SetOptions has been called.
 */
#include "shell/OptView.h"

#include <QGridLayout>
#include <QLoggingCategory>

#include "core/FrameRegistry.h"

Q_LOGGING_CATEGORY(lcOptView, "ksn.shell.options")

TOptView::TOptView(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QListWidget::currentRowChanged, this, &TOptView::ItemChanged);
}

TOptView::~TOptView()
{
    ClosePage();
}

void TOptView::SetFrameList(const QStringList& list)
{
    ClosePage();
    m_frameList = list;
    // Clearing and refilling would otherwise fire currentRowChanged and build pages while the list
    // is half filled.
    const QSignalBlocker block(this);
    clear();
    for (const QString& entry : list) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        auto* item = new QListWidgetItem(eq >= 0 ? entry.mid(eq + 1) : entry, this);
        // count() already includes the new item, so the first entry gets 0, the second 1, and so
        // on.
        item->setData(Qt::UserRole, count() - 1);   // image index
    }
}

void TOptView::SetFrameControl(QWidget* control)
{
    m_frameControl = control;
    // A margin-free grid is made only when the control has no layout yet; ShowPage puts pages into
    // cell 0,0 of it.
    if (control && !control->layout()) {
        auto* layout = new QGridLayout(control);
        layout->setContentsMargins(0, 0, 0, 0);
    }
}

void TOptView::FreePage()
{
    if (!m_frame)
        return;
    TOptionsFrame* frame = m_frame;
    // Cleared before WriteOptions, so a throw or a re-entry cannot free the same page twice.
    m_frame = nullptr;
    // Closing a page never fails: a value that cannot be taken keeps what the options held.
    try {
        if (m_options)
            frame->WriteOptions(*m_options);
    } catch (const std::exception& e) {
        qCWarning(lcOptView) << "A page could not write its options:" << e.what();
    }
    delete frame;
}

void TOptView::ClosePage()
{
    FreePage();
    if (currentRow() >= 0) {
        const QSignalBlocker block(this);
        // Blocked so that deselecting does not run ItemChanged and emit Change.
        setCurrentRow(-1);
    }
}

void TOptView::ItemChanged()
{
    ShowPage(currentRow());
    emit Change();
}

void TOptView::ShowPage(int index)
{
    FreePage();
    if (index < 0 || index >= m_frameList.size())
        return;
    const QString className = m_frameList[index].section(QLatin1Char('='), 0, 0);
    const QMetaObject* cls = FindFrameClass(className);
    // A name that is not registered, or whose class cannot be built or is not a TOptionsFrame,
    // leaves no page shown; anything that was created is deleted.
    QObject* created = cls ? cls->newInstance() : nullptr;
    auto* frame = qobject_cast<TOptionsFrame*>(created);
    if (!frame) {
        delete created;
        qCWarning(lcOptView) << "No page class" << className;
        return;
    }
    if (m_options)
        frame->ReadOptions(*m_options);
    m_frame = frame;
    if (m_frameControl) {
        auto* layout = qobject_cast<QGridLayout*>(m_frameControl->layout());
        frame->setParent(m_frameControl);
        if (layout)
            layout->addWidget(frame, 0, 0, Qt::AlignCenter);
        frame->show();
    }
}
