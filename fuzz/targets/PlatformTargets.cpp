// What the app reads from its own folders and sockets, which any program of the same user can
// write: the preferences file, the records of the recovery store and the messages of a later
// launch.
#include "fuzz/FuzzTarget.h"

#include "app/document/ProfileStore.h"
#include "app/output/OutputGeometryStore.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"
#include "app/platform/RecoveryStore.h"
#include "app/platform/SingleInstance.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace lumetra;

namespace {

// A folder of this process's own, emptied after each input.
struct ScratchFolder {
    std::filesystem::path path;
    explicit ScratchFolder(const char* name)
        : path(std::filesystem::temp_directory_path() / ("lumetra-fuzz-" + std::to_string(::getpid()) + "-" + name))
    {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    QString qt() const { return QString::fromStdString(path.string()); }
};

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace

// The preferences file, read by every part that keeps a setting there.
LUMETRA_FUZZ_TARGET(preferences_file)
{
    const ScratchFolder folder("preferences");
    const auto file = folder.path / "preferences.json";
    writeFile(file, data);
    Preferences preferences(file);
    std::vector<std::string> keys = {"text.minLetterWidthPx", "remote.key", "output.display", "output.inEdit",
                                     "phones.enabled", "remote.enabled", "show.keepAwake", "updates.automaticChecks",
                                     "structure.notSpokenColor", "translation.model.deepL", "inspector.tab"};
    const auto parsed = nlohmann::json::parse(data, nullptr, false);
    if (parsed.is_object())
        for (const auto& [key, value] : parsed.items()) keys.push_back(key);
    for (const std::string& key : keys) {
        preferences.number(key);
        preferences.boolean(key);
        preferences.string(key);
    }
    preferences.value(preference::keepAwake);
    preferences.minLetterWidthPx();
    const ProfileStore profiles(preferences);
    for (const DisplayDevice& device : profiles.devices()) (void)device.name.size();
    OutputGeometryStore::load(preferences);
    QtPreferences wrapped(preferences);
    wrapped.stringList(QStringLiteral("documents.recent"));
}

// A record of the recovery store beside its copy, as a crashed run or another program left it.
LUMETRA_FUZZ_TARGET(recovery_record)
{
    const ScratchFolder folder("recovery");
    writeFile(folder.path / "0B1C2D3E-0000-4000-8000-000000000001.json", data);
    writeFile(folder.path / "0B1C2D3E-0000-4000-8000-000000000001.data", "{}");
    RecoveryStore store(folder.qt());
    for (const RecoveredDocument& copy : store.entries()) {
        (void)copy.displayName.size();
        store.adopt(copy);
    }
    store.entries();
}

// The line a later launch sends to the running one.
LUMETRA_FUZZ_TARGET(single_instance_message)
{
    SingleInstance::filesOfMessage(QByteArray(data.data(), qsizetype(data.size())));
}
