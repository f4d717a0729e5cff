/*
 * Each attribute setter stores a new colour or style only when it differs from the current one,
 * then notifies the owning highlighter, which re-emits the change as AttributesChanged. An
 * attribute is tied to its owner only through AddAttribute, so changes to one that was never added
 * notify nobody. The highlighter deletes every attribute it holds when it is destroyed.
 */
#include "platform/synedit/SynEditHighlighter.h"

void TSynHighlighterAttributes::SetForeground(const QColor& c)
{
    if (c == m_foreground)
        return;
    m_foreground = c;
    Changed();
}

void TSynHighlighterAttributes::SetBackground(const QColor& c)
{
    if (c == m_background)
        return;
    m_background = c;
    Changed();
}

void TSynHighlighterAttributes::SetStyle(TFontStyles s)
{
    if (s == m_style)
        return;
    m_style = s;
    Changed();
}

void TSynHighlighterAttributes::Changed()
{
    if (m_owner)
        m_owner->AttributeChanged();
}

TSynCustomHighlighter::TSynCustomHighlighter(QObject* owner) : QObject(owner) {}

TSynCustomHighlighter::~TSynCustomHighlighter()
{
    qDeleteAll(m_attributes);
}

TSynHighlighterAttributes* TSynCustomHighlighter::AddAttribute(TSynHighlighterAttributes* a)
{
    a->m_owner = this;
    m_attributes.append(a);
    return a;
}

TSynHighlighterAttributes* TSynCustomHighlighter::AttributeByName(const QString& name) const
{
    for (auto* a : m_attributes)
        if (a->Name().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}

QByteArray TSynCustomHighlighter::IdentCharsAscii() const
{
    QByteArray r;
    // Only codes 33 to 126 are tested, so the space, control characters and every non-ASCII
    // identifier character are left out of the list.
    for (int c = 33; c < 127; ++c)
        if (IsIdentChar(QChar(c)))
            r.append(char(c));
    return r;
}

void TSynCustomHighlighter::DefHighlightChange()
{
    emit HighlightChanged();
}

void TSynCustomHighlighter::AttributeChanged()
{
    emit AttributesChanged();
}
