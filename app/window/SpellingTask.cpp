#include "app/window/SpellingTask.h"

#include "app/editor/SpellChecker.h"

#include <QPointer>

#include <set>

namespace lumetra {

struct SpellingTask::Run {
    std::shared_ptr<const Titles> titles;
    std::optional<std::u16string> editLanguage;
    std::optional<std::u16string> language;
    std::set<std::u16string> names;
    size_t next = 0;
    std::vector<Uuid> flagged;
};

SpellingTask::SpellingTask(SpellChecker& checker, Hooks hooks, QObject* parent)
    : QObject(parent), checker_(checker), hooks_(std::move(hooks))
{
    wait_.setSingleShot(true);
    wait_.setInterval(1000);
    connect(&wait_, &QTimer::timeout, this, &SpellingTask::begin);
}

void SpellingTask::setKey(SpellingKey key)
{
    if (key_ == key) return;
    key_ = std::move(key);
    // The run under way stops at its next title without storing.
    run_.reset();
    wait_.stop();
    if (key_->mode == Mode::show) return;
    wait_.start();
}

void SpellingTask::stop()
{
    run_.reset();
    wait_.stop();
}

void SpellingTask::begin()
{
    if (!key_) return;
    auto run = std::make_shared<Run>();
    run->titles = key_->titles;
    run->editLanguage = key_->language;
    const Project& project = hooks_.project();
    run->names = namesOfThePlay(project);
    run->language = spellingLanguage(project, hooks_.editLanguage());
    run_ = run;
    step(run);
}

void SpellingTask::step(const std::shared_ptr<Run>& run)
{
    while (run->next < run->titles->size()) {
        if (run != run_) return; // superseded: nothing is stored
        const size_t i = run->next++;
        const TitleItem& title = (*run->titles)[i];
        ++checked_;
        if (checker_.hasSpellingIssue(spellingText(title, run->editLanguage), run->language, run->names))
            run->flagged.push_back(title.id);
        if (i % sliceLength == 0) {
            // Other work of the main thread runs between slices.
            QPointer<SpellingTask> self(this);
            QTimer::singleShot(0, this, [self, run] {
                if (self) self->step(run);
            });
            return;
        }
    }
    if (run != run_) return;
    run_.reset();
    hooks_.store(std::move(run->flagged));
}

} // namespace lumetra
