#pragma once
// The pill that shows an action's key combination and, while it records, turns the next key press
// with Ctrl or Meta into a combination and reports it. It never writes preferences: the tab that
// owns it decides whether it records and what a result does.

#include "Preferences/KeyboardShortcuts.h"

#include <QPushButton>

#include <functional>
#include <optional>

class QKeyEvent;

namespace brindlemoor {

// What a key press means to a recording pill.
struct RecordedKey {
    enum class Kind {
        cancel,  // Escape, with any modifiers
        combo,   // a combination to store (empty from a bare Backspace or Delete: clears it)
        refused, // a key without Ctrl or Meta: beep, keep recording
        ignored, // a modifier alone or a key without a character: keep recording
    };
    Kind kind = Kind::ignored;
    KeyCombo combo;
};

// Ctrl is `command`, Alt `option`, Meta `control`; the key is the character the keyboard gives
// (Shift applied), lower-cased; a navigation key stands as its `navigationKeys` character.
[[nodiscard]] RecordedKey recordedKey(int key, Qt::KeyboardModifiers modifiers);

class ShortcutRecorder final : public QPushButton {
    Q_OBJECT
public:
    explicit ShortcutRecorder(QWidget *parent = nullptr);

    // The combination shown while not recording.
    void setCombo(const KeyCombo &combo);
    // Recording pulls the keyboard focus to the pill, again on every update while it records.
    void setRecording(bool recording);
    [[nodiscard]] bool isRecording() const { return m_recording; }

    std::function<void()> onStartRecording;
    // No value for a cancel, a combination otherwise.
    std::function<void(std::optional<KeyCombo>)> onRecorded;

protected:
    bool event(QEvent *event) override;
    // A combination longer than the pill ends in an ellipsis and keeps the pill's padding; its whole
    // text stays the button's text (and so its accessible name) and becomes its tooltip.
    void paintEvent(QPaintEvent *event) override;

private:
    void capture(QKeyEvent *event);
    void refresh();

    KeyCombo m_combo;
    bool m_recording = false;
};

} // namespace brindlemoor
