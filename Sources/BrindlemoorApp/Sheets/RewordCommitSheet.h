#pragma once
// A new message for one commit of the current branch: the commit's message in a plain editor, and
// Reword, which stays off while the message is blank. It hands the text back as typed; the window
// runs the reword.

#include "Sheets/SheetDialog.h"

namespace brindlemoor {

class PlainTextView;

class RewordCommitSheet final : public SheetDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 560;

    RewordCommitSheet(const QString &shortOID, const QString &message, QWidget *parent = nullptr);

    [[nodiscard]] PlainTextView *editor() const { return m_editor; }
    [[nodiscard]] QString message() const;

signals:
    void rewordRequested(const QString &message);

private:
    void messageChanged();

    PlainTextView *m_editor = nullptr;
};

} // namespace brindlemoor
