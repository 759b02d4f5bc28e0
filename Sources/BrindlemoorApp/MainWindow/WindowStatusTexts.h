#pragma once
// What a window's toolbar titles, window title, status line, undo button and activity bar say, derived
// afresh from the state object on every refresh.

#include "Theme/AnnouncementPriority.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace brindlemoor {

class AppState;

// A history ref as a person reads it: without "refs/heads/", "refs/remotes/" or "refs/tags/".
[[nodiscard]] QString shortHistoryRef(const QString &ref);

struct WindowTitles {
    QString title;
    QString subtitle;
    QString windowTitle;
    bool operator==(const WindowTitles &) const = default;
};
// None in a repository workspace without an open service: the titles keep their previous texts.
[[nodiscard]] std::optional<WindowTitles> windowTitles(const AppState &state);

struct StatusLine {
    QString text;
    bool isError = false;
    bool operator==(const StatusLine &) const = default;
};
// "Error: " and the last error (credentials masked), else the status message.
[[nodiscard]] StatusLine statusLine(const AppState &state);

// Whether the status text is spoken, and how urgently: errors, successes, failures and undo results.
[[nodiscard]] std::optional<AnnouncementPriority> statusAnnouncementPriority(const QString &text);

[[nodiscard]] QString undoToolTip(const AppState &state);

struct ActivityBarContent {
    enum class Kind { activity, error, completion, idle };
    Kind kind = Kind::idle;
    int height = 0;
    QString label;
    QString countText; // "+" and the number of further activities; empty when hidden
    QString toolTip;
    // Activities only: absent while the last activity is not measured.
    std::optional<double> progress;
    bool operator==(const ActivityBarContent &) const = default;
};
[[nodiscard]] ActivityBarContent activityBarContent(const AppState &state);

} // namespace brindlemoor
