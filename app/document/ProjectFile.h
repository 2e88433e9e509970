#pragma once

// The project file: one JSON object holding the whole Project, pretty-printed with sorted keys.
// Reading is strict and all-or-nothing; writing leaves absent fields out.

#include "engine/StrictJson.h"
#include "app/document/Project.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumetra {

// No project file larger than this is read. A project holds a play's script with its titles and
// every language of them, far less than this even for the longest plays, while a file read whole
// and decoded takes many times its size in memory.
constexpr unsigned long long maxProjectFileMegabytes = 100;
constexpr unsigned long long maxProjectFileBytes = maxProjectFileMegabytes << 20;

// Throws DocumentError when the file is larger than maxProjectFileBytes (or cannot be examined).
void requireProjectFileSize(const std::filesystem::path& path);

// No project holds more titles than this, whether imported or read from a file: many times what
// the longest play needs, and as many as the window shows and edits in time.
constexpr size_t maxProjectTitles = 100000;

// A project file of more titles than the limit it was read with; the reading stops at the first
// title past it.
struct TooManyTitles : std::runtime_error {
    explicit TooManyTitles(size_t limit);
    size_t limit;
};

// Throws EncodingError when a number is NaN or infinite: such a file could not be read back.
std::string encodeProject(const Project& project);
// The same bytes handed to `sink` piece by piece as they are made, never held whole. When the call
// throws, what `sink` received so far is no file and is to be dropped.
void encodeProject(const Project& project, const std::function<void(std::string_view)>& sink);
// Room enough for most projects' files, to reserve before receiving the pieces.
size_t estimatedProjectFileSize(const Project& project);
// Throws DecodingError naming the first offending value, TooManyTitles past `titleLimit`; nothing
// of the file is kept then.
Project decodeProject(std::string_view bytes, size_t titleLimit = maxProjectTitles);

// A title's speech number as read, refused (DecodingError) where a title cannot hold it.
int64_t speechNumber(int64_t read);

void to_json(nlohmann::json& j, const TitleItem& title);
void from_json(const nlohmann::json& j, TitleItem& title);
void to_json(nlohmann::json& j, const TitleLanguage& language);
void from_json(const nlohmann::json& j, TitleLanguage& language);
void to_json(nlohmann::json& j, const ProjectSettings& settings);
void from_json(const nlohmann::json& j, ProjectSettings& settings);
void to_json(nlohmann::json& j, const Project& project);
void from_json(const nlohmann::json& j, Project& project);

} // namespace lumetra
