#pragma once

// The structure model as views observe it: one notify signal per derived list, emitted after each
// rebuild only for the lists that changed (the characters on every rebuild).

#include "app/structure/StructureModel.h"

#include <QObject>

namespace lumetra {

class StructureModelObject : public QObject {
    Q_OBJECT
public:
    explicit StructureModelObject(QObject* parent = nullptr);

    StructureModel& model() { return model_; }
    const StructureModel& model() const { return model_; }

signals:
    void paragraphsChanged();
    void visibleChanged();
    void charactersChanged();
    void toCheckChanged();
    void revisionChanged(qint64 revision);

private:
    StructureModel model_;
};

} // namespace lumetra
