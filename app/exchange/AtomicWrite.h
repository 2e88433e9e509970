#pragma once

// Writing an exported file whole or not at all: the bytes go to a temporary file beside the
// target, every byte is checked to have reached it and it is synced before it replaces the target;
// on any failure the target is left as it was and the temporary file removed.

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace lumetra {

// what() is the user-facing message (UTF-8), naming the file and the reason.
struct FileWriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws FileWriteError.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace lumetra
