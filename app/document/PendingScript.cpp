/*
 * Keeps private copies of opened scripts in a per-user folder and clears out old ones. write makes
 * sure of the folder first, then creates a file under a fresh UUID, and turns system failures into
 * DocumentError. sweep recognises those files by the same name pattern and passes over whatever it
 * can't handle, without throwing for file system errors.
 */
#include "app/document/PendingScript.h"

#include "app/document/DocumentError.h"
#include "app/document/Uuid.h"
#include "app/document/SafeWrite.h"
#include "engine/Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra::pendingScripts {
namespace {

// An unset, empty or relative value gives an empty path, which callers take as "not set"; a
// relative one would depend on the working directory.
std::filesystem::path absoluteFolder(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/') return {};
    return value;
}

[[noreturn]] void fail(int error) { throw DocumentError(std::strerror(error)); }

// The folder exists as a real directory of this user that nobody else may enter, or is made so.
void ensurePrivateFolder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    // Trying mkdir first avoids a gap between testing for the folder and making it. Only EEXIST
    // leads on to the checks of what is already there.
    if (::mkdir(folder.c_str(), S_IRWXU) == 0) return;
    if (errno != EEXIST) fail(errno);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) fail(errno);
    // A link or somebody else's folder in its place could hand the copy to another user.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) fail(EPERM);
    // The mask 077 picks the group and other bits: 0755 leaves 055 and is tightened to 0700, while
    // 0700 leaves 0 and is kept.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), S_IRWXU) != 0) fail(errno);
}

// A slash would split the name into a deeper path, and a NUL would end it early in system calls.
bool usableInName(std::u16string_view part)
{
    return part.find(u'/') == std::u16string_view::npos && part.find(u'\0') == std::u16string_view::npos;
}

// Accepts a UUID of 36 characters alone, or one followed by a dot and at least one more character,
// so 37 characters never match.
bool isCopyName(const std::string& name)
{
    constexpr size_t uuidLength = 36;
    if (name.size() < uuidLength || !Uuid::parse(std::string_view(name).substr(0, uuidLength))) return false;
    return name.size() == uuidLength || (name[uuidLength] == '.' && name.size() > uuidLength + 1);
}

} // namespace

std::filesystem::path standardFolder()
{
    if (auto runtime = absoluteFolder("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime / "lumetra-scripts";
    std::filesystem::path cache = absoluteFolder("XDG_CACHE_HOME");
    if (cache.empty()) {
        const std::filesystem::path home = absoluteFolder("HOME");
        cache = (home.empty() ? std::filesystem::path("/tmp") : home) / ".cache";
    }
    return cache / "lumetra-scripts";
}

// "play.txt" gives "txt". "play." has nothing after its dot and ".play" only a leading one, so
// both fall through to the type's extension.
std::u16string extensionFor(std::u16string_view name, std::u16string_view typeExtension)
{
    const size_t dot = name.rfind(u'.');
    // A leading dot names a hidden file, not an extension.
    if (dot != std::u16string_view::npos && dot > 0 && dot + 1 < name.size()) {
        const std::u16string_view own = name.substr(dot + 1);
        if (usableInName(own)) return std::u16string(own);
    }
    if (!typeExtension.empty() && usableInName(typeExtension)) return std::u16string(typeExtension);
    return u"txt";
}

PendingScript write(std::string_view bytes, std::u16string_view fileName, std::u16string_view typeExtension,
                    const std::filesystem::path& folder)
{
    const std::u16string name = fileName.empty() ? std::u16string(u"Script") : std::u16string(fileName);
    ensurePrivateFolder(folder);
    const std::filesystem::path copy =
        folder / utf8(Uuid::generate().string() + u"." + extensionFor(name, typeExtension));
    try {
        safeWrite::createFile(copy, bytes, S_IRUSR | S_IWUSR);
    } catch (const std::system_error& error) {
        fail(error.code().value());
    }
    return PendingScript{copy, name};
}

void sweep(const std::filesystem::path& folder)
{
    struct stat info {};
    // lstat doesn't follow a link, so a link in the folder's place ends the sweep, as does a
    // missing folder or one of another owner.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!isCopyName(it->path().filename().string())) continue;
        std::error_code ignored;
        // symlink_status looks at the entry itself: links and folders stay, even under a matching
        // name.
        if (it->symlink_status(ignored).type() == std::filesystem::file_type::regular)
            std::filesystem::remove(it->path(), ignored);
    }
}

} // namespace lumetra::pendingScripts
