#pragma once
// One entry of the command palette: what its row shows, the words it is found by, and what choosing
// it runs. The window builds the list afresh at every opening; the palette filters, shows and runs it.

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

namespace brindlemoor {

struct PaletteCommand {
    QUuid id = QUuid::createUuid(); // the row's identity, new for every entry
    QString title;
    QString subtitle; // may be empty
    QString shortcut; // display text of a key combination; empty for none; only shown
    QString systemImage; // the symbol at the left of the row
    QStringList keywords; // matched, never shown
    // Runs on the GUI thread right after the palette has been ended; it must not expect the palette.
    std::function<void()> action;
};

} // namespace brindlemoor
