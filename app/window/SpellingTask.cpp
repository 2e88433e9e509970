#include "app/window/SpellingTask.h"

#include "app/editor/SpellChecker.h"

#include <QPointer>

#include <algorithm>
#include <map>
#include <set>

namespace lumetra {

namespace {

using NameCounts = std::map<std::u16string, size_t, std::less<>>;

void countNames(NameCounts& counts, const Titles& titles, size_t from, size_t to, bool add)
{
    for (size_t i = from; i < to; ++i) {
        const std::u16string& who = titles[i].who;
        if (who.empty()) continue;
        if (add) {
            ++counts[who];
        } else if (const auto it = counts.find(who); it != counts.end() && --it->second == 0) {
            counts.erase(it);
        }
    }
}

std::set<std::u16string> namesOf(const NameCounts& counts)
{
    std::set<std::u16string> names;
    for (const auto& [name, count] : counts) names.insert(names.end(), name);
    return names;
}

} // namespace

// What a finished run found: the titles it checked, the positions it flagged among them, and the
// names of the play counted over them (a name goes when its last title does).
struct SpellingTask::Finished {
    std::shared_ptr<const Titles> titles;
    std::optional<std::u16string> editLanguage;
    std::optional<std::u16string> language;
    NameCounts names;
    std::vector<size_t> flagged;
    std::vector<Uuid> ids; // of the flagged titles
};

struct SpellingTask::Run {
    std::shared_ptr<const Titles> titles;
    std::optional<std::u16string> editLanguage;
    std::optional<std::u16string> language;
    NameCounts nameCounts;
    std::set<std::u16string> names;
    size_t next = 0;
    size_t end = 0;                  // the titles from `end` on keep the findings of the last run
    std::vector<size_t> flagged;     // positions, in order
    std::vector<size_t> flaggedTail; // positions from `end` on
    std::vector<Uuid> ids, idsTail;  // of the flagged titles: the titles a run leaves are not read again
};

SpellingTask::SpellingTask(SpellChecker& checker, Hooks hooks, QObject* parent)
    : QObject(parent), checker_(checker), hooks_(std::move(hooks))
{
    wait_.setSingleShot(true);
    wait_.setInterval(1000);
    connect(&wait_, &QTimer::timeout, this, &SpellingTask::begin);
    loaded_ = checker_.whenLoaded([this] {
        if (!waitingForDictionary_) return;
        waitingForDictionary_ = false;
        begin();
    });
}

void SpellingTask::setKey(SpellingKey key)
{
    if (key_ == key) return;
    key_ = std::move(key);
    // The run under way stops at its next title without storing.
    run_.reset();
    wait_.stop();
    waitingForDictionary_ = false;
    if (key_->mode == Mode::show) return;
    wait_.start();
}

void SpellingTask::stop()
{
    run_.reset();
    wait_.stop();
    waitingForDictionary_ = false;
}

void SpellingTask::begin()
{
    if (!key_) return;
    auto run = std::make_shared<Run>();
    run->titles = key_->titles;
    run->editLanguage = key_->language;
    run->language = spellingLanguage(hooks_.project(), hooks_.editLanguage());
    // Loaded off the main thread; the run begins when it has.
    if (checker_.isLoading(run->language)) {
        waitingForDictionary_ = true;
        return;
    }
    const Titles& now = *run->titles;
    run->end = now.size();
    bool reused = false;
    if (finished_ && finished_->editLanguage == run->editLanguage && finished_->language == run->language) {
        // The titles of both ends that are the very items the last run checked (versions of a
        // project share the titles an edit left alone).
        const Titles& before = *finished_->titles;
        const auto [head, tail] = before.sharedEnds(now);
        run->nameCounts = finished_->names;
        countNames(run->nameCounts, before, head, before.size() - tail, false);
        countNames(run->nameCounts, now, head, now.size() - tail, true);
        // Names of the play are no misspellings: other names, other findings everywhere.
        if (std::equal(run->nameCounts.begin(), run->nameCounts.end(), finished_->names.begin(), finished_->names.end(),
                       [](const auto& a, const auto& b) { return a.first == b.first; })) {
            reused = true;
            run->next = head;
            run->end = now.size() - tail;
            const size_t beforeEnd = before.size() - tail;
            for (size_t k = 0; k < finished_->flagged.size(); ++k) {
                const size_t at = finished_->flagged[k];
                if (at < head) {
                    run->flagged.push_back(at);
                    run->ids.push_back(finished_->ids[k]);
                } else if (at >= beforeEnd) {
                    run->flaggedTail.push_back(at - beforeEnd + run->end);
                    run->idsTail.push_back(finished_->ids[k]);
                }
            }
        }
    }
    if (!reused) {
        run->nameCounts.clear();
        countNames(run->nameCounts, now, 0, now.size(), true);
    }
    run->names = namesOf(run->nameCounts);
    run_ = run;
    step(run);
}

void SpellingTask::step(const std::shared_ptr<Run>& run)
{
    while (run->next < run->end) {
        if (run != run_) return; // superseded: nothing is stored
        const size_t i = run->next++;
        const TitleItem& title = (*run->titles)[i];
        ++checked_;
        if (checker_.hasSpellingIssue(spellingText(title, run->editLanguage), run->language, run->names)) {
            run->flagged.push_back(i);
            run->ids.push_back(title.id);
        }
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
    run->flagged.insert(run->flagged.end(), run->flaggedTail.begin(), run->flaggedTail.end());
    run->ids.insert(run->ids.end(), run->idsTail.begin(), run->idsTail.end());
    std::vector<Uuid> ids = run->ids;
    finished_ = std::make_shared<const Finished>(Finished{run->titles, run->editLanguage, run->language,
                                                          std::move(run->nameCounts), std::move(run->flagged),
                                                          std::move(run->ids)});
    hooks_.store(std::move(ids));
}

} // namespace lumetra
