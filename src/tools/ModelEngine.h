#pragma once
// The data modeller's diagram objects, their registry and pages, and the control that shows them.
//
// Every object belongs to a container (TModelContainer), whose registry (TModelItems) gives it an item
// ID and owns it. An object keeps one page record per page it is on (position, size and colours of a
// box; pen and up to 16 points of a line); the per-page accessors select that page first and raise
// "Wrong Page ID" for a page the object is not on. Objects draw through the container's zooming canvas
// on whatever image that canvas is attached to; the container attaches it to its back buffer.
//
// The objects carry an XML form in the node tree. After loading, ResolveReferences turns the item IDs
// that connections and boxes stored into objects. The classes can be created by name
// (CreateModelObject), as a model file names them.
#include <QImage>
#include <QList>
#include <QPoint>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/clx/MessageError.h"
#include "tools/ME_ZoomingCanvas.h"

class TqelXMLNode;
class TModelContainer;
class TModelConnection;

class EModelError : public EMessageError {
public:
    using EMessageError::EMessageError;
};

using TPointArray = QVector<QPoint>;

// Edges of a box, as the resize mask combines them.
enum TResizeEdge : quint8 { reLeft = 1, reTop = 2, reRight = 4, reBottom = 8 };

// One page's data of an object. The base is what every kind has; boxes and lines add their own.
struct TPageData {
    int PageID = 0;
    virtual ~TPageData() = default;
};

struct TBoxPageData : TPageData {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    TColor Color = clBlack;
    TColor BGColor = clWhite;
    int PenWidth = 1;
};

constexpr int MaxLinePoints = 16;

struct TLinePageData : TPageData {
    int PenWidth = 1;
    TColor Color = clBlack;
    int PointCount = 0;
    QPoint Points[MaxLinePoints];
};

class TModelBaseGraphic {
public:
    explicit TModelBaseGraphic(TModelContainer* container);
    virtual ~TModelBaseGraphic();
    TModelBaseGraphic(const TModelBaseGraphic&) = delete;
    TModelBaseGraphic& operator=(const TModelBaseGraphic&) = delete;

    virtual QString ClassName() const { return QStringLiteral("TModelBaseGraphic"); }

    // The virtual operations, in the order of their slots.
    virtual void SetMoving(bool flag) { Moving = flag; }
    virtual void Select() { SetSelected(true); }
    virtual void Changed() {}
    virtual void SaveToXML(TqelXMLNode* node) const;
    virtual void LoadFromXML(TqelXMLNode* node);
    virtual void ResolveReferences() {}
    virtual void Draw(int pageID) { SelectPage(pageID); }
    virtual void EraseOutline(int pageID) { SelectPage(pageID); }
    virtual void DrawOutline(int pageID) { SelectPage(pageID); }
    virtual void MoveBy(int dx, int dy) {}
    virtual void AddPage(int pageID);
    virtual void RemovePage(int pageID);
    virtual bool ContainsPoint(const QPoint& point) { return false; }
    virtual bool InsideRect(int pageID, const TRect& rect);
    virtual bool HitResizeEdge(int pageID, const QPoint& point, quint8& edges) { return false; }

    void SelectPage(int pageID);
    bool HasPage(int pageID) const;
    TPageData* GetPageData(int pageID);
    int GetLeft(int pageID);
    void SetLeft(int pageID, int value);
    int GetTop(int pageID);
    void SetTop(int pageID, int value);
    void SetName(const QString& name) { Name = name; }
    void SetSelected(bool flag);
    void ClearPages();
    void XorFrame(int pageID);

    TModelContainer* Container() const { return m_container; }
    int CurrentPageID() const { return m_currentPageID; }
    int PageCount() const { return int(m_pages.size()); }
    TPageData* PageRecord(int index) const { return m_pages[size_t(index)].get(); }
    // The current page's box record; nullptr when there is none or the object keeps line records.
    TBoxPageData* BoxData() const;

