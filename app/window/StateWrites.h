#pragma once

// The writes of a window's state that the window and its flows make, each by name: a writer gives
// the change to hand to setState (FlowHost), which then runs the handlers of what really changed.

#include "app/window/WindowState.h"

#include <functional>

namespace lumetra::write {

using Write = std::function<void(WindowState&)>;

// Each in turn.
Write both(Write first, Write second);

Write mode(Mode mode);
Write pane(EditPane pane);
// The Structure pane, comparing against `base` when one is given.
Write structurePane(std::optional<PackedText> base);

Write working(QString text);
Write workDone();

Write select(std::optional<Uuid> id);
// Selects the title and asks the list to bring it into view.
Write reveal(Uuid id);

Write editLanguage(std::optional<std::u16string> code);

Write searchText(QString text);
Write searchPresented(bool presented);

Write structureBase(std::optional<PackedText> base);
Write structureChosen(std::u16string script);
Write structureFocus(std::optional<int64_t> paragraph);
Write languageBases(std::map<std::u16string, std::u16string> bases);
// The titles were made afresh: nothing to compare against, nothing selected.
Write structureRemade();

// The error alert, naming the job when given (else the job named before stays).
Write failure(QString error, std::optional<FailedJob> job = std::nullopt);
// The same, and the job under way ends.
Write failedWork(QString error, std::optional<FailedJob> job = std::nullopt);
Write importReport(QString report);
Write toCheckAfterImport(int64_t count);
Write confirmResplit();
Write askRemakeTitles(Action then);
Write askRemakeLanguages(std::vector<std::u16string> codes, Action then);

} // namespace lumetra::write
