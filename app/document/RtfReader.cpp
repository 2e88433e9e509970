/*
 * Turns the bytes of an RTF document into paragraphs of text with italics marked. A single pass
 * keeps a stack of open groups: each group starts with a copy of its parent's state, and closing
 * it brings the parent's back. Plain and hex-escaped bytes collect in a buffer until they are
 * decoded by code page; the result and the characters given directly as Unicode gather into chunks
 * of equal italics, which go to the paragraph builder. The byte buffer has to be flushed before
 * the state changes or a character is added directly, or text would come out in the wrong order or
 * style. Input that lacks the signature, is cut short or nests too deeply is refused with an
 * error.
 */
#include "app/document/RtfReader.h"

#include "app/document/DocumentError.h"
#include "app/document/ParagraphBuilder.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace lumetra {

namespace {

// Real documents nest a few dozen groups at most.
constexpr size_t maxDepth = 512;
constexpr int defaultCodePage = 1252;

// Nested groups inherit the destination, so a whole subtree is skipped once its outer group is.
enum class Destination { Text, FontTable, Skip };

// Groups whose content is never part of the script text.
const std::set<std::string, std::less<>>& skippedDestinations()
{
    // The field instruction fldinst is listed but the field's result is not, so the visible text
    // of a link or page number is kept. The transparent comparison lets a string_view be looked up
    // without making a string.
    static const std::set<std::string, std::less<>> names = {
        "annotation", "atnauthor", "atndate", "atnid", "author", "buptim", "colortbl", "comment", "company",
        "creatim", "datastore", "do", "doccomm", "docvar", "fldinst", "filetbl", "footer", "footerf",
        "footerl", "footerr", "footnote", "ftncn", "ftnsep", "ftnsepc", "generator", "header", "headerf",
        "headerl", "headerr", "info", "keywords", "latentstyles", "listoverridetable", "listtable",
        "listtext", "nonshppict", "object", "objdata", "operator", "pict", "pntext", "pntxta", "pntxtb",
        "printim", "private", "revtbl", "revtim", "rsidtbl", "shp", "shpinst", "shprslt", "stylesheet",
        "subject", "template", "themedata", "title", "txe", "tc", "userprops", "xe", "xmlnstbl",
    };
    return names;
}

// Characters written as control words.
const std::map<std::string, std::u16string, std::less<>>& namedCharacters()
{
    // A line break becomes U+2028 inside the paragraph instead of ending it; page and column
    // breaks both become a form feed.
    static const std::map<std::string, std::u16string, std::less<>> characters = {
        {"line", u"\u2028"},     {"tab", u"\t"},          {"page", u"\u000C"},      {"column", u"\u000C"},
        {"emdash", u"\u2014"},   {"endash", u"\u2013"},   {"emspace", u"\u2003"},   {"enspace", u"\u2002"},
        {"qmspace", u"\u2005"},  {"bullet", u"\u2022"},   {"lquote", u"\u2018"},    {"rquote", u"\u2019"},
        {"ldblquote", u"\u201C"}, {"rdblquote", u"\u201D"}, {"zwj", u"\u200D"},      {"zwnj", u"\u200C"},
        {"ltrmark", u"\u200E"},  {"rtlmark", u"\u200F"},  {"zwbo", u"\u200B"},
    };
    return characters;
}

// The Windows code page of an RTF character set; 0 where the document's code page applies.
int codePageOfCharset(long charset)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    default: return 0;
    }
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Tries the names in turn, so 850 is asked for as windows-850, then ibm-850. A code page ICU does
// not know is read as windows-1252 instead of failing the document. Returns null only if that
// cannot be opened either.
Converter openConverter(int codePage)
{
    const std::string names[] = {codePage == 10000 ? std::string("macintosh") : "windows-" + std::to_string(codePage),
                                 "ibm-" + std::to_string(codePage), "windows-1252"};
    for (const std::string& name : names) {
        UErrorCode status = U_ZERO_ERROR;
        Converter converter(ucnv_open(name.c_str(), &status));
        if (U_SUCCESS(status) && converter) return converter;
    }
    return nullptr;
}

struct Font {
    std::string name;
    int codePage = 0;
};

struct GroupState {
    Destination destination = Destination::Text;
    bool italic = false;
    bool deleted = false;
    long font = -1;
    long unicodeSkip = 1;
};

class RtfParser {
public:
    RtfParser(std::string_view bytes, const std::filesystem::path& file) : bytes_(bytes), file_(file) {}

