#pragma once
// Finding a window's controls by object name, as the window tests do everywhere.

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace parvane::test {

// The child of that type and object name; a test cannot go on without it.
template<class T> T* Child(const QObject* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return child;
}

} // namespace parvane::test
