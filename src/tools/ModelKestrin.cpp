/*
 * Registers the TModelTable class by name and fills a process-wide cache of 16-pixel modeller
 * pictures that ModelPicture reads until DoneModelKestrin empties it. TModelTable owns its table
 * definition, saves and loads it after the box's own XML under "TableData", and draws it as a
 * title line, then key columns and the remaining columns.
 */
#include "tools/ModelKestrin.h"

#include <QHash>
#include <QImageReader>

#include "core/qelXMLTree.h"
#include "model/ModelSupport.h"

using namespace model;
#include "model/SQLTable.h"

namespace {

// The one cache shared by InitModelKestrin, DoneModelKestrin and ModelPicture, built on first use.
QHash<QString, QImage>& Pictures()
{
    static QHash<QString, QImage> pictures;
    return pictures;
}

constexpr int PictureSize = 16;

QImage LoadPicture(const QString& name)
{
    QImageReader reader(QStringLiteral(":/modeller/%1.svg").arg(name));
    reader.setScaledSize(QSize(PictureSize, PictureSize));
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

static void InitModelImageResources()
{
    // The resources live in a static library: without this call the linker may leave them out.
    Q_INIT_RESOURCE(ModelImages);
}

void InitModelKestrin()
{
    InitModelImageResources();
    RegisterModelClass(QStringLiteral("TModelTable"), [](TModelContainer* c) -> TModelBaseGraphic* {
        return new TModelTable(c);
    });
    for (const char* name : {"PK2", "FK2", "PROC", "TRIGGER", "VIEW"})
        Pictures().insert(QLatin1String(name), LoadPicture(QLatin1String(name)));
}

void DoneModelKestrin()
{
    // From here on ModelPicture returns a null image for every name.
    Pictures().clear();
}

QImage ModelPicture(const QString& name)
{
    // An unknown name gives a default-constructed, null QImage.
    return Pictures().value(name);
}

TModelTable::TModelTable(TModelContainer* container)
    : TConnectedBox(container), m_table(std::make_unique<TSQLTable>(QStringLiteral("NoName")))
{
}

TModelTable::~TModelTable() = default;

void TModelTable::SaveToXML(TqelXMLNode* node) const
{
    TConnectedBox::SaveToXML(node);
    m_table->SaveToXML(XAdd(node, "TableData"));
}

void TModelTable::LoadFromXML(TqelXMLNode* node)
{
    TConnectedBox::LoadFromXML(node);
    // Without a "TableData" child the table definition keeps what it had, "NoName" for a new box.
    if (TqelXMLNode* data = XFind(node, "TableData"))
        m_table->LoadFromXML(data);
}

int TModelTable::KeySectionHeight(int textHeight) const
{
    const int keys = int(m_table->PrimaryKeyFields.size());
    // A table with no key columns still reserves one text line; for example 3 keys, textHeight 12
    // and TopOffset 14 give 36 + 14 + 10 = 60.
    return (keys > 0 ? textHeight * keys : textHeight) + TopOffset + 10;
}

void TModelTable::Draw(int pageID)
{
    TConnectedBox::Draw(pageID);
    const TBoxPageData* d = BoxData();
    if (Moving || !d)
        return;
    TZoomingCanvas& c = Canvas();
    const TFont font = m_container->ModelFont();
    c.Font() = font;
    c.SetFontSize(font.Size);
    // TopOffset must be set before KeySectionHeight below reads it.
    const int h = c.TextHeight(QStringLiteral("AAA"));
    // The title line; the box's rectangle, drawn above, used the height of the previous drawing.
    TopOffset = h + 2;
    c.TextOut(d->Left, d->Top, m_table->Name);
    const int k = KeySectionHeight(h);
    // A box shorter than the key section gets no separator line.
    if (d->Height >= k) {
        // In the pen the box was drawn with.
        c.MoveTo(d->Left, d->Top + k);
        c.LineTo(d->Left + d->Width - 3, d->Top + k);
    }
    const QImage key = ModelPicture(QStringLiteral("PK2"));
    for (int i = 0; i < m_table->PrimaryKeyFields.size(); ++i) {
        const int y = d->Top + TopOffset + 5 + i * h;
        c.TextOut(d->Left + 20, y, m_table->PrimaryKeyFields[i]);
        c.Draw(d->Left + 2, y + 1, key);
    }
    int j = 0;
    for (const TSQLField* f : m_table->Fields) {
        // Key columns were already listed above, and j counts only the columns drawn here, so the
        // rows leave no gaps.
        if (m_table->PrimaryKeyFields.contains(f->FieldName))
            continue;
        c.TextOut(d->Left + 20, d->Top + k + 5 + j * h, f->FieldName);
        ++j;
    }
}
