#pragma once

// The alerts and confirmations of a document window, as a pure function of its state: the first
// of the window's layers whose field is present asks; the window shows one at a time.

#include "app/window/WindowState.h"

#include <QString>

#include <optional>
#include <vector>

namespace lumetra {

enum class AlertKind { confirmResplit, titlesImported, importError, toCheck, remakeLanguages, remakeTitles };

struct AlertButton {
    enum class Role { normal, destructive, cancel };
    QString text;
    Role role = Role::normal;
};

// One alert or confirmation as the window shows it: title, plain-text message, buttons in order.
struct Alert {
    AlertKind kind = AlertKind::importError;
    QString title;
    QString message;
    std::vector<AlertButton> buttons;
};

// The alert to show now; none when no layer asks.
std::optional<Alert> currentAlert(const WindowState& state);

} // namespace lumetra