    // Can be called once per parser, as it moves the paragraphs out.
    std::vector<Paragraph> run()
    {
        // This also guarantees that the first byte opens a group. The loop stops when the stack
        // empties, so the token handlers can rely on state() having a group.
        if (!bytes_.starts_with("{\\rtf")) throw documentError::wrongFormat(file_);
        bool ended = false;
        while (pos_ < bytes_.size() && !ended) {
            const char c = bytes_[pos_];
            if (c == '{') {
                ++pos_;
                flushBytes();
                // Fallback characters do not reach across a group's edge, so the count ends at
                // either brace.
                skipCount_ = 0;
                // With 512 groups open, one more is refused, which bounds the memory hostile or
                // broken nesting can take.
                if (stack_.size() >= maxDepth) throw documentError::wrongFormat(file_);
                stack_.push_back(stack_.empty() ? GroupState() : stack_.back());
            } else if (c == '}') {
                ++pos_;
                // Must come before the pop: in {\i abc} the letters are still undecoded here, and
                // would lose their italics under the parent's state.
                flushBytes();
                skipCount_ = 0;
                if (stack_.empty()) break;
                // Stores a font name that lacked its closing semicolon.
                if (stack_.back().destination == Destination::FontTable) endFontName();
                stack_.pop_back();
                // Closing the outermost group ends the document; bytes after it are not read.
                ended = stack_.empty();
            } else if (c == '\\') {
                ++pos_;
                controlToken();
            } else if (c == '\r' || c == '\n' || c == '\0') {
                // Raw line breaks and NULs are layout of the file, not text, and do not count as
                // fallback characters.
                ++pos_;
            } else {
                ++pos_;
                textByte(c);
            }
        }
        // A document whose outer group never closes was cut short.
        if (!ended) throw documentError::wrongFormat(file_);
        // Keeps a last paragraph that has no \par, without adding an empty one when the text ended
        // with \par. The stack is empty by now, so paragraphEnd(), which looks at the state,
        // cannot be used.
        if (pending_) endParagraph();
        return std::move(paragraphs_);
    }

private:
    GroupState& state() { return stack_.back(); }

    // Reads a control word as letters, an optional signed number and one optional space, or passes
    // a non-letter on as a symbol.
    void controlToken()
    {
        if (pos_ >= bytes_.size()) throw documentError::wrongFormat(file_);
        const char c = bytes_[pos_];
        if (!isLetter(c)) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        const size_t start = pos_;
        while (pos_ < bytes_.size() && isLetter(bytes_[pos_]) && pos_ - start < 32) ++pos_;
        const std::string_view word = bytes_.substr(start, pos_ - start);
        // No parameter differs from zero: \i turns italics on and \i0 turns them off.
        std::optional<long> parameter;
        const size_t numberStart = pos_;
        if (pos_ < bytes_.size() && bytes_[pos_] == '-') ++pos_;
        const size_t digitsStart = pos_;
        while (pos_ < bytes_.size() && isDigit(bytes_[pos_])) ++pos_;
        if (pos_ > digitsStart) {
            long value = 0;
            // Only ten digits are evaluated and the value is capped at 100,000,000, so the next
            // step, at most 1,000,000,009, fits even a 32-bit long. The remaining digits have
            // already been passed over.
            for (size_t i = digitsStart; i < pos_ && i < digitsStart + 10; ++i)
                value = std::min(value * 10 + (bytes_[i] - '0'), 100'000'000L);
            parameter = bytes_[numberStart] == '-' ? -value : value;
        } else {
            // A minus sign without digits is not a parameter; it goes back to be read as text.
            pos_ = numberStart;
        }
        // One space belongs to the control word; a second one is text.
        if (pos_ < bytes_.size() && bytes_[pos_] == ' ') ++pos_;
        controlWord(word, parameter);
    }

    void controlSymbol(char c)
    {
        if (c == '\'') {
            if (pos_ + 2 > bytes_.size()) throw documentError::wrongFormat(file_);
            const int high = hexValue(bytes_[pos_]);
            const int low = hexValue(bytes_[pos_ + 1]);
            pos_ += 2;
            if (high < 0 || low < 0) return;
            // Takes the path of a plain byte and returns before the flush below, so neighbouring
            // escapes decode together: 82 and A0 in code page 932 give the single character
            // U+3042.
            textByte(char(high * 16 + low));
            return;
        }
        flushBytes();
        if (skipCount_ > 0) {
            --skipCount_;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            textByte(c);
            break;
        case '~':
            characters(u"\u00A0");
            break;
        case '_':
            characters(u"\u2011");
            break;
        case '*':
            // An ignorable destination: nothing in it is text we know.
            state().destination = Destination::Skip;
            break;
        case '\r':
        case '\n':
            paragraphEnd();
            break;
        default:
            // \- (optional hyphen), \: and \| write nothing.
            break;
        }
    }