    bool Selected = false;
    QString Name;
    int ItemID = 0;
    bool Moving = false;
    bool Sizeable = false;
    bool Movable = true;
    bool Resizing = false;
    quint8 ResizeEdges = 0;

protected:
    TPageData* CurrentData() const;
    void AppendPage(std::unique_ptr<TPageData> data);
    void SaveBaseAttributes(TqelXMLNode* node) const;
    void LoadBaseAttributes(TqelXMLNode* node);
    TZoomingCanvas& Canvas() const;

    TModelContainer* m_container;
    std::vector<std::unique_ptr<TPageData>> m_pages;
    int m_currentPageID = -1;
    int m_currentPageIndex = -1;
};

class TModelGraphicBox : public TModelBaseGraphic {
public:
    explicit TModelGraphicBox(TModelContainer* container) : TModelBaseGraphic(container) {}
    QString ClassName() const override { return QStringLiteral("TModelGraphicBox"); }

    void SaveToXML(TqelXMLNode* node) const override;
    void LoadFromXML(TqelXMLNode* node) override;
    void Draw(int pageID) override;
    void EraseOutline(int pageID) override;
    void DrawOutline(int pageID) override;
    void MoveBy(int dx, int dy) override;
    bool ContainsPoint(const QPoint& point) override;
    bool HitResizeEdge(int pageID, const QPoint& point, quint8& edges) override;

    bool Shaded = false;
    // Where the box's rectangle starts below Top (the table box's title line).
    int TopOffset = 0;
};

class TModelPolyline : public TModelBaseGraphic {
public:
    explicit TModelPolyline(TModelContainer* container) : TModelBaseGraphic(container) {}
    QString ClassName() const override { return QStringLiteral("TModelPolyline"); }

    void SaveToXML(TqelXMLNode* node) const override;
    void LoadFromXML(TqelXMLNode* node) override;
    void Draw(int pageID) override;
    void EraseOutline(int pageID) override;
    void DrawOutline(int pageID) override;
    void MoveBy(int dx, int dy) override;
    void AddPage(int pageID) override;
    bool ContainsPoint(const QPoint& point) override;
    // 1-based on a page, 0-based among the initial points; -1 and false when no point is near.
    virtual bool HitPoint(const QPoint& point, int& index);
    virtual void SetPoint(int index, int x, int y);

    void AddPoint(const QPoint& point);
    int PointCount() const;
    // The current page's points, or the initial points while the line is on no page.
    TPointArray Points() const;
    TLinePageData* LineData() const;

    TPointArray InitialPoints;
    bool DrawPoints = false;

private:
    void Path();
};

class TConnectedBox : public TModelGraphicBox {
public:
    explicit TConnectedBox(TModelContainer* container) : TModelGraphicBox(container) {}
    ~TConnectedBox() override;
    QString ClassName() const override { return QStringLiteral("TConnectedBox"); }

    void SetMoving(bool flag) override;
    void SaveToXML(TqelXMLNode* node) const override;
    void LoadFromXML(TqelXMLNode* node) override;
    void ResolveReferences() override;
    void Draw(int pageID) override;
    void EraseOutline(int pageID) override;
    void DrawOutline(int pageID) override;
    void MoveBy(int dx, int dy) override;

    void AddConnection(TModelConnection* connection);
    TModelConnection* Connections(int index) const { return m_connections.at(index); }
    int ConnectionCount() const { return m_connections.size(); }
    void RemoveConnection(TModelConnection* connection);
    void LayoutConnections();

private:
    QList<TModelConnection*> m_connections;   // not owned
    QList<int> m_storedConnectionIDs;          // item IDs read by LoadFromXML, until ResolveReferences
    int m_outlineNesting = 0;
};

class TModelConnection : public TModelPolyline {
public:
    explicit TModelConnection(TModelContainer* container) : TModelPolyline(container) {}
    ~TModelConnection() override;
    QString ClassName() const override { return QStringLiteral("TModelConnection"); }

