/*
 * Saves and restores the owner widget's geometry through SaveFormPosition and LoadFormPosition,
 * keyed by file, section and class name.
 */
#include "FormStore.h"

#include <QWidget>

#include "core/FormPositions.h"

TFormStore::TFormStore(QWidget* owner)
    : QObject(owner), m_owner(owner)
{
}

QString TFormStore::FormClassName() const
{
    if (!m_formClassName.isEmpty() || !m_owner)
        return m_formClassName;
    return QString::fromLatin1(m_owner->metaObject()->className());
}

void TFormStore::SavePosition()
{
    // The owner is held by QPointer, so once it is destroyed both calls do nothing, as they also
    // do with no file name.
    if (m_iniFileName.isEmpty() || !m_owner)
        return;
    SaveFormPosition(m_iniFileName, m_sectionName, FormClassName(),
                     QRect(m_owner->x(), m_owner->y(), m_owner->width(), m_owner->height()));
}

void TFormStore::LoadPosition()
{
    if (m_iniFileName.isEmpty() || !m_owner)
        return;
    const QRect current(m_owner->x(), m_owner->y(), m_owner->width(), m_owner->height());
    const QRect r = LoadFormPosition(m_iniFileName, m_sectionName, FormClassName(), current);
    m_owner->move(r.topLeft());
    m_owner->resize(r.size());
}
