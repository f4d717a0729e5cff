/*
 * Keeps the list of registered frame classes and a file-level pointer to the most recently
 * constructed registry. The free functions go through that pointer: registering without a registry
 * throws, and finding without one gives nullptr.
 */
#include "FrameRegistry.h"

#include <QMetaObject>
#include <stdexcept>

namespace {
TFrameRegistry* g_registry = nullptr;
}

TFrameRegistry::TFrameRegistry()
{
    g_registry = this;
}

TFrameRegistry::~TFrameRegistry()
{
    // Clears the pointer only while it still refers to this registry, so destroying an older
    // registry leaves a newer one reachable.
    if (g_registry == this)
        g_registry = nullptr;
}

TFrameRegistry* TFrameRegistry::Instance()
{
    return g_registry;
}

void TFrameRegistry::Register(const QMetaObject* frameClass)
{
    // Null and repeated classes are ignored, and the first registration order is kept.
    if (frameClass && !m_classes.contains(frameClass))
        m_classes.append(frameClass);
}

const QMetaObject* TFrameRegistry::Find(const QString& className) const
{
    // Linear search comparing the Latin-1 class name exactly, so letter case matters.
    for (const QMetaObject* m : m_classes)
        if (QString::fromLatin1(m->className()) == className)
            return m;
    return nullptr;
}

void RegisterFrameClass(const QMetaObject* frameClass)
{
    if (!g_registry)
        throw std::logic_error("The frame-class registry has not been created");
    g_registry->Register(frameClass);
}

const QMetaObject* FindFrameClass(const QString& className)
{
    return g_registry ? g_registry->Find(className) : nullptr;
}
