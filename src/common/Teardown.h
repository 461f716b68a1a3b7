#pragma once
// Quiet teardown of a widget: ~QWidget clears the focus and deletes the children only after the
// widget's own destructor has run, and a child's signal then (a field's editingFinished when it
// loses the focus) would run a slot of a half-destroyed object. Every widget class that connects
// its children's signals to itself (its members, or lambdas it is the context of) calls this
// first in its destructor.

#include <QObject>

namespace parvane {

inline void DisconnectChildren(QObject* owner)
{
    for (QObject* child : owner->findChildren<QObject*>()) {
        QObject::disconnect(child, nullptr, owner, nullptr);
        child->removeEventFilter(owner);
    }
}

} // namespace parvane
