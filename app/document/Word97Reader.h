#pragma once

// Paragraphs of a Word 97-2004 document (.doc), through libwv (in a module loaded when first needed,
// ReaderModules.h).

#include "engine/Paragraph.h"

#include <filesystem>
#include <vector>

namespace lumetra {

// One paragraph per paragraph and per table cell of the main text, as the file's paragraph and
// cell marks delimit them (the marks that end table rows make none). Headers, footers, notes,
// field instructions, pictures and deleted revisions are left out. Throws DocumentError when the
// file is not a Word document, is damaged or is protected with a password, or when the Word 97
// reader's module is missing.
std::vector<Paragraph> readWord97Paragraphs(const std::filesystem::path& path);

} // namespace lumetra
