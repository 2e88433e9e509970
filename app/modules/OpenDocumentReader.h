#pragma once

// Paragraphs of an OpenDocument text (.odt).

#include "engine/Paragraph.h"

#include <vector>

namespace lumetra {

class ZipArchive;

// Whether the package is an OpenDocument text (its mimetype, or a content part when it has none).
bool isOpenDocumentPackage(const ZipArchive& zip);

// One paragraph per paragraph and heading of the body, in order: lists, sections and tables row
// by row read through; notes, annotations, tracked deletions and drawings left out. Throws
// DocumentError.
std::vector<Paragraph> readOpenDocumentParagraphs(const ZipArchive& zip);

} // namespace lumetra
