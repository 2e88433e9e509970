// The PDF reader's module: the pages' text boxes as Poppler lays them out, nothing more (the
// reading order is made in app/document/PDFReader.cpp).

#include "app/document/ReaderModules.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>

namespace {

using namespace lumetra::readerModules;

void ignorePopplerMessage(const std::string&, void*) {}

int quarterTurnsOf(poppler::page::orientation_enum orientation)
{
    switch (orientation) {
    case poppler::page::landscape: return 1;
    case poppler::page::upside_down: return 2;
    case poppler::page::seascape: return 3;
    default: return 0;
    }
}

void put(const poppler::rectf& r, double (&to)[4])
{
    to[0] = r.left();
    to[1] = r.top();
    to[2] = r.right();
    to[3] = r.bottom();
}

} // namespace

// The build it belongs to: a module of another build (an update installed while the application
// runs) may not match the types above.
extern "C" __attribute__((visibility("default"))) const char lumetraModuleBuild[] = LUMETRA_MODULE_BUILD;

extern "C" __attribute__((visibility("default"))) Outcome lumetraReadPDF(const std::string& bytes,
                                                                         std::vector<PopplerPage>& pages)
{
    static const bool quiet = [] {
        poppler::set_debug_error_function(ignorePopplerMessage, nullptr);
        return true;
    }();
    (void)quiet;
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.data(), int(bytes.size())));
    if (!document) return Outcome::damaged;
    if (document->is_locked()) return Outcome::locked;
    const int count = document->pages();
    for (int index = 0; index < count; ++index) {
        const std::unique_ptr<poppler::page> page(document->create_page(index));
        // A page that cannot be read would silently drop part of the script.
        if (!page) return Outcome::damaged;
        PopplerPage out;
        put(page->page_rect(poppler::media_box), out.media);
        put(page->page_rect(poppler::crop_box), out.crop);
        out.quarterTurns = quarterTurnsOf(page->orientation());
        for (const poppler::text_box& box : page->text_list(poppler::page::text_list_include_font)) {
            PopplerBox b;
            const poppler::byte_array utf8 = box.text().to_utf8();
            b.utf8.assign(utf8.data(), utf8.size());
            b.rotation = box.rotation();
            const poppler::rectf r = box.bbox();
            b.left = r.left();
            b.top = r.top();
            b.right = r.right();
            b.bottom = r.bottom();
            b.hasFont = box.has_font_info();
            if (b.hasFont) b.fontName = box.get_font_name();
            b.size = box.get_font_size();
            b.spaceAfter = box.has_space_after();
            out.boxes.push_back(std::move(b));
        }
        pages.push_back(std::move(out));
    }
    return Outcome::read;
}
