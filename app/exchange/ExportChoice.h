#pragma once

// What the operator picks in the export panel: the format and the language (none: the titles' own
// text). Lives for one showing of the panel; each change is signalled.

#include "app/exchange/TitlesExport.h"

#include <QObject>

#include <optional>
#include <string>

namespace lumetra {

class ExportChoice : public QObject {
    Q_OBJECT
public:
    explicit ExportChoice(QObject* parent = nullptr) : QObject(parent) {}

    ExportFormat format() const { return format_; }
    void setFormat(ExportFormat format);
    const std::optional<std::u16string>& language() const { return language_; }
    void setLanguage(std::optional<std::u16string> language);

signals:
    void formatChanged(lumetra::ExportFormat format);
    void languageChanged();

private:
    ExportFormat format_ = ExportFormat::word;
    std::optional<std::u16string> language_;
};

} // namespace lumetra
