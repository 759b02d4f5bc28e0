/*
 * Shows the running version in a footer button, and an offer in its place when the update status
 * has a newer one. The constructor connects the status notifier, starts watching the parent and
 * calls refresh(), which rebuilds text, tooltip, font, icon, colours and accessible texts from the
 * status at that moment. Status reports and palette changes, the button's own or its parent's,
 * lead back to refresh(), and m_refreshing keeps the changes it makes itself from calling it
 * again. A click reads the status anew to choose between the interactive update check and the
 * settings signal.
 */
#include "Theme/AppVersionFooterBadge.h"

#include "State/AppState.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QCoreApplication>
#include <QEvent>

namespace brindlemoor {

namespace {

// Takes the version from the update status, then the application's own, then 0.1.0, moving on when
// one is empty; a null `updates` skips the first.
QString runningVersion(const UpdateChecks *updates)
{
    const QString known = updates ? updates->updateStatus().currentVersion : QString();
    if (!known.isEmpty())
        return known;
    const QString application = QCoreApplication::applicationVersion();
    return application.isEmpty() ? QStringLiteral("0.1.0") : application;
}

// The build of this program; it ships one build per version.
const QString buildString = QStringLiteral("1");

} // namespace

AppVersionFooterBadge::AppVersionFooterBadge(AppState &state, Style style, QWidget *parent)
    : QToolButton(parent), m_state(state), m_style(style)
{
    setObjectName(QStringLiteral("appVersionBadge"));
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QToolButton::clicked, this, &AppVersionFooterBadge::pressed);
    // Without update checks there is nothing to connect, and the badge shows the running version.
    if (UpdateChecks *updates = m_state.updateManager().get())
        connect(&updates->statusNotifier(), &UpdateStatusNotifier::changed, this, &AppVersionFooterBadge::refresh);
    watchParent();
    refresh();
}

void AppVersionFooterBadge::watchParent()
{
    // The style sheet gives this button a palette of its own, which a new appearance no longer
    // reaches: the parent's palette change is the sign of one.
    if (m_watchedParent == parentWidget())
        return;
    // The old parent's filter goes first, or its palette changes would still refresh a badge that
    // has moved. The QPointer is null when that parent has been destroyed, so there is nothing to
    // remove then.
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = parentWidget();
    if (m_watchedParent)
        m_watchedParent->installEventFilter(this);
}

bool AppVersionFooterBadge::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedParent && event->type() == QEvent::PaletteChange && !m_refreshing)
        refresh();
    // The event is only observed here: the base's answer goes back, so the parent still handles
    // its own palette change.
    return QToolButton::eventFilter(watched, event);
}

void AppVersionFooterBadge::refresh()
{
    // Set before anything is changed, because the font and style sheet set below can deliver a
    // palette change during this call, and changeEvent() would then start another refresh inside
    // this one.
    m_refreshing = true;
    const UpdateChecks *updates = m_state.updateManager().get();
    const std::optional<QString> available = updates ? updates->updateStatus().availableVersion : std::nullopt;
    const QString running = runningVersion(updates);
    // The parent's colours: this button's own palette carries the colour its style sheet gave it.
    const ViewColors colors = ViewColors::from(parentWidget() ? parentWidget()->palette() : palette());
    if (available) {
        // With 1.3.0 available the capsule reads "v1.3.0" and the sidebar "↑ Update v1.3.0"; the
        // tooltips differ in the same way.
        const bool capsule = m_style == Style::capsule;
        setText(capsule ? QStringLiteral("v") + *available : QStringLiteral("↑ Update v") + *available);
        setToolTip(QStringLiteral("Brindlemoor v") + *available +
                   (capsule ? QStringLiteral(" is available — click to install") : QStringLiteral(" is available — click to update")));
        setFont(viewFont(10.5, QFont::DemiBold));
        if (capsule) {
            setIcon(windowSymbolIcon(QStringLiteral("arrow.down.circle"), Qt::white, 10));
            setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            setSheet(QStringLiteral("QToolButton { color: white; background: %1; border: none; border-radius: 8px;"
                                         " padding: 2px 6px; }")
                              .arg(colors.accent.name()));
        } else {
            setIcon(QIcon());
            setToolButtonStyle(Qt::ToolButtonTextOnly);
            setSheet(QStringLiteral("QToolButton { color: %1; }").arg(colors.accent.name()));
        }
        setAccessibleName(QStringLiteral("Update to version ") + *available);
    } else {
        setText(QStringLiteral("v") + running);
        setToolTip(QStringLiteral("Brindlemoor v") + running + QStringLiteral(" (Build ") + buildString +
                   QStringLiteral(") — click for Update Settings"));
        QFont font = viewFont(10.5);
        // Takes just the family of the monospaced font, so the size stays the one viewFont() gave.
        if (m_style == Style::capsule)
            font.setFamily(monospacedFont(10.5).family());
        setFont(font);
        // An offer shown earlier in the capsule may have left its icon and the text-beside-icon
        // style, so both are put back.
        setIcon(QIcon());
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        setSheet(QStringLiteral("QToolButton { color: %1; }").arg(colors.tertiaryText.name()));
        setAccessibleName(QStringLiteral("Version ") + running);
    }
    // Reads back the tooltip set by either branch, so it has to come after both.
    setAccessibleDescription(toolTip());
    m_refreshing = false;
}

void AppVersionFooterBadge::setSheet(const QString &sheet)
{
    // An equal sheet set again would repolish and report a palette change once more.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

void AppVersionFooterBadge::pressed()
{
    UpdateChecks *updates = m_state.updateManager().get();
    // Decided by the status at the click, not by the text shown; with no update checks at all the
    // click asks for the settings.
    if (updates && updates->updateStatus().availableVersion)
        updates->checkForUpdatesInteractive();
    else
        emit updateSettingsRequested();
}

void AppVersionFooterBadge::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // The event comes once the new parent is in place, so parentWidget() already gives the one to
    // watch.
    if (event->type() == QEvent::ParentChange)
        watchParent();
    // The style sheet set here changes this one's palette too.
    if (event->type() == QEvent::PaletteChange && !m_refreshing)
        refresh();
}

} // namespace brindlemoor
