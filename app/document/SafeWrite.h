#pragma once

// Every file the application writes goes through here. A write is complete or it did not happen:
// every byte is checked to have reached the file (a full disk often shows only at the last
// flush), the file is flushed to the disk before it takes the old one's place, and the folder
// after. Failures throw std::system_error whose what() is the system's reason ("No space left on
// device"), fit to show. Qt-free.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace lumetra::safeWrite {

// Replaces `file` (or creates it) with `bytes`. They go to a temporary file beside it that is
// renamed over it once whole and on the disk, so that the file is the old one or the whole new
// one, even after a crash or a power cut; on failure the old file is untouched and the temporary
// file gone. A symbolic link is followed: the file it names is replaced. `mode` gives the new
// file's permissions; without it an existing file keeps its own and a new one gets the usual
// ones (0666 less the umask). Temporary files that killed writes left in the folder go first.
// `written`, when given, receives the status of the file as written: what a later look at the
// disk compares with to tell whether someone else has replaced it since.
void replaceFile(const std::filesystem::path& file, std::string_view bytes, std::optional<unsigned> mode = {},
                 struct stat* written = nullptr);

// The same, the bytes handed to the sink piece by piece as they are made, so that a long file is
// never held whole. The producer's exception, or the first failed write, leaves the old file
// untouched and the temporary file gone, and is passed on.
using Sink = std::function<void(std::string_view)>;
using Producer = std::function<void(const Sink&)>;
void replaceFile(const std::filesystem::path& file, const Producer& produce, std::optional<unsigned> mode = {},
                 struct stat* written = nullptr);

// Whether `name` is the name of one of replaceFile's temporary files: ".<name>.lumetra-tmp-XXXXXX".
bool isTemporaryName(std::string_view name);

// Removes the temporary files in `folder` whose writer is gone (killed half-way through a save
// or an export). A writer holds a lock on its temporary file until it has taken the file's
// place, so a file still being written is never touched; neither is one younger than `grace`
// (the moment between its creation and its lock), one of another user, nor anything that is
// not a regular file. Failures are ignored: tidying up never stops a save or an open.
void removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds grace = std::chrono::seconds(10));

// Creates `file`, which must not exist yet (nor be a link), holding `bytes`, flushed to the disk;
// on failure nothing is left behind.
void createFile(const std::filesystem::path& file, std::string_view bytes, unsigned mode);

} // namespace lumetra::safeWrite
