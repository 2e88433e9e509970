#include "app/document/Word97Reader.h"

#include "app/document/ChildProcess.h"
#include "app/document/DocumentError.h"
#include "app/document/ParagraphBuilder.h"
#include "app/document/ReaderModules.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace lumetra {

namespace {

// libwv keeps global state; one document at a time.
std::mutex& wvMutex()
{
    static std::mutex mutex;
    return mutex;
}

enum class Outcome : char { read, encrypted, damaged };

Outcome parse(readerModules::ReadWord97 read, const std::filesystem::path& path, std::vector<Paragraph>& paragraphs)
{
    std::vector<readerModules::WordPiece> pieces;
    const readerModules::Outcome outcome = read(path.c_str(), pieces);
    if (outcome == readerModules::Outcome::locked) return Outcome::encrypted;
    if (outcome != readerModules::Outcome::read) return Outcome::damaged;
    ParagraphBuilder builder;
    for (const readerModules::WordPiece& piece : pieces) {
        if (piece.kind == readerModules::WordPiece::Kind::text) {
            builder.append(piece.text, piece.italic);
        } else if (piece.kind == readerModules::WordPiece::Kind::keep) {
            paragraphs.push_back(builder.finish());
        } else {
            builder.finish();
        }
    }
    return Outcome::read;
}

template <class T>
void put(std::string& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
bool take(std::string_view& in, T& value)
{
    if (in.size() < sizeof value) return false;
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return true;
}

// The child's answer: the outcome, then each paragraph as direction flag, length and UTF-16 units.
std::string encode(Outcome outcome, const std::vector<Paragraph>& paragraphs)
{
    std::string out;
    put(out, outcome);
    for (const Paragraph& p : paragraphs) {
        put(out, char(p.isDirection));
        put(out, uint64_t(p.text.size()));
        out.append(reinterpret_cast<const char*>(p.text.data()), p.text.size() * sizeof(char16_t));
    }
    return out;
}

std::optional<Outcome> decode(std::string_view in, std::vector<Paragraph>& paragraphs)
{
    Outcome outcome{};
    if (!take(in, outcome)) return std::nullopt;
    while (!in.empty()) {
        char direction = 0;
        uint64_t length = 0;
        if (!take(in, direction) || !take(in, length) || in.size() / sizeof(char16_t) < length) return std::nullopt;
        Paragraph p;
        p.isDirection = direction != 0;
        p.text.resize(size_t(length));
        std::memcpy(p.text.data(), in.data(), size_t(length) * sizeof(char16_t));
        in.remove_prefix(size_t(length) * sizeof(char16_t));
        paragraphs.push_back(std::move(p));
    }
    return outcome;
}

} // namespace

std::vector<Paragraph> readWord97Paragraphs(const std::filesystem::path& path)
{
    // libwv trusts the offsets and tables of the file and crashes on damaged ones, which would take
    // the show down with it: it reads in a child process, and a child that dies is a damaged file.
    // A real play reads in well under a second; a file that keeps libwv busy longer than the
    // limit, or makes it take more memory, is a damaged one.
    const std::lock_guard lock(wvMutex());
    // Loaded here, before the child starts: a child forked from a process with threads may not
    // load libraries.
    const auto read = reinterpret_cast<readerModules::ReadWord97>(
        readerModules::entry(readerModules::word97Module, readerModules::word97Entry));
    if (!read) throw documentError::readerMissing(path, "Word 97");
    const std::optional<std::string> answer = childProcess::run(
        [&] {
            std::vector<Paragraph> paragraphs;
            const Outcome outcome = parse(read, path, paragraphs);
            return encode(outcome, paragraphs);
        },
        childProcess::Limits{std::chrono::seconds(10), uint64_t(512) << 20});
    std::vector<Paragraph> paragraphs;
    const auto outcome = answer ? decode(*answer, paragraphs) : std::nullopt;
    if (outcome == Outcome::encrypted) throw documentError::encrypted(path);
    if (outcome != Outcome::read) throw documentError::wrongFormat(path);
    return paragraphs;
}

} // namespace lumetra