    void controlWord(std::string_view word, std::optional<long> parameter)
    {
        flushBytes();
        // Comes before the fallback and destination tests because the data must be jumped over in
        // skipped groups too. The clamp holds the position inside the input: \bin50 with 8 bytes
        // left moves 8, and a negative count moves none.
        if (word == "bin") {
            // Raw bytes follow; they are data, never tokens.
            pos_ += size_t(std::clamp(parameter.value_or(0), 0L, long(bytes_.size() - pos_)));
            return;
        }
        if (skipCount_ > 0) {
            --skipCount_;
            return;
        }
        GroupState& s = state();
        if (word == "fonttbl") {
            s.destination = Destination::FontTable;
            return;
        }
        if (skippedDestinations().contains(word)) {
            s.destination = Destination::Skip;
            return;
        }
        if (s.destination == Destination::Skip) return;
        if (s.destination == Destination::FontTable) {
            if (word == "f" && parameter) {
                // Stores the previous font's name while currentFont_ still points to that font.
                endFontName();
                currentFont_ = *parameter;
                fonts_[*currentFont_];
            } else if (word == "fcharset" && parameter && currentFont_) {
                // An unlisted character set gives 0 and leaves the font's code page as it was.
                if (const int codePage = codePageOfCharset(*parameter)) fonts_[*currentFont_].codePage = codePage;
            } else if (word == "cpg" && parameter && currentFont_ && *parameter > 0) {
                fonts_[*currentFont_].codePage = int(*parameter);
            } else if (word == "u" && parameter) {
                // A placeholder is enough, since font names are only searched for two ASCII words.
                fontName_ += '?';
                skipCount_ = s.unicodeSkip;
            } else if (word == "uc" && parameter) {
                s.unicodeSkip = std::clamp(*parameter, 0L, 16L);
            }
            return;
        }

        if (word == "par") {
            paragraphEnd();
        } else if (word == "cell" || word == "nestcell") {
            paragraphEnd();
        } else if (word == "row" || word == "nestrow" || word == "sect") {
            // The last cell of a row, or the last paragraph of a section, is usually closed already.
            if (pending_) paragraphEnd();
        } else if (word == "u" && parameter) {
            // The parameter is a signed 16-bit number: -3913 becomes 61623, U+F0B7. A character
            // above U+FFFF arrives as two such words, whose surrogates meet again in the chunk.
            const char16_t unit = char16_t(*parameter & 0xFFFF);
            characters(std::u16string_view(&unit, 1));
            skipCount_ = s.unicodeSkip;
        } else if (word == "uc" && parameter) {
            s.unicodeSkip = std::clamp(*parameter, 0L, 16L);
        } else if (word == "i") {
            s.italic = parameter.value_or(1) != 0;
        } else if (word == "deleted") {
            s.deleted = parameter.value_or(1) != 0;
        } else if (word == "plain") {
            s.italic = false;
            s.deleted = false;
            s.font = defaultFont_;
        } else if (word == "f" && parameter) {
            s.font = *parameter;
        } else if (word == "deff" && parameter) {
            defaultFont_ = *parameter;
            // The outer group is already open when the default font is named, so its state is set
            // here too; groups opened later copy it.
            s.font = *parameter;
        } else if (word == "ansicpg" && parameter && *parameter > 0) {
            // The document's code page is not part of the group state and so is not undone by a
            // closing brace.
            codePage_ = int(*parameter);
        } else if (word == "mac") {
            codePage_ = 10000;
        } else if (word == "pc") {
            codePage_ = 437;
        } else if (word == "pca") {
            codePage_ = 850;
        } else if (const auto named = namedCharacters().find(word); named != namedCharacters().end()) {
            characters(named->second);
        }
    }

    void textByte(char byte)
    {
        if (skipCount_ > 0) {
            --skipCount_;
            return;
        }
        switch (state().destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            if (byte == ';') {
                endFontName();
            } else {
                fontName_ += byte;
            }
            return;
        case Destination::Text:
            break;
        }
        const int codePage = currentCodePage();
        if (!pendingBytes_.empty() && codePage != pendingCodePage_) flushBytes();
        pendingCodePage_ = codePage;
        pendingBytes_ += byte;
    }

