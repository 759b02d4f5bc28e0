#pragma once
// The General section of the General tab: the clone folder, the terminal, the automatic fetch, the
// history and working-copy options, and the install of the terminal command. Also the folder
// chooser and the home-relative path form that the Repository Index section shares.

#include "Theme/ViewTheme.h"

#include <QLabel>
#include <QString>

#include <functional>

class QWidget;

namespace brindlemoor {

class AppState;

[[nodiscard]] QWidget *makeGeneralSettingsTab(AppState &state, QWidget *parent);

// "~" for the home folder itself, "~/rest" inside it, any other path as it is. Only a whole leading
// folder counts: with the home /home/u, /home/u2/x stays as it is.
[[nodiscard]] QString abbreviatedHome(const QString &path, const QString &home);

// Asks for a folder in a chooser over `over`'s window; `chosen` gets the plain path of a confirmed
// folder, and nothing happens on cancel.
void chooseSettingsFolder(QWidget *over, std::function<void(const QString &folder)> chosen);

// A label in one colour of the theme (secondary, green, orange), which follows a change of appearance.
class ToneLabel final : public QLabel {
    Q_OBJECT
public:
    ToneLabel(QColor ViewColors::*tone, const QString &text, QWidget *parent);
    void setTone(QColor ViewColors::*tone);
};

} // namespace brindlemoor
