#pragma once

// A minimal project document for the shell until LumetraDocument exists: the project is kept as
// its JSON object, and a script file opens as a new project with a pending script (a private copy
// of the script's bytes in the temporary folder, never saved).

#include "app/platform/Document.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace lumetra {

struct PendingScript {
    QString path; // the temporary copy
    QString name; // the opened file's name with its extension
    bool operator==(const PendingScript&) const = default;
};

class StandInProjectDocument : public Document {
    Q_OBJECT
public:
    explicit StandInProjectDocument(QObject* parent = nullptr);
    ~StandInProjectDocument() override;

    void read(const QByteArray& contents, const QString& fileName, const QString& contentType) override;
    QByteArray write(const QString& contentType) const override;
    void closed() override;

    const nlohmann::json& project() const { return project_; }
    const std::optional<PendingScript>& pendingScript() const { return pendingScript_; }
    // One undo step named `undoName` that stores the value under the key.
    void setValue(const QString& undoName, const std::string& key, nlohmann::json value);

private:
    void removePendingCopy();

    nlohmann::json project_;
    std::optional<PendingScript> pendingScript_;
};

} // namespace lumetra
