#pragma once
// The right pane while several stashes are selected: how many and from when to when, copying their
// references, clearing the selection or dropping them all, and one card per stash from which one can
// be inspected alone or taken out of the selection.

#include "State/Stash/StashState.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace brindlemoor {

class StashActionButton;

class StashMultiSelectionPane final : public QWidget {
    Q_OBJECT
public:
    explicit StashMultiSelectionPane(QWidget *parent = nullptr);

    // The selected stashes in list order.
    void showStashes(const QList<StashInfo> &stashes);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString dateRange() const;
    // The references of the cards, top to bottom.
    [[nodiscard]] QStringList cardReferences() const;

signals:
    void copyReferencesRequested(const QList<StashInfo> &stashes);
    void clearSelectionRequested();
    void dropRequested(const QList<StashInfo> &stashes);
    void inspectRequested(const StashInfo &stash);
    void removeFromSelectionRequested(const StashInfo &stash);

private:
    QWidget *makeCard(const StashInfo &stash);

    QList<StashInfo> m_stashes;
    QLabel *m_title = nullptr;
    QLabel *m_range = nullptr;
    QLabel *m_caption = nullptr;
    StashActionButton *m_drop = nullptr;
    QWidget *m_cards = nullptr;
    QVBoxLayout *m_cardColumn = nullptr;
};

} // namespace brindlemoor
