#pragma once
// A hook script as plain code: monospaced, never wrapped (long lines scroll sideways), no substitutions
// of any kind. Read-only for the preview; while editable, every change of the text is reported, and a
// text set from outside neither echoes back nor moves a caret that still fits.

#include <QPlainTextEdit>

namespace brindlemoor {

class HookScriptTextView final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit HookScriptTextView(bool editable, QWidget *parent = nullptr);

    // Replaces the text only when it differs; the selection is kept where it still lies within the
    // new text, cut at its end where it crosses it.
    void setScript(const QString &text);
    void setEditable(bool editable);

signals:
    // The user changed the text of an editable view.
    void scriptEdited(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
    bool m_updatingProgrammatically = false;
};

} // namespace brindlemoor