    void SaveToXML(TqelXMLNode* node) const override;
    void LoadFromXML(TqelXMLNode* node) override;
    void ResolveReferences() override;
    void Draw(int pageID) override;
    virtual void Connect(TConnectedBox* first, TConnectedBox* second, bool direction);
    virtual void SetFirstPoint(int x, int y);
    virtual void SetLastPoint(int x, int y);

    TConnectedBox* FirstBox() const { return m_firstBox; }
    TConnectedBox* SecondBox() const { return m_secondBox; }
    void Disconnect(TConnectedBox* box);

    bool Line_Direction = false;

private:
    TConnectedBox* m_firstBox = nullptr;
    TConnectedBox* m_secondBox = nullptr;
    int m_firstBoxID = 0;   // stored item IDs, until ResolveReferences
    int m_secondBoxID = 0;
};

class TNamedBox : public TConnectedBox {
public:
    explicit TNamedBox(TModelContainer* container);
    QString ClassName() const override { return QStringLiteral("TNamedBox"); }

    void SaveToXML(TqelXMLNode* node) const override;
    void LoadFromXML(TqelXMLNode* node) override;
    void Draw(int pageID) override;
    virtual void SetCaption(const QString& text) { Caption = text; }

    QString Caption;
    int TextAlign = 0;   // 0 left, 1 right, 2 centre
    TFont Font;
    int TextIndent = 0;
};

// A picture of a box: the image and whether its transparent pixels let the box show through.
struct TPicture {
    QImage Graphic;
    bool Transparent = true;
    int Width() const { return Graphic.width(); }
    int Height() const { return Graphic.height(); }
    // What the canvas draws: the image, or the image on white when it is not transparent.
    QImage Drawn() const;
};

class TIconedBox : public TNamedBox {
public:
    explicit TIconedBox(TModelContainer* container) : TNamedBox(container) {}
    QString ClassName() const override { return QStringLiteral("TIconedBox"); }

    void Draw(int pageID) override;
    // Call after changing the picture: the caption moves right of it.
    void PictureChange();
    void SetTransparent(bool value) { fPicture.Transparent = value; }
    bool GetTransparent() const { return fPicture.Transparent; }

    TPicture fPicture;
};

// ---- Registry and pages

class TModelItems {
public:
    TModelItems() = default;
    ~TModelItems();
    TModelItems(const TModelItems&) = delete;
    TModelItems& operator=(const TModelItems&) = delete;

    // Gives the object the next item ID and takes ownership. Returns the ID.
    int Register(TModelBaseGraphic* object);
    // The object of that item ID, or nullptr.
    TModelBaseGraphic* Find(int itemID) const;
    // An object loaded with a stored ID keeps later IDs above it.
    void Reserve(int itemID);
    // Frees every object; IDs start at 1 again.
    void Clear();
    int Count() const { return int(m_items.size()); }
    TModelBaseGraphic* Items(int index) const { return m_items[size_t(index)].get(); }
    int NextID() const { return m_nextID; }

private:
    std::vector<std::unique_ptr<TModelBaseGraphic>> m_items;
    int m_nextID = 1;
    bool m_clearing = false;
};

class TModelPage {
public:
    TModelPage(int pageID, const QString& name, TModelItems* items) : PageID(pageID), PageName(name), m_items(items) {}

    // Appends the item and puts the object on this page.
    void AddItem(int itemID);
    int Count() const { return m_ids.size(); }
    // The object at that position; nullptr for a negative index or an ID the registry does not know.
    TModelBaseGraphic* Items(int index) const;
    int ItemID(int index) const { return m_ids.at(index); }

    int PageID;
    QString PageName;

private:
    QList<int> m_ids;
    TModelItems* m_items;
};

class TModelPages {
public:
    explicit TModelPages(TModelItems* items) : m_items(items) {}
    // A new page with the next page ID (the highest + 1, 0 for the first); its index.
    int AddPage(const QString& name = QString());
    int Count() const { return int(m_pages.size()); }
    TModelPage* Pages(int index) const { return m_pages[size_t(index)].get(); }

private:
    std::vector<std::unique_ptr<TModelPage>> m_pages;
    TModelItems* m_items;
};

