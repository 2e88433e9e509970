/*
 * Keeps the state shared by every document type. Undo stack signals, changes counted by hand and
 * saves all pass through noteChange, which raises the revision and then announces editedChanged
 * only when the edited state has really flipped.
 */
#include "app/platform/Document.h"

#include <QFileInfo>

namespace lumetra {

Document::Document(QObject* parent) : QObject(parent)
{
    connect(&undoStack_, &QUndoStack::indexChanged, this, [this] { noteChange(); });
    connect(&undoStack_, &QUndoStack::cleanChanged, this, [this] { noteChange(); });
}

// The undo stack goes after this object: its last signals must find nobody listening.
Document::~Document() { disconnect(&undoStack_, nullptr, this, nullptr); }

Document::Writer Document::writer(const QString& contentType) const
{
    // write() runs now, so its exceptions leave this call and not the returned writer, which holds
    // its own bytes and no longer needs the document.
    return [bytes = write(contentType)](const Sink& sink) { sink(std::string_view(bytes.constData(), size_t(bytes.size()))); };
}

void Document::setFilePath(const QString& path)
{
    if (filePath_ == path) return;
    filePath_ = path;
    diskVersion_.reset();
    emit displayNameChanged();
}

QString Document::displayName() const
{
    if (!displayName_.isEmpty()) return displayName_;
    if (!filePath_.isEmpty()) return QFileInfo(filePath_).fileName();
    return untitledName_;
}

void Document::setDisplayName(const QString& name)
{
    if (displayName_ == name) return;
    displayName_ = name;
    emit displayNameChanged();
}

void Document::setUntitledName(const QString& name)
{
    untitledName_ = name;
    emit displayNameChanged();
}

bool Document::isEdited() const { return extraChanges_ > 0 || !undoStack_.isClean(); }

void Document::updateChangeCount()
{
    ++extraChanges_;
    noteChange();
}

void Document::markSaved()
{
    extraChanges_ = 0;
    undoStack_.setClean();
    // An already clean stack emits nothing from setClean, so this call is what ends an edited
    // state due to extraChanges_ alone.
    noteChange();
}

void Document::noteChange()
{
    ++revision_;
    emit changed();
    if (const bool now = isEdited(); now != edited_) {
        edited_ = now;
        emit editedChanged(now);
    }
}

} // namespace lumetra
