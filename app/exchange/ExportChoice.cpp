/*
 * Stores the format and language; setting an equal value emits nothing, so listeners may set it
 * back without looping.
 */
#include "app/exchange/ExportChoice.h"

namespace lumetra {

void ExportChoice::setFormat(ExportFormat format)
{
    if (format == format_) return;
    format_ = format;
    emit formatChanged(format);
}

void ExportChoice::setLanguage(std::optional<std::u16string> language)
{
    if (language == language_) return;
    language_ = std::move(language);
    emit languageChanged();
}

} // namespace lumetra
