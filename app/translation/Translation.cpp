#include "app/translation/Translation.h"

namespace lumetra {

MacTranslator& MacTranslator::shared()
{
    static MacTranslator translator;
    return translator;
}

void MacTranslator::loadTargets(const std::optional<std::u16string>& source)
{
    if (loadedSource_ && *loadedSource_ == source) return;
    loadedSource_ = source;
}

} // namespace lumetra
