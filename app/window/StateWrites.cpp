/*
 * Each function moves or copies its arguments into a closure and returns it, so the state changes
 * only when that closure is called. The closures are not mutable: they copy captured values into
 * the state, and a write can be applied again. They check nothing and touch just the fields they
 * assign, leaving the rest of the state as it was.
 */
#include "app/window/StateWrites.h"

namespace lumetra::write {

Write both(Write first, Write second)
{
    // Order matters when both set the same field: the second write wins.
    return [first = std::move(first), second = std::move(second)](WindowState& s) {
        first(s);
        second(s);
    };
}

Write mode(Mode mode)
{
    return [mode](WindowState& s) { s.mode = mode; };
}

Write pane(EditPane pane)
{
    return [pane](WindowState& s) { s.pane = pane; };
}

Write structurePane(std::optional<PackedText> base)
{
    // Without a base the stored one stays, whereas structureBase(nullopt) clears it.
    return [base = std::move(base)](WindowState& s) {
        if (base) s.structureBase = *base;
        s.pane = EditPane::structure;
    };
}

Write working(QString text)
{
    return [text = std::move(text)](WindowState& s) { s.working = text; };
}

Write workDone()
{
    return [](WindowState& s) { s.working.reset(); };
}

Write select(std::optional<Uuid> id)
{
    return [id](WindowState& s) { s.selection = id; };
}

Write reveal(Uuid id)
{
    // The token grows even when the title is already selected, so a repeated reveal still changes
    // the state.
    return [id](WindowState& s) {
        s.selection = id;
        s.revealToken += 1;
    };
}

Write editLanguage(std::optional<std::u16string> code)
{
    return [code = std::move(code)](WindowState& s) { s.editLanguage = code; };
}

Write searchText(QString text)
{
    return [text = std::move(text)](WindowState& s) { s.searchText = text; };
}

Write searchPresented(bool presented)
{
    return [presented](WindowState& s) { s.searchPresented = presented; };
}

Write structureBase(std::optional<PackedText> base)
{
    return [base = std::move(base)](WindowState& s) { s.structureBase = base; };
}

Write structureChosen(std::u16string script)
{
    return [script = std::move(script)](WindowState& s) { s.structureChosen = script; };
}

Write structureFocus(std::optional<int64_t> paragraph)
{
    return [paragraph](WindowState& s) { s.structureFocus = paragraph; };
}

Write languageBases(std::map<std::u16string, std::u16string> bases)
{
    return [bases = std::move(bases)](WindowState& s) { s.languageBases = bases; };
}

Write structureRemade()
{
    // The busy text is left alone; remakeTitles ends it with workDone() after the follow-up
    // action.
    return [](WindowState& s) {
        s.structureBase.reset();
        s.languageBases.clear();
        s.selection.reset();
    };
}

Write failure(QString error, std::optional<FailedJob> job)
{
    // The job picks the alert's heading: after a failed translate, a failure without a job still
    // shows the translation heading.
    return [error = std::move(error), job](WindowState& s) {
        s.importError = error;
        if (job) s.failedJob = job;
    };
}

Write failedWork(QString error, std::optional<FailedJob> job)
{
    return both(failure(std::move(error), job), workDone());
}

Write importReport(QString report)
{
    return [report = std::move(report)](WindowState& s) { s.importReport = report; };
}

Write toCheckAfterImport(int64_t count)
{
    // Zero counts as set too, so currentAlert would show its alert with 0.
    return [count](WindowState& s) { s.toCheckAfterImport = count; };
}

Write confirmResplit()
{
    return [](WindowState& s) { s.confirmResplit = true; };
}

Write askRemakeTitles(Action then)
{
    return [then = std::move(then)](WindowState& s) { s.afterRemake = then; };
}

Write askRemakeLanguages(std::vector<std::u16string> codes, Action then)
{
    return [codes = std::move(codes), then = std::move(then)](WindowState& s) {
        s.pendingLanguages = PendingLanguages{codes, then};
    };
}

} // namespace lumetra::write
