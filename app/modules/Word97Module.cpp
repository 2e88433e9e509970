// The Word 97 reader's module: the main text of a document as libwv reads it, in runs and
// paragraph ends (the paragraphs are made in app/document/Word97Reader.cpp).

#include "app/document/ReaderModules.h"

#include <wv.h>

#include <string>
#include <vector>

namespace {

using namespace lumetra::readerModules;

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
    explicit Collector(std::vector<WordPiece>& out) : pieces(out) {}

    U32 mainTextLength = 0;
    std::vector<WordPiece>& pieces;
    std::u16string chunk;
    bool chunkItalic = false;
    bool italic = false;
    bool deleted = false;
    bool rowEnd = false;     // the paragraph being read is the mark that ends a table row
    bool inMainText = false; // the paragraph's mark lies in the main text
    // One entry per open field: true while its instruction is being read.
    std::vector<bool> fields;

    bool inFieldInstruction() const
    {
        for (bool instruction : fields)
            if (instruction) return true;
        return false;
    }

    void flushChunk()
    {
        if (!chunk.empty()) pieces.push_back({WordPiece::Kind::text, chunkItalic, chunk});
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
        data.pieces.push_back({data.inMainText && !data.rowEnd ? WordPiece::Kind::keep : WordPiece::Kind::drop, false, {}});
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

} // namespace

// The build it belongs to: a module of another build (an update installed while the application
// runs) may not match the types above.
extern "C" __attribute__((visibility("default"))) const char lumetraModuleBuild[] = LUMETRA_MODULE_BUILD;

extern "C" __attribute__((visibility("default"))) Outcome lumetraReadWord97(const char* path, std::vector<WordPiece>& pieces)
{
    wvInit();
    std::string name = path;
    wvParseStruct ps{};
    const int status = wvInitParser(&ps, name.data());
    struct Release {
        wvParseStruct& ps;
        ~Release() { wvOLEFree(&ps); }
    } release{ps};
    // A positive status with the high bit set flags a document that needs a password; failures
    // are negative.
    if ((status > 0 && (status & 0x8000)) || (status == 0 && ps.fib.fEncrypted)) return Outcome::locked;
    if (status != 0) return Outcome::damaged;

    Collector data(pieces);
    data.mainTextLength = ps.fib.ccpText;
    ps.userData = &data;
    wvSetCharHandler(&ps, onCharacter);
    wvSetSpecialCharHandler(&ps, onSpecialCharacter);
    wvSetElementHandler(&ps, onElement);
    wvSetDocumentHandler(&ps, onDocument);
    if (wvText(&ps) != 0) return Outcome::damaged;
    return Outcome::read;
}
