#pragma once
// Looks at a modal box as its user sees it on the screen: whether a button or a piece of its text is in
// view (on the screen, inside the window, in the visible part of a text that scrolls) and whether a text
// is shown whole (wrapped to its width, the rest reachable by scrolling). It goes by the widgets a user
// sees (labels, text areas, push buttons), not by a class of the program. Header-only, widget tests.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace ksntest {

// Runs act on the next modal box once it is shown and the active window, as a user meets it; a box act
// left open is closed afterwards, so that a failed check never leaves the test waiting. The box is looked
// for between events, so that it may come from deep inside the work under test; keep the returned
// watch for as long as the box may come.
[[nodiscard]] inline std::unique_ptr<QTimer> WhenBoxShown(std::function<void(QDialog*)> act)
{
    auto watch = std::make_unique<QTimer>();
    watch->setInterval(5);
    QTimer* t = watch.get();
    QObject::connect(t, &QTimer::timeout, t, [t, act = std::move(act)] {
        QPointer<QDialog> box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        t->stop();
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        act(box);
        if (box && box->isVisible())
            box->reject();
    });
    t->start();
    return watch;
}

inline QRect ScreenRect(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

inline QRect AvailableScreen(const QWidget* w)
{
    return w->screen()->availableGeometry();
}

// The push button of the box whose text is text (its "&" mnemonics left out).
inline QPushButton* ButtonOf(const QWidget* box, const QString& text)
{
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text().remove(QLatin1Char('&')) == text)
            return b;
    return nullptr;
}

// Shown, inside its window and inside the screen.
inline bool InView(const QWidget* w)
{
    const QWidget* window = w->window();
    return w->isVisible() && ScreenRect(window).contains(ScreenRect(w)) &&
           AvailableScreen(window).contains(ScreenRect(w));
}

// Every button named is there and in view; a failure names those that are not.
inline bool ButtonsInView(const QWidget* box, const QStringList& texts)
{
    QStringList missing;
    for (const QString& text : texts)
        if (const QPushButton* b = ButtonOf(box, text); !b || !InView(b))
            missing << text;
    EXPECT_TRUE(missing.isEmpty()) << "not in view: " << missing.join(", ").toStdString();
    return missing.isEmpty();
}

inline QString TextOf(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* e = qobject_cast<const QTextEdit*>(w))
        return e->toPlainText();
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return e->toPlainText();
    return QString();
}

// The label or text area of the box that holds piece; nullptr when none does.
inline QWidget* Showing(const QWidget* box, const QString& piece)
{
    for (QWidget* w : box->findChildren<QWidget*>())
        if (w->isVisible() && TextOf(w).contains(piece))
            return w;
    return nullptr;
}

// The piece of text is where the user sees it without scrolling: its widget in view and, in a text area,
// inside the part the area shows.
inline bool PieceInView(const QWidget* box, const QString& piece)
{
    QWidget* w = Showing(box, piece);
    if (!w || !InView(w))
        return false;
    QRect at;
    if (auto* e = qobject_cast<QTextEdit*>(w))
        at = e->cursorRect(e->document()->find(piece));
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        at = e->cursorRect(e->document()->find(piece));
    else
        return true;
    return qobject_cast<QAbstractScrollArea*>(w)->viewport()->rect().contains(at);
}

// The widget shows its whole text: a label is wide and tall enough for its text wrapped to its width (a
// word too long for the width makes it wider); a text area wraps its text to its width or scrolls
// sideways, and shows all of it or scrolls to the rest.
inline bool ShowsWhole(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const QRect room = l->contentsRect();
        const QRect needed = l->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                            int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0),
                                                            l->text());
        return needed.width() <= room.width() && needed.height() <= room.height();
    }
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    if (!area)
        return false;
    QTextDocument* doc = nullptr;
    if (auto* e = qobject_cast<QTextEdit*>(w))
        doc = e->document();
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        doc = e->document();
    if (!doc)
        return false;
    const QScrollBar* across = area->horizontalScrollBar();
    const QScrollBar* down = area->verticalScrollBar();
    const QSize view = area->viewport()->size();
    const bool wideEnough = doc->idealWidth() <= view.width() || (across->isVisible() && across->maximum() > 0);
    const bool tallEnough = area->verticalScrollBar()->maximum() == 0
                                ? doc->size().height() <= view.height() + 1
                                : down->isVisible();
    return wideEnough && tallEnough;
}

} // namespace ksntest
