#pragma once
// TDBImage: the form view's control for a binary blob column. It shows the value as a picture, scaled
// down to fit and keeping its proportions, or a short note when the bytes are no picture. The value is
// the bytes themselves (the user property, for QDataWidgetMapper); its menu loads a picture from a
// file, saves the value to a file or clears it, each emitting Changed so that the owner can post it.
#include <QByteArray>
#include <QLabel>

class TDBImage : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QByteArray picture READ Picture WRITE SetPicture USER true)
public:
    explicit TDBImage(QWidget* parent = nullptr);

    QByteArray Picture() const { return m_bytes; }
    void SetPicture(const QByteArray& bytes);
    // True when the value is a picture Qt can read.
    bool IsPicture() const { return m_isPicture; }
    // True once the user loaded or cleared a picture since the value was set (SetPicture): the bytes
    // alone cannot tell an untouched empty value from a cleared one.
    bool Modified() const { return m_modified; }

    // The menu's commands (file names asked through the program's file dialogs).
    void LoadPicture();
    void SavePicture();
    void ClearPicture();

signals:
    void Changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowValue();

    QByteArray m_bytes;
    QPixmap m_pixmap;
    bool m_isPicture = false;
    bool m_modified = false;
};
