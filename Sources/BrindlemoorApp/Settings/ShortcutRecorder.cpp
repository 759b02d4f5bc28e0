#include "Settings/ShortcutRecorder.h"

#include "Theme/MenuText.h"
#include "Theme/ViewTheme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace brindlemoor {

namespace {

// Room kept free on each side of the combination, as the pill's frame and margin take it.
constexpr int horizontalPadding = 10;

} // namespace

RecordedKey recordedKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Escape)
        return {RecordedKey::Kind::cancel, {}};
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    const bool meta = modifiers.testFlag(Qt::MetaModifier);
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && !(shift || ctrl || alt || meta))
        return {RecordedKey::Kind::combo, KeyCombo{}};

    QString character;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        character = QStringLiteral("\r");
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        character = QStringLiteral("\t");
        break;
    case Qt::Key_Backspace:
        character = QStringLiteral("\x7f");
        break;
    case Qt::Key_Up:
        character = QChar(navigationKeys::up);
        break;
    case Qt::Key_Down:
        character = QChar(navigationKeys::down);
        break;
    case Qt::Key_Left:
        character = QChar(navigationKeys::left);
        break;
    case Qt::Key_Right:
        character = QChar(navigationKeys::right);
        break;
    case Qt::Key_Home:
        character = QChar(navigationKeys::home);
        break;
    case Qt::Key_End:
        character = QChar(navigationKeys::end);
        break;
    case Qt::Key_PageUp:
        character = QChar(navigationKeys::pageUp);
        break;
    case Qt::Key_PageDown:
        character = QChar(navigationKeys::pageDown);
        break;
    default:
        // Below Qt's function keys a key is its character, Shift already applied (Shift+1 is "!").
        if (key >= 0x20 && key < Qt::Key_Escape) {
            const char32_t code = char32_t(key);
            character = QString::fromUcs4(&code, 1).toLower();
        }
        break;
    }
    if (character.isEmpty())
        return {RecordedKey::Kind::ignored, {}};
    if (!(ctrl || meta))
        return {RecordedKey::Kind::refused, {}};
    return {RecordedKey::Kind::combo, KeyCombo::make(character, ctrl, shift, alt, meta)};
}

ShortcutRecorder::ShortcutRecorder(QWidget *parent) : QPushButton(parent)
{
    setFont(monospacedFont(12, QFont::Medium));
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(124, 24);
    connect(this, &QPushButton::clicked, this, [this] {
        if (onStartRecording)
            onStartRecording();
        setFocus(Qt::MouseFocusReason);
    });
    refresh();
}

void ShortcutRecorder::setCombo(const KeyCombo &combo)
{
    m_combo = combo;
    refresh();
}

void ShortcutRecorder::setRecording(bool recording)
{
    m_recording = recording;
    refresh();
}

void ShortcutRecorder::refresh()
{
    setText(m_recording ? QStringLiteral("Press Shortcut…") : m_combo.displayString());
    const bool cut = fontMetrics().horizontalAdvance(text()) > width() - 2 * horizontalPadding;
    setToolTip(cut ? text() : QString());
    if (m_recording) {
        QPalette tinted = palette();
        tinted.setColor(QPalette::ButtonText, ViewColors::from(tinted).accent);
        setPalette(tinted);
        setFocus(Qt::OtherFocusReason);
    } else {
        setPalette(QPalette());
    }
}

void ShortcutRecorder::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = menuTitle(fontMetrics().elidedText(text(), Qt::ElideRight, width() - 2 * horizontalPadding));
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_PushButton, option);
}

bool ShortcutRecorder::event(QEvent *event)
{
    if (m_recording) {
        // Taken before any menu item or window shortcut can act on the combination.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            capture(static_cast<QKeyEvent *>(event));
            return true;
        }
        if (event->type() == QEvent::KeyRelease)
            return true;
    }
    return QPushButton::event(event);
}

void ShortcutRecorder::capture(QKeyEvent *event)
{
    const RecordedKey result = recordedKey(event->key(), event->modifiers());
    switch (result.kind) {
    case RecordedKey::Kind::cancel:
        if (onRecorded)
            onRecorded(std::nullopt);
        break;
    case RecordedKey::Kind::combo:
        if (onRecorded)
            onRecorded(result.combo);
        break;
    case RecordedKey::Kind::refused:
        QApplication::beep();
        break;
    case RecordedKey::Kind::ignored:
        break;
    }
}

} // namespace brindlemoor
