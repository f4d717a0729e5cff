#pragma once
// TFormStore: placed on a window, it keeps the window's position in an INI file (the workbench's
// windows use ConfigDir + ".form_positions", section "FormPositions"). The keys are named after
// FormClassName, the window's fixed class name ("TMainForm"); while it is empty the C++ class name
// stands in. Nothing happens while IniFileName is empty. AutoSave and AutoLoad are kept for the window
// to read; the component itself does not act on them.
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

class TFormStore : public QObject {
    Q_OBJECT
public:
    explicit TFormStore(QWidget* owner);

    QString IniFileName() const { return m_iniFileName; }
    void SetIniFileName(const QString& v) { m_iniFileName = v; }
    QString SectionName() const { return m_sectionName; }
    void SetSectionName(const QString& v) { m_sectionName = v; }
    QString FormClassName() const;
    void SetFormClassName(const QString& v) { m_formClassName = v; }
    bool AutoSave() const { return m_autoSave; }
    void SetAutoSave(bool v) { m_autoSave = v; }
    bool AutoLoad() const { return m_autoLoad; }
    void SetAutoLoad(bool v) { m_autoLoad = v; }

    // Writes the owner's left, top, height and width and the file.
    void SavePosition();
    // Reads the four keys (the owner's values where a key is missing) and applies them.
    void LoadPosition();

private:
    QPointer<QWidget> m_owner;
    QString m_iniFileName;
    QString m_sectionName = QStringLiteral("FormPositions");
    QString m_formClassName;
    bool m_autoSave = false;
    bool m_autoLoad = false;
};
