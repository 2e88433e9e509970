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
// names of the play counted over them (a name goes when its last title does). The findings are
// shared with the next run and with the window's state: an edit that changes none of them copies
// none.
struct SpellingTask::Finished {
    std::shared_ptr<const Titles> titles;
    std::optional<std::u16string> editLanguage;
    std::optional<std::u16string> language;
    NameCounts names;
    std::shared_ptr<const std::vector<size_t>> flagged;
    std::shared_ptr<const std::vector<Uuid>> ids; // of the flagged titles
};

struct SpellingTask::Run {
    std::shared_ptr<const Titles> titles;
    std::optional<std::u16string> editLanguage;
    std::optional<std::u16string> language;
    NameCounts nameCounts;
    std::set<std::u16string> names;
    size_t next = 0;
    size_t end = 0; // the titles from `end` on keep the findings of the last run
    // Found by this run: all of them, or with `last`, those between the two ends it kept.
    std::vector<size_t> flagged; // positions, in order
    std::vector<Uuid> ids;       // of the flagged titles
    // The run whose findings before `next` and from `end` on are kept: its findings [0, keptHead)
    // stay where they are, those from keptTail on move by `shift`.
    std::shared_ptr<const Finished> last;
    size_t keptHead = 0, keptTail = 0;
    ptrdiff_t shift = 0;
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
    // Loaded off the main thread; the run begins when it has. A window without titles has nothing
    // to check and loads no dictionary.
    if (!run->titles->empty() && checker_.isLoading(run->language)) {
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
            const std::vector<size_t>& flagged = *finished_->flagged;
            run->last = finished_;
            run->keptHead = size_t(std::lower_bound(flagged.begin(), flagged.end(), head) - flagged.begin());
            run->keptTail = size_t(std::lower_bound(flagged.begin(), flagged.end(), beforeEnd) - flagged.begin());
            run->shift = ptrdiff_t(run->end) - ptrdiff_t(beforeEnd);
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
        if (i % sliceLength == 0 && run->next < run->end) {
            // Other work of the main thread runs between slices; after its last title a run ends
            // at once (an edit's run, one title, ends in the turn it begins).
            QPointer<SpellingTask> self(this);
            QTimer::singleShot(0, this, [self, run] {
                if (self) self->step(run);
            });
            return;
        }
    }
    if (run != run_) return;
    run_.reset();
    std::shared_ptr<const std::vector<size_t>> flagged;
    std::shared_ptr<const std::vector<Uuid>> ids;
    if (const std::shared_ptr<const Finished> last = run->last) {
        const std::vector<size_t>& lastFlagged = *last->flagged;
        const std::vector<Uuid>& lastIds = *last->ids;
        const auto head = ptrdiff_t(run->keptHead), tail = ptrdiff_t(run->keptTail);
        if (run->shift == 0 && std::equal(run->flagged.begin(), run->flagged.end(), lastFlagged.begin() + head,
                                          lastFlagged.begin() + tail)
            && std::equal(run->ids.begin(), run->ids.end(), lastIds.begin() + head, lastIds.begin() + tail)) {
            // What the edited titles found is what they found before: the findings are the last run's.
            flagged = last->flagged;
            ids = last->ids;
        } else {
            const size_t count = size_t(head) + run->flagged.size() + (lastFlagged.size() - size_t(tail));
            std::vector<size_t> positions;
            positions.reserve(count);
            positions.insert(positions.end(), lastFlagged.begin(), lastFlagged.begin() + head);
            positions.insert(positions.end(), run->flagged.begin(), run->flagged.end());
            for (auto it = lastFlagged.begin() + tail; it != lastFlagged.end(); ++it)
                positions.push_back(size_t(ptrdiff_t(*it) + run->shift));
            std::vector<Uuid> found;
            found.reserve(count);
            found.insert(found.end(), lastIds.begin(), lastIds.begin() + head);
            found.insert(found.end(), run->ids.begin(), run->ids.end());
            found.insert(found.end(), lastIds.begin() + tail, lastIds.end());
            flagged = std::make_shared<const std::vector<size_t>>(std::move(positions));
            ids = std::make_shared<const std::vector<Uuid>>(std::move(found));
        }
    } else {
        flagged = std::make_shared<const std::vector<size_t>>(std::move(run->flagged));
        ids = std::make_shared<const std::vector<Uuid>>(std::move(run->ids));
    }
    finished_ = std::make_shared<const Finished>(
        Finished{run->titles, run->editLanguage, run->language, std::move(run->nameCounts), flagged, ids});
    hooks_.store(std::move(ids));
}

} // namespace lumetra
