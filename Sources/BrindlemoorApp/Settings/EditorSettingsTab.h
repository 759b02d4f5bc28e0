#pragma once
// The "Commit Editor" and "Diff & Text" sections of the Editor & Diff tab: the composer's subject
// counter, body wrapping and comment rules, and how code text shows (colouring, invisibles, tab
// width, the large-diff notice). Every control writes its preference at once.

class QWidget;

namespace brindlemoor {

class AppState;

[[nodiscard]] QWidget *makeEditorSettingsTab(AppState &state, QWidget *parent);
[[nodiscard]] QWidget *makeTextSettingsTab(AppState &state, QWidget *parent);

} // namespace brindlemoor
