/*
 * Each panel is a sunken frame that paints its text through its own TElStatusDocument, so plain
 * text and HTML are laid out and drawn the same way. An HTML panel's document asks the bar's
 * ResolveImage for every image it loads, so <img> names come from the resolver the window
 * installs. AddPanel appends panels in order and gives back each one's index. The index-based
 * accessors ignore an index out of range, returning an empty text or a width of 0. A panel
 * rebuilds its document on every SetPanelText, which is when changed images are picked up.
 */
#include "platform/eltree/ElStatusBar.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>

// The document of an HTML panel: images named in <img> come from the status bar's resolver.
class TElStatusDocument : public QTextDocument {
public:
    TElStatusDocument(TElStatusBar* bar, QObject* parent) : QTextDocument(parent), m_bar(bar) {}

protected:
    // Only image resources go to the bar; a null pixmap (unknown name, or no resolver set) falls
    // back to QTextDocument's own lookup.
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::ImageResource) {
            const QPixmap p = m_bar->ResolveImage(name.toString());
            if (!p.isNull())
                return p;
        }
        return QTextDocument::loadResource(type, name);
    }

private:
    // The bar is the panel's parent widget, and the document lives inside the panel, so the bar
    // outlives every document that points to it.
    TElStatusBar* m_bar;
};

class TElStatusPanel : public QFrame {
public:
    TElStatusPanel(TElStatusBar* bar, bool html) : QFrame(bar), m_html(html), m_doc(bar, this)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_doc.setDocumentMargin(1);
        m_doc.setDefaultFont(font());
    }

    QString Text() const { return m_text; }
    void SetText(const QString& text)
    {
        m_text = text;
        // Rebuild even when unchanged: a resolved image may have changed.
        m_doc.clear();
        if (m_html)
            m_doc.setHtml(text);
        else
            m_doc.setPlainText(text);
        // For an HTML panel the tooltip is the rendered text, so markup never shows in it.
        setToolTip(m_html ? m_doc.toPlainText() : text);
        update();
    }
    QSize sizeHint() const override
    {
        // Taller of one text line and the laid-out document, plus the frame on both sides: a font
        // height of 16, a document 18 high and a frame of 1 give 20.
        const int h = qMax(fontMetrics().height(), int(m_doc.size().height())) + 2 * frameWidth();
        return QSize(m_fixedWidth > 0 ? m_fixedWidth : 50, h);
    }
    // Without a fixed width a panel may shrink to 10 pixels; a stretching panel with a width stops
    // at the 40 set in AddPanel.
    QSize minimumSizeHint() const override { return QSize(m_fixedWidth > 0 ? m_fixedWidth : 10, sizeHint().height()); }
    // Width in pixels given to AddPanel or SetPanelWidth (0 for none); only the size hints read
    // it.
    int m_fixedWidth = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QFrame::paintEvent(e);
        QPainter p(this);
        const QRect r = contentsRect();
        p.setClipRect(r);
        // Centred vertically, with the offset clamped at 0: contents 20 high and a document 14
        // high put the text 3 pixels down, while a taller document starts at the top and the clip
        // cuts its bottom.
        p.translate(r.left() + 2, r.top() + qMax(0, (r.height() - int(m_doc.size().height())) / 2));
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette = palette();
        m_doc.documentLayout()->draw(&p, ctx);
    }

private:
    bool m_html;
    QString m_text;
    TElStatusDocument m_doc;
};

TElStatusBar::TElStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

// A positive width without stretch fixes the panel's width. With stretch, the width becomes its
// preferred width, and it may shrink to 40 or grow with stretch factor 1. A width of 0 leaves the
// hints at 50 wide, and 10 at least.
int TElStatusBar::AddPanel(int width, bool html, bool stretch)
{
    auto* panel = new TElStatusPanel(this, html);
    m_panels.push_back(panel);
    if (width > 0 && !stretch) {
        panel->m_fixedWidth = width;
        panel->setFixedWidth(width);
    } else if (width > 0) {
        panel->m_fixedWidth = width;
        panel->setMinimumWidth(40);
    }
    addPermanentWidget(panel, stretch ? 1 : 0);
    return int(m_panels.size()) - 1;
}

QString TElStatusBar::PanelText(int index) const
{
    return index >= 0 && index < PanelCount() ? m_panels[index]->Text() : QString();
}

void TElStatusBar::SetPanelText(int index, const QString& text)
{
    if (index >= 0 && index < PanelCount())
        m_panels[index]->SetText(text);
}

int TElStatusBar::PanelWidth(int index) const
{
    return index >= 0 && index < PanelCount() ? m_panels[index]->width() : 0;
}

void TElStatusBar::SetPanelWidth(int index, int width)
{
    if (index < 0 || index >= PanelCount())
        return;
    // Fixes the width whether or not the panel was added stretching.
    m_panels[index]->m_fixedWidth = width;
    m_panels[index]->setFixedWidth(width);
}

void TElStatusBar::SetImageResolver(std::function<QPixmap(const QString&)> resolver)
{
    m_resolver = std::move(resolver);
}

QPixmap TElStatusBar::ResolveImage(const QString& name) const
{
    return m_resolver ? m_resolver(name) : QPixmap();
}
