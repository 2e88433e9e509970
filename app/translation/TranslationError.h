#pragma once

// How a web translation, a language list or a model list fails. A service error carries a message
// written for the operator; a transport error carries the network layer's own description; a
// cancelled call carries nothing to show. None of them ever holds a key.

#include <QString>

#include <exception>
#include <variant>

namespace lumetra {

struct TranslationError : std::exception {
    enum class Kind { service, transport, cancelled };

    TranslationError() = default;
    explicit TranslationError(QString text, Kind k = Kind::service) : message(std::move(text)), kind(k) {}
    static TranslationError cancellation() { return TranslationError({}, Kind::cancelled); }

    const char* what() const noexcept override { return "translation failed"; }
    bool operator==(const TranslationError& other) const { return message == other.message && kind == other.kind; }

    QString message;
    Kind kind = Kind::service;
};

// A value or the error that took its place.
template <class T>
using TranslationResult = std::variant<T, TranslationError>;

} // namespace lumetra
