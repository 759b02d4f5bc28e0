#pragma once
// A hook script as plain code: monospaced, never wrapped (long lines scroll sideways), no substitutions
// of any kind, line endings kept as the file has them. Read-only for the preview; while editable,
// every change of the text is reported, and a text set from outside neither echoes back nor moves a
// caret that still fits.

#include "Theme/PlainTextView.h"

namespace brindlemoor {

class HookScriptTextView final : public PlainTextView {
    Q_OBJECT
public:
    explicit HookScriptTextView(bool editable, QWidget *parent = nullptr);

    void setScript(const QString &text) { setText(text); }
    void setEditable(bool editable);

signals:
    // The user changed the text of an editable view.
    void scriptEdited(const QString &text);
};

} // namespace brindlemoor
