#include "app/document/ReaderModules.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

namespace lumetra::readerModules {

namespace {

struct State {
    std::mutex mutex;
    std::filesystem::path testFolder;
    // Entries found, by module and symbol. A module once loaded is never let go: its entries stay
    // valid for the process's life.
    std::map<std::string, void*> entries;
};

State& state()
{
    static State s;
    return s;
}

// lib/<arch>/lumetra beside the folder of the binary itself (never the current folder nor anything
// the environment names), as installed and as the build tree lays it out.
std::filesystem::path besideBinary()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) return {};
    return self.parent_path() / LUMETRA_MODULE_FOLDER;
}

} // namespace

void* entry(const char* name, const char* symbol)
{
    State& s = state();
    const std::lock_guard lock(s.mutex);
    const std::string key = std::string(name) + '\n' + symbol;
    if (const auto found = s.entries.find(key); found != s.entries.end()) return found->second;
    const std::filesystem::path from = s.testFolder.empty() ? besideBinary() : s.testFolder;
    if (from.empty()) return nullptr;
    // A path with a slash: dlopen searches nothing else, not LD_LIBRARY_PATH nor the current folder.
    void* module = dlopen((from / name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    // A module of another build (an update installed while this one runs) may not agree on the
    // types it hands over: it counts as missing.
    const auto* build = static_cast<const char*>(dlsym(module, "lumetraModuleBuild"));
    void* found = build && std::strcmp(build, LUMETRA_MODULE_BUILD) == 0 ? dlsym(module, symbol) : nullptr;
    if (!found) {
        dlclose(module);
        return nullptr;
    }
    s.entries.emplace(key, found);
    return found;
}

std::filesystem::path folder()
{
    State& s = state();
    const std::lock_guard lock(s.mutex);
    return s.testFolder.empty() ? besideBinary() : s.testFolder;
}

void lookInFolderForTesting(const std::filesystem::path& folder)
{
    State& s = state();
    const std::lock_guard lock(s.mutex);
    s.testFolder = folder;
    s.entries.clear();
}

} // namespace lumetra::readerModules
