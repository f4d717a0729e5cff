#pragma once
// An in-memory tree of named nodes with variant values and attributes: the XML form of object
// definitions, diagram objects and extraction settings. Nothing parses or writes XML text; the tree is
// built and read in memory only.
//
// A node owns its children and its attributes; deleting a node deletes its subtree. Children and
// attributes keep insertion order. Names are compared exactly (case-sensitively).
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TqelXMLAttribute {
public:
    TqelXMLAttribute(const QString& name, const QVariant& value) : m_name(name), m_value(value) {}

    QString Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    QVariant Value() const { return m_value; }
    void SetValue(const QVariant& value) { m_value = value; }

private:
    QString m_name;
    QVariant m_value;
};

class TqelXMLNode {
public:
    // A root node has no parent. Use AddChild to create children (the parent owns them).
    explicit TqelXMLNode(const QString& name, const QVariant& value = QVariant());
    ~TqelXMLNode();
    TqelXMLNode(const TqelXMLNode&) = delete;
    TqelXMLNode& operator=(const TqelXMLNode&) = delete;

    QString Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    QVariant Value() const { return m_value; }
    void SetValue(const QVariant& value) { m_value = value; }
    TqelXMLNode* Parent() const { return m_parent; }

    // Set on nodes whose value is SQL source or a description; kept for the forms that carry it.
    quint8 TextFlag() const { return m_textFlag; }
    void SetTextFlag(quint8 flag) { m_textFlag = flag; }

    int ChildCount() const { return int(m_children.size()); }
    TqelXMLNode* Child(int i) const { return m_children[size_t(i)].get(); }
    int AttributeCount() const { return int(m_attributes.size()); }
    TqelXMLAttribute* Attribute(int i) const { return m_attributes[size_t(i)].get(); }

    TqelXMLNode* AddChild(const QString& name, const QVariant& value = QVariant());
    TqelXMLAttribute* AddAttribute(const QString& name, const QVariant& value);
    TqelXMLNode* FindChild(const QString& name) const;
    TqelXMLAttribute* FindAttribute(const QString& name) const;
    QVariant GetAttributeValue(const QString& name, const QVariant& defaultValue) const;
    TqelXMLNode* FirstChild() const;
    // The node after this one among its parent's children; nullptr for the last child or a root.
    TqelXMLNode* NextSibling() const;
    // Appends every descendant with that name, depth first, each node before its own descendants.
    void FindDescendants(const QString& name, QList<TqelXMLNode*>& list) const;
    void ClearChildren();
    void ClearAttributes();

private:
    QString m_name;
    QVariant m_value;
    TqelXMLNode* m_parent = nullptr;
    size_t m_index = 0;   // position among the parent's children (children are only appended or all cleared)
    quint8 m_textFlag = 0;
    std::vector<std::unique_ptr<TqelXMLNode>> m_children;
    std::vector<std::unique_ptr<TqelXMLAttribute>> m_attributes;
};
