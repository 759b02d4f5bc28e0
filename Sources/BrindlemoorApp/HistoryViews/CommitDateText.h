#pragma once
// How the history views write commit dates: the short form the user picked for blame and
// file-history rows, and the longer date with time of tooltips and reflog rows. All in the user's
// locale and time zone.

#include "Preferences/PreferenceOptions.h"

#include <QDateTime>
#include <QString>

namespace brindlemoor::CommitDateText {

// "05.03.24", "2024-03-05", "Mar 5, 2024", or the relative text seen from the moment of the call.
[[nodiscard]] QString string(const QDateTime &date, CommitDateFormatOption format);
// A medium date and a short time: "Mar 5, 2024, 14:30" in an English locale.
[[nodiscard]] QString full(const QDateTime &date);

} // namespace brindlemoor::CommitDateText
