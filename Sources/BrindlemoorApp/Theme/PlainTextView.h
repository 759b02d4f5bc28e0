#pragma once
// A block of plain text as the sheets and editors show it: monospaced, never wrapped, no automatic
// substitutions. A text set by the program is not an edit: it reports nothing, keeps the undo history
// and keeps the selection where it still fits. The text keeps the line endings it was given, so a
// file written with CRLF is read back with CRLF.

#include <QPlainTextEdit>
#include <QString>

namespace brindlemoor {

class PlainTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlainTextView(bool editable, QWidget *parent = nullptr);

    // Replaces the shown text only when it differs.
    void setText(const QString &text);
    // What is shown, with the line endings of the text last set ("\r\n" where it used them).
    [[nodiscard]] QString text() const;
    void setEditable(bool editable);
    [[nodiscard]] bool isEditable() const { return !isReadOnly(); }

signals:
    // The user changed the text (typing, pasting, deleting, undo); never for setText.
    void userEdited(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QString m_lineEnding = QStringLiteral("\n");
    bool m_settingText = false;
};

// "\r\n" when most of the text's line breaks are CRLF, otherwise "\n".
[[nodiscard]] QString dominantLineEnding(const QString &text);

} // namespace brindlemoor
