/*
 * Shows blob bytes in a label, as a picture when Qt can decode them and as a byte count otherwise.
 * SetPicture stores the bytes, decodes them once into a pixmap and clears the modified flag.
 * ShowValue draws from that stored state and runs again on each resize. Loading and clearing go
 * through SetPicture, then mark the value modified and emit Changed; saving writes the raw bytes
 * back unchanged.
 */
#include "sqltools/DBImage.h"

#include <QFile>
#include <QImage>
#include <QMenu>
#include <QSaveFile>

#include "core/Dialogs.h"

namespace {

const char* const PictureFilter = "Pictures (*.png;*.jpg;*.jpeg;*.bmp;*.gif)|*.png;*.jpg;*.jpeg;*.bmp;*.gif|All files (*.*)|*.*";

} // namespace

TDBImage::TDBImage(QWidget* parent) : QLabel(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setAlignment(Qt::AlignCenter);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built at each request, so Save and Clear follow whether the value holds any
    // bytes.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("&Load Picture..."), this, &TDBImage::LoadPicture);
        menu.addAction(QStringLiteral("&Save Picture As..."), this, &TDBImage::SavePicture)->setEnabled(!m_bytes.isEmpty());
        menu.addAction(QStringLiteral("&Clear Picture"), this, &TDBImage::ClearPicture)->setEnabled(!m_bytes.isEmpty());
        menu.exec(mapToGlobal(p));
    });
    ShowValue();
}

void TDBImage::SetPicture(const QByteArray& bytes)
{
    m_bytes = bytes;
    m_modified = false;
    QImage image;
    // Empty bytes are never decoded; bytes that fail to decode leave m_isPicture false.
    m_isPicture = !bytes.isEmpty() && image.loadFromData(bytes);
    m_pixmap = m_isPicture ? QPixmap::fromImage(image) : QPixmap();
    ShowValue();
}

void TDBImage::ShowValue()
{
    if (m_isPicture) {
        // boundedTo only shrinks: an 800 x 600 picture in a 240 x 180 area shows at 240 x 180,
        // while a 100 x 50 one keeps its size.
        const QSize room = contentsRect().size().boundedTo(m_pixmap.size());
        setPixmap(m_pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        setToolTip(QStringLiteral("%1 x %2").arg(m_pixmap.width()).arg(m_pixmap.height()));
        return;
    }
    setPixmap(QPixmap());
    setToolTip(QString());
    // Empty bytes show nothing; other bytes show their count.
    setText(m_bytes.isEmpty() ? QString() : QStringLiteral("(BLOB, %1 bytes)").arg(m_bytes.size()));
}

void TDBImage::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (m_isPicture)
        ShowValue();
}

void TDBImage::LoadPicture()
{
    TFileNameRequest r;
    r.Title = QStringLiteral("Load Picture");
    r.Filter = QString::fromLatin1(PictureFilter);
    r.MustExist = true;
    if (!AskFileName(r))
        return;
    QFile file(r.FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageDlg(file.errorString(), TMsgDlgType::Error, mbOK);
        return;
    }
    // SetPicture clears the modified flag, so the flag is set after it.
    SetPicture(file.readAll());
    m_modified = true;
    emit Changed();
}

void TDBImage::SavePicture()
{
    if (m_bytes.isEmpty())
        return;
    TFileNameRequest r;
    r.Save = true;
    r.Title = QStringLiteral("Save Picture As");
    r.Filter = QString::fromLatin1(PictureFilter);
    if (!AskFileName(r))
        return;
    QSaveFile file(r.FileName);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves an existing
    // file untouched and shows the error.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_bytes) != m_bytes.size() || !file.commit())
        MessageDlg(file.errorString(), TMsgDlgType::Error, mbOK);
}

void TDBImage::ClearPicture()
{
    if (m_bytes.isEmpty())
        return;
    SetPicture(QByteArray());
    m_modified = true;
    emit Changed();
}
