// Node tree and stream access of the object model (stand-ins until the node tree unit is merged).
#include <QIODevice>
#include <stdexcept>

#include "model/ModelSupport.h"

namespace model {

// Every node tree and stream function below ends here by throwing std::logic_error; being
// [[noreturn]] lets each non-void body compile without a return statement.
[[noreturn]] static void Missing() { throw std::logic_error("node tree not available"); }

// A caller that builds or reads a node tree gets the exception on its first call, before any node
// or attribute is touched; the parameters are unnamed because none is read.
TqelXMLNode* XAdd(TqelXMLNode*, const QString&, const QVariant&, bool) { Missing(); }
void XAttr(TqelXMLNode*, const QString&, const QVariant&) { Missing(); }
TqelXMLNode* XFind(TqelXMLNode*, const QString&) { Missing(); }
TqelXMLNode* XFirst(TqelXMLNode*) { Missing(); }
TqelXMLNode* XNext(TqelXMLNode*) { Missing(); }
QString XValue(TqelXMLNode*) { Missing(); }
QString XChildValue(TqelXMLNode*, const QString&) { Missing(); }
QVariant XAttrValue(TqelXMLNode*, const QString&, const QVariant&) { Missing(); }
QString XAttrText(TqelXMLNode*, const QString&, const QString&) { Missing(); }
int XAttrInt(TqelXMLNode*, const QString&, int) { Missing(); }
bool XAttrBool(TqelXMLNode*, const QString&, bool) { Missing(); }
void XSaveStrings(TqelXMLNode*, const QStringList&) { Missing(); }
void XLoadStrings(TqelXMLNode*, QStringList&) { Missing(); }
// The stream readers throw the same way without reading from the device, so its position is left
// unchanged.
QString SReadString(QIODevice*) { Missing(); }
int SReadInt(QIODevice*) { Missing(); }
void SReadStrings(QIODevice*, QStringList&) { Missing(); }

} // namespace model
