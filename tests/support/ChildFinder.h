#pragma once

#include <QObject>
#include <QString>

namespace dossaro::test {

// The child of `window` with the object name `name` (the control names of the forms), or null.
template <typename T> T* child(const QObject* window, const char* name)
{
    return window->findChild<T*>(QString::fromLatin1(name));
}

} // namespace dossaro::test
