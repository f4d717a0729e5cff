#pragma once
// TOptView: the options dialog's page list. FrameList holds "class name=title" entries, one list item
// per entry (image index = position); choosing an item frees the page shown before (which writes its
// controls into the options it edits), creates the frame class of the entry from the frame-class
// registry, lets it read the options and puts it into FrameControl, centred when it is smaller.
#include <QListWidget>
#include <QPointer>
#include <QStringList>

#include "core/Options.h"

class TOptionsFrame;

// A page of the options dialog: reads its controls from the options when it is shown and writes them
// back when it is closed. Page classes have a Q_INVOKABLE constructor and are registered by name.
class TOptionsFrame : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void ReadOptions(const TOptions& options) = 0;
    virtual void WriteOptions(TOptions& options) = 0;
};

class TOptView : public QListWidget {
    Q_OBJECT
public:
    explicit TOptView(QWidget* parent = nullptr);
    ~TOptView() override;

    QStringList FrameList() const { return m_frameList; }
    void SetFrameList(const QStringList& list);
    QWidget* FrameControl() const { return m_frameControl; }
    void SetFrameControl(QWidget* control);
    // The options the pages edit (not owned).
    void SetOptions(TOptions* options) { m_options = options; }

    TOptionsFrame* CurrentFrame() const { return m_frame; }
    // Closes the page shown, so that it writes its controls (the item is deselected).
    void ClosePage();

signals:
    void Change();

private:
    void ItemChanged();
    void ShowPage(int index);
    void FreePage();

    QStringList m_frameList;
    QPointer<QWidget> m_frameControl;
    QPointer<TOptionsFrame> m_frame;
    TOptions* m_options = nullptr;
};