// ---- Creation by class name

using TModelClassFactory = TModelBaseGraphic* (*)(TModelContainer*);
void RegisterModelClass(const QString& className, TModelClassFactory factory);
bool IsModelClassRegistered(const QString& className);
// A new object of the registered class, registered with the container; raises EModelError for a name
// that is not registered.
TModelBaseGraphic* CreateModelObject(const QString& className, TModelContainer* container);

// ---- The control

class TModelContainer : public QWidget {
    Q_OBJECT
public:
    explicit TModelContainer(QWidget* parent = nullptr);
    ~TModelContainer() override;

    std::function<void(TModelContainer* sender, int pageID)> OnPageChange;   // never raised
    std::function<void(TModelContainer* sender, int oldZoom, int newZoom)> OnZoomChange;
    std::function<void(TModelContainer* sender, int pageID, int itemID)> OnSelectObject;
    std::function<void(TModelContainer* sender, int pageID, int itemID)> OnDeselectObject;

    int ZoomScale() const { return m_zoom; }
    void SetZoomScale(int value);
    QPoint ScrollOffset() const { return m_scrollOffset; }
    void SetScrollOffset(const QPoint& offset);
    const TFont& ModelFont() const { return m_font; }
    void SetModelFont(const TFont& font) { m_font = font; }

    TColor BackgroundColor = clWhite;
    bool PrintPreview = false;
    TColor SelectedObjectPenColor = clAqua;
    TColor SelectedObjectBGColor = clWhite;

    TZoomingCanvas& Canvas() { return m_canvas; }
    TModelItems& Items() { return m_items; }
    TModelPages& Pages() { return m_pages; }
    int CurrentPageIndex() const { return m_currentPage; }
    TModelPage* CurrentPage() const { return m_pages.Pages(m_currentPage); }
    const QList<TModelBaseGraphic*>& Selection() const { return m_selection; }
    // The back buffer the objects draw on and the paint event shows.
    const QImage& Buffer() const { return m_buffer; }

    // Draws the current page into the back buffer and shows it.
    void Repaint();
    // An object that goes away leaves the selection and the gesture.
    void ForgetObject(TModelBaseGraphic* object);
    // The model point of a position on the control.
    QPoint ModelPoint(const QPoint& position) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Paint();
    void DrawPageGuides();
    void MouseDown(const QPoint& p, Qt::KeyboardModifiers modifiers);
    void MouseMove(const QPoint& p, Qt::KeyboardModifiers modifiers);
    void MouseUp(const QPoint& p);
    void HoverResizeTarget(const QPoint& p);
    void RubberBandMove(const QPoint& p);
    void DragMove(const QPoint& p);
    void ResizeMove(const QPoint& p);
    void SelectObject(TModelBaseGraphic* object);
    void DeselectAll();
    TModelBaseGraphic* HitObject(const QPoint& p);
    void XorRubberBand(const QPoint& a, const QPoint& b);
    int CurrentPageID() const { return CurrentPage()->PageID; }

    QImage m_buffer;
    TCanvas m_bufferCanvas;
    TZoomingCanvas m_canvas;
    TFont m_font;
    QList<TModelBaseGraphic*> m_selection;
    TModelItems m_items;
    TModelPages m_pages;
    int m_currentPage = 0;
    int m_zoom = 100;
    QPoint m_scrollOffset;

    // The gesture under way.
    bool m_buttonPressed = false;
    bool m_rubberBand = false;
    bool m_dragStarted = false;
    TModelBaseGraphic* m_resizeTarget = nullptr;
    quint8 m_resizeEdges = 0;
    bool m_resizeStarted = false;
    QPoint m_startPoint;
    QPoint m_lastPoint;
    QList<QPair<TModelPolyline*, int>> m_draggedPoints;
};
