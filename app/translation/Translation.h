#pragma once

// What the window holds of a running translation until the translation subsystem exists: the
// progress of a run, an on-device request and the on-device translator's languages (none here:
// on-device translation is not offered on this system).

#include "app/document/Uuid.h"
#include "app/translation/TranslationProgress.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

struct MacTranslationRequest {
    Uuid id;
    std::u16string source;
    std::u16string target;
    std::vector<std::u16string> texts;
    std::shared_ptr<TranslationProgress> progress;
};

// The translation job of a window in progress: the language it fills.
struct TranslationJob {
    std::u16string code;
};

class MacTranslator {
public:
    static MacTranslator& shared();
    // Loads the languages the titles' language can be translated into; none on this system.
    void loadTargets(const std::optional<std::u16string>& source);
    QStringList targets() const { return {}; }
    std::optional<std::optional<std::u16string>> loadedSource() const { return loadedSource_; }

private:
    std::optional<std::optional<std::u16string>> loadedSource_;
};

} // namespace lumetra
