#pragma once
// Helpers of the data modeller's tests: objects put on pages of a container, box geometry in one call,
// and a text of a node tree that two trees can be compared by.
#include <QImage>
#include <QString>
#include <QStringList>

#include "core/qelXMLTree.h"
#include "tools/ModelEngine.h"

namespace modellertest {

// A new object of class T registered with the container and put on the pages with these IDs.
template <class T>
T* Place(TModelContainer& c, std::initializer_list<int> pageIDs)
{
    auto* o = new T(&c);
    for (int id : pageIDs)
        for (int i = 0; i < c.Pages().Count(); ++i)
            if (c.Pages().Pages(i)->PageID == id)
                c.Pages().Pages(i)->AddItem(o->ItemID);
    return o;
}

inline TBoxPageData* SetBox(TModelBaseGraphic* o, int pageID, int left, int top, int width, int height)
{
    auto* d = static_cast<TBoxPageData*>(o->GetPageData(pageID));
    d->Left = left;
    d->Top = top;
    d->Width = width;
    d->Height = height;
    return d;
}

inline void Dump(const TqelXMLNode* node, int depth, QStringList& out)
{
    QString line = QString(depth * 2, ' ') + node->Name();
    if (!node->Value().isNull())
        line += " = " + node->Value().toString();
    for (int i = 0; i < node->AttributeCount(); ++i)
        line += QStringLiteral(" %1=\"%2\"").arg(node->Attribute(i)->Name(), node->Attribute(i)->Value().toString());
    out << line;
    for (int i = 0; i < node->ChildCount(); ++i)
        Dump(node->Child(i), depth + 1, out);
}

// One line per node: its name, value and attributes, indented by depth.
inline QString TreeText(const TqelXMLNode* node)
{
    QStringList out;
    Dump(node, 0, out);
    return out.join('\n');
}

inline bool IsWhite(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) == QColor(Qt::white);
}

} // namespace modellertest
