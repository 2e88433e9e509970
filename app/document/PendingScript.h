#pragma once

// A script file opened as a document is held as a private copy of its bytes until the window
// imports it. The copies live in a folder only the user can enter (0700), each created anew
// (never over an existing file or link) and readable by the user alone (0600): a play that is
// not yet public must not be left where other users of the machine can read it. Copies that
// outlived a crash are swept when the application starts.

#include <filesystem>
#include <string>
#include <string_view>

namespace lumetra {

struct PendingScript {
    std::filesystem::path url; // the private copy
    std::u16string name;       // the opened file's name with its extension; "Script" without one

    bool operator==(const PendingScript&) const = default;
};

namespace pendingScripts {

// $XDG_RUNTIME_DIR/lumetra-scripts, else lumetra-scripts in the user's cache folder.
std::filesystem::path standardFolder();

// The extension the copy takes: the name's own, else the type's preferred one, else "txt".
std::u16string extensionFor(std::u16string_view name, std::u16string_view typeExtension);

// Copies the bytes to a new file named by a new UUID with the extension. `fileName` empty means
// the document architecture gave none. Throws DocumentError (the system's reason) and leaves
// nothing behind.
PendingScript write(std::string_view bytes, std::u16string_view fileName, std::u16string_view typeExtension,
                    const std::filesystem::path& folder = standardFolder());

// Removes the copies left in the folder (files named by a UUID, with or without an extension).
// Only for the one instance of the application, at start-up, before any document is open.
void sweep(const std::filesystem::path& folder = standardFolder());

} // namespace pendingScripts
} // namespace lumetra
