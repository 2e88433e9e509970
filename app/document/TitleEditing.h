#pragma once

// Editing the titles of a project while keeping every language in step: typed text to display
// lines, the text of a title for the inline editor, splitting and merging titles. Lines are
// measured with the context the caller built from the project's settings (deviceMeasureContext).
//
// A language is an optional code: none means the titles' own text.

#include "app/document/Project.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {


// The share a piece deserves when a text is divided over pieces: its characters once collapsed.
int64_t pieceWeight(std::u16string_view piece);
// The lines joined with one space, white space collapsed.
std::u16string joinedText(const std::vector<std::u16string>& lines);
std::u16string joinedText(const PackedLines& lines);

// The index of the first title with that id.
std::optional<int64_t> indexOf(const Project& project, const std::optional<Uuid>& id);

// Display lines for typed text: the operator's own line breaks are kept unwrapped; text without a
// line feed is wrapped.
std::vector<std::u16string> linesFromText(std::u16string_view text, const MeasureContext& measure);

// The text of the inline editor: one flowing text when the lines are what wrapping gives, else the
// lines joined with line feeds. Empty for an index outside the titles.
std::u16string editableText(const Project& project, int64_t index, const std::optional<std::u16string>& language,
                            const MeasureContext& measure);

// Stores an edited text; an unchanged text leaves the title as it was (not re-wrapped).
void setText(Project& project, std::u16string_view text, int64_t index, const std::optional<std::u16string>& language,
             const MeasureContext& measure);
// The same, for a caller that holds the title's editableText already: it is not wrapped again.
void setText(Project& project, std::u16string_view text, int64_t index, const std::optional<std::u16string>& language,
             const MeasureContext& measure, std::u16string_view editable);

// Splits the title at a UTF-16 offset of the text being edited; the other languages are divided
// by the weights of the two halves. The new second title's id, or nothing for a bad index.
std::optional<Uuid> splitTitleAtCursor(Project& project, int64_t index, std::u16string_view text, int64_t offset,
                                       const std::optional<std::u16string>& language, const MeasureContext& measure);

// Replaces the title by one title per piece (the first keeps its id); the ids of the titles added.
std::vector<Uuid> splitTitle(Project& project, int64_t index, const std::vector<std::u16string>& pieces,
                             const std::optional<std::u16string>& language, const MeasureContext& measure);

// Joins the title with the next one in every language of the project; nothing for the last title
// or an index outside the titles.
void mergeWithNext(Project& project, int64_t index, const MeasureContext& measure);

} // namespace lumetra
