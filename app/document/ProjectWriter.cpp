// Writing a project file straight from the values: the same bytes as dumping the JSON tree of
// to_json(Project) with two-space indentation, without building that tree first (a show of
// thousands of titles is written on every save). The bytes go out in pieces as they are made, so
// that a caller keeping them elsewhere never holds them twice.

#include "app/document/ProjectFile.h"

#include "engine/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

namespace lumetra {
namespace {

using nlohmann::json;

// The methods append text to out; list, units and flush pass it on to the sink. An object's or
// list's opening brace goes where the output already stands, so the caller has indented that place
// beforehand. The depth passed in is that of the brace, and members go one level deeper.
class Writer {
public:
    // The function is kept by reference, so it must outlive the Writer.
    explicit Writer(const std::function<void(std::string_view)>& sink) : sink_(sink) {}

    std::string out; // what is not yet handed over
    std::u16string scratch_; // a line held as bytes, as UTF-16

    // Hands over what was made once it is a piece's worth.
    void flushSome()
    {
        if (out.size() >= pieceSize) flush();
    }

    // The sink gets a view of out, which is cleared straight afterwards, so it has to copy or
    // write the bytes before it returns.
    void flush()
    {
        if (out.empty()) return;
        sink_(out);
        out.clear();
    }

    void newline(int depth)
    {
        out += '\n';
        out.append(size_t(depth) * 2, ' ');
    }

    void string(const PackedLine& line) { string(line.view(scratch_)); }
    // A script held as bytes is written from them, as the UTF-16 they stand for.
    void string(const PackedText& text) { text.isLatin1() ? units(text.latin1()) : units(text.utf16()); }
    void string(std::u16string_view s) { units(s); }
    void string(const std::u16string& s) { units(std::u16string_view(s)); }
    void string(const SharedText& s) { units(std::u16string_view(s)); }

    // Writes a quoted JSON string in UTF-8 from either Latin-1 bytes or UTF-16 units. Pieces are
    // handed over only between whole characters, so a piece never ends inside a UTF-8 sequence.
    template <class Char>
    void units(std::basic_string_view<Char> s)
    {
        // A Latin-1 byte is its own code point. Going through unsigned char matters where char is
        // signed: 0xE9 would otherwise widen to a huge value instead of becoming C3 A9.
        const auto unit = [&s](size_t i) -> char32_t {
            if constexpr (sizeof(Char) == 1) return static_cast<unsigned char>(s[i]);
            else return s[i];
        };
        out += '"';
        for (size_t i = 0; i < s.size(); ++i) {
            if ((i & 0xFFF) == 0) flushSome(); // a script's text is one long string
            char32_t c = unit(i);
            if (c < 0x80) {
                switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20) {
                        static constexpr char hex[] = "0123456789abcdef";
                        out += "\\u00";
                        out += hex[c >> 4];
                        out += hex[c & 0xF];
                    } else {
                        out += char(c);
                    }
                }
                continue;
            }
            // A high surrogate followed by a low one is a single character: D83D DE00 gives
            // 0x10000 + 0xF400 + 0x200 = 0x1F600. The length is tested before the next unit is
            // read, so a high surrogate at the very end falls through to the next branch.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
                // If the pair's second half sits at a multiple of 4096, the size check there is
                // passed over. The piece just grows until the next check.
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD; // a lone surrogate has no UTF-8 form
            }
            // The branches write all but the last byte, which is the same for every length and
            // follows them. U+2014 gives E2 80 here and 94 below.
            if (c < 0x800) {
                out += char(0xC0 | (c >> 6));
            } else if (c < 0x10000) {
                out += char(0xE0 | (c >> 12));
                out += char(0x80 | ((c >> 6) & 0x3F));
            } else {
                out += char(0xF0 | (c >> 18));
                out += char(0x80 | ((c >> 12) & 0x3F));
                out += char(0x80 | ((c >> 6) & 0x3F));
            }
            out += char(0x80 | (c & 0x3F));
        }
        out += '"';
    }

    // Members are written in the order they are called: callers call them in sorted key order.
    void key(std::string_view name, int depth, bool& first)
    {
        out += first ? "" : ",";
        first = false;
        newline(depth);
        out += '"';
        out += name;
        out += "\": ";
    }

    template <class List>
    void strings(const List& list, int depth)
    {
        // An empty list stays on one line, as dump() writes it.
        if (list.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (size_t i = 0; i < list.size(); ++i) {
            if (i) out += ',';
            newline(depth + 1);
            string(list[i]);
        }
        newline(depth);
        out += ']';
    }

    // A small record through its own to_json, indented to where it stands.
    void record(const json& value, std::string_view name, int depth)
    {
        // Checked before dumping because dump() writes NaN and infinity as null.
        encode::requireFinite(value, std::string(name));
        const std::string text = value.dump(2);
        // Each line break in the dump gets the record's own indentation added, so at depth 1 two
        // more spaces. Line breaks inside strings are escaped by dump(), so the ones found here
        // are layout only.
        std::string indent(size_t(depth) * 2 + 1, ' ');
        indent[0] = '\n';
        for (char c : text) {
            if (c == '\n') out += indent;
            else out += c;
        }
    }

    template <class Text>
    void optionalString(std::string_view name, const std::optional<Text>& value, int depth, bool& first)
    {
        // An absent value leaves out the key too and does not touch first, so the next member
        // still gets the right comma.
        if (!value) return;
        key(name, depth, first);
        string(*value);
    }

    // A member added here has to go at its sorted place among the keys, or the bytes no longer
    // match the dumped tree.
    void title(const TitleItem& t, int depth)
    {
        bool first = true;
        out += '{';
        key("act", depth + 1, first);
        string(t.act);
        key("id", depth + 1, first);
        string(t.id.string());
        key("lines", depth + 1, first);
        strings(t.lines, depth + 1);
        key("scene", depth + 1, first);
        string(t.scene);
        if (t.speech) {
            key("speech", depth + 1, first);
            out += std::to_string(*t.speech);
        }
        if (t.translations) {
            key("translations", depth + 1, first);
            // A map that is present but empty is still written, which keeps it distinct from an
            // absent one.
            if (t.translations->empty()) {
                out += "{}";
            } else {
                // Keys sort by their UTF-8 bytes, as the JSON tree sorts them.
                std::vector<std::pair<std::string, const PackedLines*>> entries;
                // Only the codes are copied; the lines are pointed to and stay where they are in
                // the title. Sorting the UTF-8 form matters because UTF-16 order differs for
                // characters above U+FFFF.
                for (const auto& [code, lines] : *t.translations) entries.emplace_back(utf8(code), &lines);
                std::sort(entries.begin(), entries.end());
                out += '{';
                bool firstCode = true;
                for (const auto& [code, lines] : entries) {
                    out += firstCode ? "" : ",";
                    firstCode = false;
                    newline(depth + 2);
                    // The code goes back to UTF-16 so that it passes through the same escaping as
                    // other strings, which key() does not do.
                    string(utf16(code));
                    out += ": ";
                    strings(*lines, depth + 2);
                }
                newline(depth + 1);
                out += '}';
            }
        }
        key("who", depth + 1, first);
        string(t.who);
        newline(depth);
        out += '}';
    }

    void language(const TitleLanguage& l, int depth)
    {
        bool first = true;
        out += '{';
        key("code", depth + 1, first);
        string(l.code);
        optionalString("scriptName", l.scriptName, depth + 1, first);
        optionalString("scriptText", l.scriptText, depth + 1, first);
        optionalString("translatedBy", l.translatedBy, depth + 1, first);
        newline(depth);
        out += '}';
    }

    // write is called with the output already indented, and is told the item's depth. The size
    // check after each item keeps a long list of small items from piling up in out.
    template <class List, class Write>
    void list(const List& items, int depth, Write write)
    {
        if (items.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) out += ',';
            newline(depth + 1);
            write(items[i], depth + 1);
            flushSome();
        }
        newline(depth);
        out += ']';
    }

