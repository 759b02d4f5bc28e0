#include "HistoryViews/CommitDateText.h"

#include "History/CommitDateLabels.h"

#include <QLocale>

namespace brindlemoor::CommitDateText {

QString string(const QDateTime &date, CommitDateFormatOption format)
{
    const QDateTime local = date.toLocalTime();
    // The patterns fix the order and the separators; month names and digits come from the locale.
    switch (format) {
    case CommitDateFormatOption::dotShort:
        return QLocale().toString(local, QStringLiteral("dd.MM.yy"));
    case CommitDateFormatOption::isoDate:
        return QLocale().toString(local, QStringLiteral("yyyy-MM-dd"));
    case CommitDateFormatOption::usShort:
        return QLocale().toString(local, QStringLiteral("MMM d, yyyy"));
    case CommitDateFormatOption::relative:
        return abbreviatedRelativeDateLabel(date, QDateTime::currentDateTime());
    }
    return {};
}

QString full(const QDateTime &date)
{
    // Qt has no medium date style: the abbreviated month stands in for it, the time in the locale's
    // short form.
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace brindlemoor::CommitDateText
