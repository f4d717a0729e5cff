#pragma once
// The frame-class registry: page classes (the options dialog's pages) registered by class name and
// created later from that name. A class is a QMetaObject whose class has a Q_INVOKABLE constructor;
// the name is its className(). One registry exists per process (main() creates it before the units
// register their classes; tests get a fresh one from the TempHome fixture).
#include <QList>
#include <QString>

struct QMetaObject;

class TFrameRegistry {
public:
    TFrameRegistry();
    ~TFrameRegistry();
    TFrameRegistry(const TFrameRegistry&) = delete;
    TFrameRegistry& operator=(const TFrameRegistry&) = delete;

    // The registry of the process, nullptr when none exists.
    static TFrameRegistry* Instance();

    void Register(const QMetaObject* frameClass);
    const QMetaObject* Find(const QString& className) const;
    const QList<const QMetaObject*>& Classes() const { return m_classes; }

private:
    QList<const QMetaObject*> m_classes;
};

// Adds the class when it is not registered yet. Raises std::logic_error when no registry exists.
void RegisterFrameClass(const QMetaObject* frameClass);
// The registered class with exactly that name (case-sensitive); nullptr when none.
const QMetaObject* FindFrameClass(const QString& className);
