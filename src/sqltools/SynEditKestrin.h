#pragma once
// TSynEditKestrin: the editor control of every SQL text in the workbench. Beyond the editor layer's
// control it reports a Ctrl+click on a link word (a database object's name) to its window, shows the
// hand cursor over link words while Ctrl is held, and shows a hover hint whose text the window gives.
#include <QTimer>
#include <functional>

#include "platform/synedit/SynEdit.h"

class TSynKestrinSyn;

class TSynEditKestrin : public TSynEdit {
    Q_OBJECT
public:
    explicit TSynEditKestrin(QWidget* parent = nullptr);
    ~TSynEditKestrin() override;

    using THyperLinkClick = std::function<void(QObject* sender, const QString& hyperLink)>;
    using TOnShowHint = std::function<void(QObject* sender, int caretX, int caretY, QString& hint)>;
    THyperLinkClick OnHyperLinkClick;
    TOnShowHint OnShowHint;

    // The text position under the mouse at its last move or press.
    TBufferCoord MouseTextPos() const { return m_mouseTextPos; }
    bool HintShown() const { return m_hintShown; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // The word at a point, cut with the highlighter's own word characters (so "$" and "#" belong to
    // names); empty unless the highlighter is a TSynKestrinSyn. isLink tells whether it is a link word.
    QString LinkWordAt(const QPoint& p, bool* isLink) const;
    void HintTimerFire();

    QTimer m_hintTimer;
    QPoint m_mousePos;
    TBufferCoord m_mouseTextPos;
    bool m_hintShown = false;
};
