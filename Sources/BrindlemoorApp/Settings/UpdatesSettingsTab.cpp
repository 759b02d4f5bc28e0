#include "Settings/UpdatesSettingsTab.h"

#include "Settings/SettingsForm.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ThemedTextColors.h"
#include "Theme/ViewTheme.h"
#include "Theme/FormLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The locale's short time without seconds: some locales' short form (the C locale's) has them.
QString shortTime(const QLocale &locale)
{
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds).trimmed();
}

// The card of the running version, with its one button: check, or open the download page.
struct VersionCard {
    FaintCard *card;
    QLabel *version;
    QLabel *note;
    QPushButton *action;
};

VersionCard versionCard(QWidget *page)
{
    auto *card = new FaintCard(page, 0.05);
    QHBoxLayout *cardRow = rowLayout(card, 12, {14, 14, 14, 14});
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *version = new QLabel(card);
    version->setFont(viewFont(14, QFont::DemiBold));
    auto *note = new QLabel(QStringLiteral("Updates are announced with a link to their download page."), card);
    note->setFont(viewFont(11.5));
    texts->addWidget(version);
    texts->addWidget(note);
    cardRow->addLayout(texts, 1);
    auto *action = new QPushButton(card);
    cardRow->addWidget(action);
    return {card, version, note, action};
}

// The release channel, whether to check by itself and how often.
void addCheckRows(AppState &state, SettingsPage *page)
{
    page->addRow(QStringLiteral("Release channel:"),
                 [&] {
                     QComboBox *channel = preferenceChoice<UpdateReleaseChannel>(
                         state, QStringLiteral("Release channel"), &AppPreferences::updateChannel,
                         {{QStringLiteral("Stable"), UpdateReleaseChannel::stable},
                          {QStringLiteral("Beta"), UpdateReleaseChannel::beta}},
                         page);
                     channel->setFixedWidth(180);
                     return channel;
                 }());
    QCheckBox *automatic = preferenceCheckBox(state, QStringLiteral("Automatically check for updates"),
                                              &AppPreferences::automaticallyCheckForUpdates, page);
    page->addRow(QString(), automatic);
    QComboBox *interval = preferenceChoice<UpdateCheckInterval>(
        state, QStringLiteral("Update interval"), &AppPreferences::updateCheckInterval,
        {{QStringLiteral("Hourly"), UpdateCheckInterval::hourly},
         {QStringLiteral("Daily"), UpdateCheckInterval::daily},
         {QStringLiteral("Weekly"), UpdateCheckInterval::weekly}},
        page);
    interval->setFixedWidth(180);
    page->addRow(QStringLiteral("Update interval:"), interval);
    followPreferences(state, interval, [interval](const AppPreferences &preferences) {
        interval->setEnabled(preferences.automaticallyCheckForUpdates);
    });
}

// When the last check ran, and what it found.
struct LastCheck {
    QWidget *row;
    QLabel *when;
    QLabel *status;
};

LastCheck lastCheckRow(QWidget *page)
{
    auto *lastCheck = new QWidget(page);
    QVBoxLayout *lastColumn = columnLayout(lastCheck, 3);
    auto *when = new QLabel(lastCheck);
    when->setFont(viewFont(12.5));
    auto *status = new QLabel(lastCheck);
    status->setFont(viewFont(11.5));
    status->setWordWrap(true);
    lastColumn->addWidget(when);
    lastColumn->addWidget(status);
    return {lastCheck, when, status};
}

// Shows the update checks' status in the card and the last-check row, now and on every change.
void followUpdates(QWidget *page, UpdateChecks *updates, const VersionCard &card, const LastCheck &last)
{
    QLabel *version = card.version;
    QPushButton *action = card.action;
    QLabel *when = last.when;
    QLabel *status = last.status;
    const QString currentVersion = updates ? updates->updateStatus().currentVersion : QString();
    version->setText(QStringLiteral("Brindlemoor v") + currentVersion);
    version->setAccessibleName(version->text());
    const QPointer<QWidget> guard(page);
    // The colours are roles, set again when the appearance changes.
    auto *colors = new ThemedTextColors(page);
    colors->set(card.note, &ViewColors::secondaryText);
    auto render = [=] {
        if (!guard)
            return;
        const UpdateCheckStatus now = updates ? updates->updateStatus() : UpdateCheckStatus{};
        if (now.availableVersion) {
            action->setText(QStringLiteral("Open Download Page for v") + *now.availableVersion);
            action->setEnabled(true);
        } else {
            action->setText(now.isChecking ? QStringLiteral("Checking…") : QStringLiteral("Check for Updates Now"));
            action->setEnabled(updates && !now.isChecking);
        }
        action->setAccessibleName(action->text());
        if (now.lastCheckDate) {
            // The long date and the short time: no seconds, no time zone.
            const QDateTime local = now.lastCheckDate->toLocalTime();
            const QLocale locale;
            when->setText(locale.toString(local.date(), QLocale::LongFormat) + QLatin1Char(' ')
                          + locale.toString(local.time(), shortTime(locale)));
            colors->set(when, &ViewColors::secondaryText);
        } else {
            when->setText(QStringLiteral("Not checked yet"));
            colors->set(when, &ViewColors::tertiaryText);
        }
        status->setVisible(now.statusMessage.has_value());
        status->setText(now.statusMessage.value_or(QString()));
        colors->set(status, now.availableVersion ? &ViewColors::accent : &ViewColors::secondaryText);
    };
    QObject::connect(action, &QPushButton::clicked, page, [updates] {
        if (!updates)
            return;
        if (updates->updateStatus().availableVersion)
            updates->openAvailableUpdate();
        else
            updates->checkForUpdatesInteractive();
    });
    if (updates)
        QObject::connect(&updates->statusNotifier(), &UpdateStatusNotifier::changed, page, render);
    render();
}

} // namespace

QWidget *makeUpdatesSettingsTab(AppState &state, QWidget *parent)
{
    auto *page = new SettingsPage(28, 22, 16, parent);
    const VersionCard card = versionCard(page);
    page->addWidget(card.card);
    page->addDivider();
    addCheckRows(state, page);
    page->addDivider();
    const LastCheck last = lastCheckRow(page);
    page->addRow(QStringLiteral("Last check for updates at:"), last.row);
    page->finish();
    followUpdates(page, state.updateManager().get(), card, last);
    return page;
}

} // namespace brindlemoor
