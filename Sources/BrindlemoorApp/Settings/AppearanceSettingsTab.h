#pragma once
// The Appearance & Themes tab: three picture cards choose the application's look (automatic, light,
// dark); below them the diff themes, the code font and size, and a live preview of a small diff in
// the chosen theme with its token colours and swatches. Every choice is written at once.

class QWidget;

namespace brindlemoor {

class AppState;

// The theme list, the font and size pickers and the preview.
[[nodiscard]] QWidget *makeThemesPane(AppState &state, QWidget *parent);
[[nodiscard]] QWidget *makeAppearanceSettingsTab(AppState &state, QWidget *parent);

} // namespace brindlemoor
