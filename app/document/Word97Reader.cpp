#include "app/document/Word97Reader.h"

#include "app/document/ChildProcess.h"
#include "app/document/DocumentError.h"
#include "app/document/ParagraphBuilder.h"

#include <wv.h>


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

// Word's marks in the text stream.
constexpr U16 paragraphMark = 0x0D;
constexpr U16 cellMark = 0x07;
constexpr U16 lineBreak = 0x0B;
constexpr U16 pageBreak = 0x0C;
constexpr U16 fieldBegin = 0x13;
constexpr U16 fieldSeparator = 0x14;
constexpr U16 fieldEnd = 0x15;
constexpr U16 nonBreakingHyphen = 0x1E;
constexpr U16 optionalHyphen = 0x1F;

// What the callbacks of one parse gather.
struct Collector {
    U32 mainTextLength = 0;
    ParagraphBuilder builder;
    std::u16string chunk;
    bool chunkItalic = false;
    bool italic = false;
    bool deleted = false;
    bool rowEnd = false;     // the paragraph being read is the mark that ends a table row
    bool inMainText = false; // the paragraph's mark lies in the main text
    // One entry per open field: true while its instruction is being read.
    std::vector<bool> fields;
    std::vector<Paragraph> paragraphs;

    bool inFieldInstruction() const
    {
        for (bool instruction : fields)
            if (instruction) return true;
        return false;
    }

    void flushChunk()
    {
        if (!chunk.empty()) builder.append(chunk, chunkItalic);
        chunk.clear();
    }

    void add(char16_t c)
    {
        if (italic != chunkItalic) {
            flushChunk();
            chunkItalic = italic;
        }
        chunk += c;
    }

    // Field marks; true when the character was one.
    bool field(U16 c)
    {
        if (c == fieldBegin) {
            fields.push_back(true);
        } else if (c == fieldSeparator) {
            if (!fields.empty()) fields.back() = false;
        } else if (c == fieldEnd) {
            if (!fields.empty()) fields.pop_back();
        } else {
            return false;
        }
        return true;
    }
};

Collector& collector(wvParseStruct* ps) { return *static_cast<Collector*>(ps->userData); }

int onCharacter(wvParseStruct* ps, U16 c, U8 chartype, U16 lid)
{
    Collector& data = collector(ps);
    if (ps->currentcp >= data.mainTextLength) return 0;
    if (data.field(c) || data.inFieldInstruction()) return 0;
    // A paragraph mark counts even when deleted: its text is kept, not lost.
    if (c == paragraphMark || c == cellMark) {
        data.inMainText = true;
        return 0;
    }
    if (data.deleted) return 0;
    // Bytes of an 8-bit text piece are in the code page of the run's language.
    const U16 unit = chartype ? wvHandleCodePage(c, lid) : c;
    switch (unit) {
    case lineBreak:
        data.add(u'\u2028');
        break;
    case pageBreak:
        data.add(u'\u000C');
        break;
    case nonBreakingHyphen:
        data.add(u'\u2011');
        break;
    case optionalHyphen:
        break;
    default:
        if (unit >= 0x20 || unit == u'\t') data.add(char16_t(unit));
        break;
    }
    return 0;
}

// Pictures, drawn objects, note references and field marks.
int onSpecialCharacter(wvParseStruct* ps, U16 c, CHP*)
{
    Collector& data = collector(ps);
    if (ps->currentcp < data.mainTextLength) data.field(c);
    return 0;
}

int onElement(wvParseStruct* ps, wvTag tag, void* props, int)
{
    Collector& data = collector(ps);
    switch (tag) {
    case PARABEGIN:
        data.rowEnd = props && static_cast<PAP*>(props)->fTtp;
        data.inMainText = false;
        break;
    case PARAEND:
        data.flushChunk();
        if (data.inMainText && !data.rowEnd) {
            data.paragraphs.push_back(data.builder.finish());
        } else {
            data.builder.finish();
        }
        data.chunk.clear();
        data.inMainText = false;
        break;
    case CHARPROPBEGIN:
        if (props) {
            const auto* chp = static_cast<CHP*>(props);
            data.italic = chp->fItalic;
            data.deleted = chp->fRMarkDel;
        }
        break;
    default:
        break;
    }
    return 0;
}

int onDocument(wvParseStruct*, wvTag) { return 0; }

// libwv keeps global state; one document at a time.
std::mutex& wvMutex()
{
    static std::mutex mutex;
    return mutex;
}

enum class Outcome : char { read, encrypted, damaged };

Outcome parse(const std::filesystem::path& path, std::vector<Paragraph>& paragraphs)
{
    wvInit();
    std::string name = path.string();
    wvParseStruct ps{};
    const int status = wvInitParser(&ps, name.data());
    struct Release {
        wvParseStruct& ps;
        ~Release() { wvOLEFree(&ps); }
    } release{ps};
    // A positive status with the high bit set flags a document that needs a password; failures
    // are negative.
    if ((status > 0 && (status & 0x8000)) || (status == 0 && ps.fib.fEncrypted)) return Outcome::encrypted;
    if (status != 0) return Outcome::damaged;

    Collector data;
    data.mainTextLength = ps.fib.ccpText;
    ps.userData = &data;
    wvSetCharHandler(&ps, onCharacter);
    wvSetSpecialCharHandler(&ps, onSpecialCharacter);
    wvSetElementHandler(&ps, onElement);
    wvSetDocumentHandler(&ps, onDocument);
    if (wvText(&ps) != 0) return Outcome::damaged;
    paragraphs = std::move(data.paragraphs);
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
    const std::optional<std::string> answer = childProcess::run(
        [&] {
            std::vector<Paragraph> paragraphs;
            const Outcome outcome = parse(path, paragraphs);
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
