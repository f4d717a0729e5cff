/*
 * Extends the SQL editor control with Ctrl+click links and delayed hover hints. Each mouse press
 * or move records the text position under the pointer and uses LinkWordAt to ask the highlighter
 * whether the word there is a link. Moves also restart m_hintTimer; when it fires, the OnShowHint
 * callback is asked for text at the recorded position. m_hintShown lets the move caused by the
 * tooltip itself be ignored once.
 */
#include "sqltools/SynEditKestrin.h"

#include <QMouseEvent>
#include <QStyle>
#include <QToolTip>

#include "sqltools/SynKestrinSyn.h"

TSynEditKestrin::TSynEditKestrin(QWidget* parent) : TSynEdit(parent)
{
    // The hint delay is the platform's tooltip wake-up delay; the timer repeats, so an empty
    // answer is asked again each interval until the mouse moves.
    m_hintTimer.setInterval(style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
    m_hintTimer.setSingleShot(false);
    connect(&m_hintTimer, &QTimer::timeout, this, &TSynEditKestrin::HintTimerFire);
}

TSynEditKestrin::~TSynEditKestrin()
{
    // Stops the timer before the object goes away, so no timeout reaches a half-destroyed editor.
    m_hintTimer.stop();
}

QString TSynEditKestrin::LinkWordAt(const QPoint& p, bool* isLink) const
{
    *isLink = false;
    auto* syn = qobject_cast<TSynKestrinSyn*>(Highlighter());
    if (!syn)
        return {};
    const TBufferCoord at = CharUnderPoint(p);
    // A Line of 0 is treated as no text under the point.
    if (at.Line == 0)
        return {};
    int start = 0;
    const QString word = GetWordAtRowCol(at, [syn](QChar c) { return syn->IsWordChar(c); }, &start);
    if (!word.isEmpty())
        *isLink = syn->IsLinkWord(word, LineText(at.Line), start - 1);
    return word;
}

void TSynEditKestrin::mousePressEvent(QMouseEvent* e)
{
    // The base editor handles the press first; the link check runs after caret placement and
    // selection.
    TSynEdit::mousePressEvent(e);
    const QPoint p = e->position().toPoint();
    m_mouseTextPos = PixelsToRowColumn(p);
    bool isLink = false;
    const QString word = LinkWordAt(p, &isLink);
    // For a click, Ctrl only needs to be among the modifiers; the hand cursor on move requires
    // Ctrl alone.
    if (!word.isEmpty() && OnHyperLinkClick && e->button() == Qt::LeftButton && isLink
        && (e->modifiers() & Qt::ControlModifier)) {
        OnHyperLinkClick(this, word);
        // The callback may open another window; the cursor is set back to the I-beam so the hand
        // does not stay after the click.
        viewport()->setCursor(Qt::IBeamCursor);
    }
}

void TSynEditKestrin::mouseMoveEvent(QMouseEvent* e)
{
    TSynEdit::mouseMoveEvent(e);
    if (m_hintShown) {
        // The move that the hint window's appearance causes.
        m_hintShown = false;
        return;
    }
    const QPoint p = e->position().toPoint();
    m_mouseTextPos = PixelsToRowColumn(p);
    bool isLink = false;
    const QString word = LinkWordAt(p, &isLink);
    if (!word.isEmpty()) {
        // Masks out all other modifiers, so Ctrl+Shift over a link keeps the I-beam.
        const bool onlyCtrl = (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier))
            == Qt::ControlModifier;
        viewport()->setCursor(isLink && onlyCtrl ? Qt::PointingHandCursor : Qt::IBeamCursor);
    } else if (viewport()->cursor().shape() == Qt::PointingHandCursor) {
        // The editor below only sets its cursor when it thinks it changed; take the hand back here.
        viewport()->setCursor(Qt::IBeamCursor);
    }
    QToolTip::hideText();
    // Stopping before starting restarts the countdown, so a hint appears only after the mouse
    // rests for a full interval.
    m_hintTimer.stop();
    m_hintTimer.start();
    m_mousePos = p;
}

void TSynEditKestrin::focusOutEvent(QFocusEvent* e)
{
    // Prevents a hint from appearing over an editor that has lost focus.
    m_hintTimer.stop();
    TSynEdit::focusOutEvent(e);
}

void TSynEditKestrin::HintTimerFire()
{
    if (!OnShowHint)
        return;
    QString hint;
    // Char is passed as the x argument and Line as the y argument; the callback fills hint by
    // reference.
    OnShowHint(this, m_mouseTextPos.Char, m_mouseTextPos.Line, hint);
    if (hint.isEmpty())
        return;
    // Once a hint is shown the repeating timer stops, until the next real mouse move starts it
    // again.
    m_hintTimer.stop();
    m_hintShown = true;
    // The tooltip is placed 8 pixels right of the last mouse position and tied to the viewport.
    QToolTip::showText(viewport()->mapToGlobal(m_mousePos + QPoint(8, 0)), hint, viewport(), QRect());
}
