#pragma once
// TElStatusBar: a status bar of fixed panels, each showing plain text or a small HTML text. An HTML
// panel may show images by name (<img src="NAME">); the names are resolved by an image resolver the
// window installs, so that a panel can show an image of the program's own image table. One panel may
// take the width the others leave; the user cannot resize panels.
#include <QPixmap>
#include <QStatusBar>
#include <QString>
#include <functional>
#include <vector>

class TElStatusPanel;

class TElStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TElStatusBar(QWidget* parent = nullptr);

    // Appends a panel. A width of 0 with stretch makes the panel take the remaining width.
    int AddPanel(int width, bool html, bool stretch = false);
    int PanelCount() const { return int(m_panels.size()); }

    // The text as it was set (for an HTML panel, the HTML).
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    int PanelWidth(int index) const;
    void SetPanelWidth(int index, int width);

    // Gives the image for a name of an <img> element; a null pixmap when unknown.
    void SetImageResolver(std::function<QPixmap(const QString&)> resolver);
    QPixmap ResolveImage(const QString& name) const;

private:
    std::vector<TElStatusPanel*> m_panels;
    std::function<QPixmap(const QString&)> m_resolver;
};