    // Bytes are decoded together, so that a double-byte character split over \'hh and a plain
    // byte stays whole.
    void flushBytes()
    {
        if (pendingBytes_.empty()) return;
        std::string bytes;
        std::swap(bytes, pendingBytes_);
        auto& converter = converters_[pendingCodePage_];
        // Converters are kept per code page for the parser's life. ucnv_toUChars resets the
        // converter first, so nothing carries over from an earlier run of bytes.
        if (!converter) converter = openConverter(pendingCodePage_);
        std::u16string decoded;
        if (converter) {
            // Leaves room for two UTF-16 units per byte and two spare, so 3 bytes get 8 units.
            decoded.resize(bytes.size() * 2 + 2);
            UErrorCode status = U_ZERO_ERROR;
            const int32_t length = ucnv_toUChars(converter.get(), decoded.data(), int32_t(decoded.size()),
                                                 bytes.data(), int32_t(bytes.size()), &status);
            decoded.resize(U_SUCCESS(status) ? size_t(length) : 0);
        }
        // Without a usable conversion each byte becomes the character of the same number, so the
        // text is not dropped.
        if (decoded.empty()) {
            for (unsigned char byte : bytes) decoded += char16_t(byte);
        }
        characters(decoded);
    }

    // Decoded bytes and direct characters both come through here, so this one test keeps deleted
    // text and other destinations out of the paragraphs.
    void characters(std::u16string_view text)
    {
        const GroupState& s = state();
        if (s.destination != Destination::Text || s.deleted || text.empty()) return;
        const bool italic = s.italic || fontIsItalic(s.font);
        // A chunk has one italic value; when it changes, the text so far goes to the builder with
        // the old value.
        if (italic != chunkItalic_) {
            if (!chunk_.empty()) builder_.append(chunk_, chunkItalic_);
            chunk_.clear();
            chunkItalic_ = italic;
        }
        chunk_ += text;
        pending_ = true;
    }

    // Ignores paragraph marks inside skipped groups and the font table.
    void paragraphEnd()
    {
        if (state().destination == Destination::Text) endParagraph();
    }

    void endParagraph()
    {
        if (!chunk_.empty()) builder_.append(chunk_, chunkItalic_);
        chunk_.clear();
        // Runs even when no text came before, so two \par in a row add two paragraphs.
        paragraphs_.push_back(builder_.finish());
        pending_ = false;
    }

    void endFontName()
    {
        // An empty name leaves the stored one alone. In "Arial;}" the semicolon stores the name
        // and the brace calls this again with nothing.
        if (currentFont_ && !fontName_.empty()) {
            std::string& name = fonts_[*currentFont_].name;
            name = fontName_;
            std::transform(name.begin(), name.end(), name.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        }
        fontName_.clear();
    }

    // Some documents get italics from the font itself, so a name such as "times new roman italic"
    // counts even without \i. Names are stored in lower case, which this search relies on.
    bool fontIsItalic(long font) const
    {
        const auto it = fonts_.find(font);
        if (it == fonts_.end()) return false;
        const std::string& name = it->second.name;
        return name.find("italic") != std::string::npos || name.find("oblique") != std::string::npos;
    }

    // The font's own code page wins over the document's; an unknown font, or one without a code
    // page, falls back to the latter.
    int currentCodePage() const
    {
        const auto it = fonts_.find(stack_.back().font);
        if (it != fonts_.end() && it->second.codePage) return it->second.codePage;
        return codePage_;
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Only a view, so the caller's bytes must outlive the parser.
    std::string_view bytes_;
    std::filesystem::path file_;
    size_t pos_ = 0;
    std::vector<GroupState> stack_;
    // Fallback characters still to drop after a \uN.
    long skipCount_ = 0;

    // Shared by the whole document, so fonts survive the closing of the font table's group.
    std::map<long, Font> fonts_;
    std::optional<long> currentFont_;
    std::string fontName_;
    long defaultFont_ = -1;
    int codePage_ = defaultCodePage;
    std::map<int, Converter> converters_;
    std::string pendingBytes_;
    int pendingCodePage_ = defaultCodePage;

    ParagraphBuilder builder_;
    std::u16string chunk_;
    bool chunkItalic_ = false;
    bool pending_ = false; // text or a character since the last paragraph end
    std::vector<Paragraph> paragraphs_;
};

} // namespace

// The path is used only for the errors thrown; the content comes from bytes.
std::vector<Paragraph> readRtfParagraphs(std::string_view bytes, const std::filesystem::path& file)
{
    return RtfParser(bytes, file).run();
}

} // namespace lumetra
