/*
 * Turns each model rebuild into Qt signals, emitting the revision last, so directly connected
 * receivers of the list signals run before those of the revision.
 */
#include "app/structure/StructureModelObject.h"

namespace lumetra {

StructureModelObject::StructureModelObject(QObject* parent) : QObject(parent)
{
    model_.rebuilt = [this](const StructureModel::Changes& changes) {
        if (changes.paragraphs) emit paragraphsChanged();
        if (changes.visible) emit visibleChanged();
        if (changes.characters) emit charactersChanged();
        if (changes.toCheck) emit toCheckChanged();
        emit revisionChanged(model_.revision());
    };
}

} // namespace lumetra
