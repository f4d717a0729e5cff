/*
 * Implements an owning node tree: each node holds its children and attributes in vectors of
 * unique_ptr, records its parent, and keeps its index in the parent's vector for constant-time
 * sibling steps. Destruction and descendant search both walk the tree with an explicit stack
 * instead of recursion.
 */
#include "qelXMLTree.h"

TqelXMLNode::TqelXMLNode(const QString& name, const QVariant& value)
    : m_name(name), m_value(value)
{
}

TqelXMLNode::~TqelXMLNode()
{
    // Deep trees (long lists of lists) free iteratively, so destruction never runs out of stack.
    std::vector<std::unique_ptr<TqelXMLNode>> pending = std::move(m_children);
    // Each popped node hands its children to the worklist before it is freed, so no node is freed
    // while it still owns a subtree.
    while (!pending.empty()) {
        std::unique_ptr<TqelXMLNode> n = std::move(pending.back());
        pending.pop_back();
        for (auto& c : n->m_children)
            pending.push_back(std::move(c));
        // The moved-from entries are null; clearing them lets n's own destructor, run at the end
        // of this iteration, find an empty vector instead of null pointers to walk.
        n->m_children.clear();
    }
}

TqelXMLNode* TqelXMLNode::AddChild(const QString& name, const QVariant& value)
{
    auto child = std::make_unique<TqelXMLNode>(name, value);
    child->m_parent = this;
    // The size taken before the push is the child's position; it stays right because children are
    // only appended or all cleared.
    child->m_index = m_children.size();
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

TqelXMLAttribute* TqelXMLNode::AddAttribute(const QString& name, const QVariant& value)
{
    m_attributes.push_back(std::make_unique<TqelXMLAttribute>(name, value));
    return m_attributes.back().get();
}

TqelXMLNode* TqelXMLNode::FindChild(const QString& name) const
{
    for (const auto& c : m_children)
        if (c->m_name == name)
            return c.get();
    return nullptr;
}

TqelXMLAttribute* TqelXMLNode::FindAttribute(const QString& name) const
{
    for (const auto& a : m_attributes)
        if (a->Name() == name)
            return a.get();
    return nullptr;
}

QVariant TqelXMLNode::GetAttributeValue(const QString& name, const QVariant& defaultValue) const
{
    const TqelXMLAttribute* a = FindAttribute(name);
    return a ? a->Value() : defaultValue;
}

TqelXMLNode* TqelXMLNode::FirstChild() const
{
    return m_children.empty() ? nullptr : m_children.front().get();
}

TqelXMLNode* TqelXMLNode::NextSibling() const
{
    if (!m_parent)
        return nullptr;
    const auto& siblings = m_parent->m_children;
    // A last child has m_index + 1 equal to the size and gets nullptr.
    return m_index + 1 < siblings.size() ? siblings[m_index + 1].get() : nullptr;
}

void TqelXMLNode::FindDescendants(const QString& name, QList<TqelXMLNode*>& list) const
{
    // Pre-order without recursion: a stack of (node, next child index).
    std::vector<std::pair<const TqelXMLNode*, size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        // These refer into the stack's back element; next is advanced before emplace_back, which
        // may reallocate the vector and invalidate them.
        auto& [node, next] = stack.back();
        if (next >= node->m_children.size()) {
            stack.pop_back();
            continue;
        }
        TqelXMLNode* child = node->m_children[next++].get();
        // Matches are appended when first reached, so a parent precedes its descendants; the node
        // the search starts from is never tested.
        if (child->m_name == name)
            list.append(child);
        stack.emplace_back(child, 0);
    }
}

void TqelXMLNode::ClearChildren()
{
    // Each child's destructor frees its own subtree iteratively.
    m_children.clear();
}

void TqelXMLNode::ClearAttributes()
{
    m_attributes.clear();
}