private:
    static constexpr size_t pieceSize = 1 << 16;
    const std::function<void(std::string_view)>& sink_;
};

// A guess used for reserving memory, not a limit. Escapes and multi-byte characters can make the
// file larger. A title with one line of size 20 and no translations counts 200 + 20 + 10 = 230.
size_t estimatedSize(const Project& p)
{
    size_t size = 4096 + p.scriptText.size() + (p.spokenScriptText ? p.spokenScriptText->size() : 0);
    if (p.languages)
        for (const auto& l : *p.languages) size += l.scriptText ? l.scriptText->size() : 0;
    for (const auto& t : p.titles) {
        size += 200;
        for (const auto& line : t.lines) size += line.size() + 10;
        if (t.translations)
            for (const auto& [code, lines] : *t.translations)
                for (const auto& line : lines) size += line.size() + 12;
    }
    return size;
}

} // namespace

size_t estimatedProjectFileSize(const Project& p) { return estimatedSize(p); }

// Keeps the whole file in one string, reserved up front so that appending the pieces seldom
// reallocates.
std::string encodeProject(const Project& p)
{
    std::string bytes;
    bytes.reserve(estimatedSize(p));
    encodeProject(p, [&bytes](std::string_view piece) { bytes += piece; });
    return bytes;
}

// The top-level keys are in sorted order, and a new one must be placed accordingly. If writing
// throws midway, for instance when dump() meets invalid UTF-8, the sink may already have received
// the beginning, so what it holds is complete only once this returns.
void encodeProject(const Project& p, const std::function<void(std::string_view)>& sink)
{
    Writer w(sink);
    // Twice the piece size. A check lets up to 65,535 bytes stay, and 4096 more units of at most
    // six bytes each add 24,576, which still fits.
    w.out.reserve(2 << 16);
    bool first = true;
    w.out += '{';
    w.key("format", 1, first);
    w.string(p.format);
    if (p.geometry) {
        w.key("geometry", 1, first);
        w.record(*p.geometry, "geometry", 1);
    }
    if (p.languages) {
        w.key("languages", 1, first);
        w.list(*p.languages, 1, [&](const TitleLanguage& l, int depth) { w.language(l, depth); });
    }
    w.optionalString("projectedLanguage", p.projectedLanguage, 1, first);
    w.optionalString("scriptName", p.scriptName, 1, first);
    w.key("scriptText", 1, first);
    w.string(p.scriptText);
    w.key("settings", 1, first);
    w.record(p.settings, "settings", 1);
    w.optionalString("spokenLanguage", p.spokenLanguage, 1, first);
    w.optionalString("spokenScriptName", p.spokenScriptName, 1, first);
    w.optionalString("spokenScriptText", p.spokenScriptText, 1, first);
    w.key("titles", 1, first);
    w.list(p.titles, 1, [&](const TitleItem& t, int depth) { w.title(t, depth); });
    w.optionalString("titlesLanguage", p.titlesLanguage, 1, first);
    if (p.titlesNeedRemake) {
        w.key("titlesNeedRemake", 1, first);
        w.out += *p.titlesNeedRemake ? "true" : "false";
    }
    w.newline(0);
    w.out += '}';
    // The Writer does not flush when destroyed; without this call the last piece, or the whole of
    // a small file, would be lost.
    w.flush();
}

} // namespace lumetra
