#pragma once
// The sheet that sends feedback: the kind, the message and an optional reply address, judged while
// typed; the facts that travel with it; and delivery to the configured https endpoint, else the
// mail program (only when the desktop has one for mailto links), else the clipboard. After a
// delivery a thank-you view replaces the form.

#include "Diagnostics/DiagnosticsBundle.h"
#include "Diagnostics/FeedbackReport.h"
#include "Support/TaskHandle.h"

#include <QDialog>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace brindlemoor {

enum class FeedbackDelivery { posted, openedMail, copiedToClipboard };

// How the sheet hands a report on; replaced by the tests.
struct FeedbackRoads {
    // Sends the report's JSON body; false on any failure or a status outside 200 to 299. Runs off the
    // GUI thread.
    std::function<bool(const QUrl &endpoint, const QByteArray &body)> post;
    // Whether the desktop has a mail program for mailto links; runs off the GUI thread. None: assume
    // it has, and let `openMail` say.
    std::function<bool(const CancellationToken &token)> hasMailHandler;
    // Opens the mail link in the desktop's mail program; false when it failed.
    std::function<bool(const QUrl &mailto)> openMail;
    [[nodiscard]] static FeedbackRoads standard();
};

class FeedbackSheet final : public QDialog {
    Q_OBJECT
public:
    FeedbackSheet(DiagnosticsEnvironment environment, FeedbackRoads roads, QWidget *parent = nullptr);
    ~FeedbackSheet() override;

    // "To: ", the recipient, "Subject: ", the subject and the body, as the clipboard receives them.
    [[nodiscard]] static QString clipboardText(const FeedbackReport &report, const QString &recipient);

    [[nodiscard]] std::optional<FeedbackDelivery> delivery() const { return m_delivery; }
    // Until the desktop's answer arrives, a send by mail waits for it.
    [[nodiscard]] bool knowsMailHandler() const { return m_hasMailHandler.has_value(); }
    [[nodiscard]] QPlainTextEdit *messageEditor() const { return m_message; }
    [[nodiscard]] QLineEdit *replyField() const { return m_reply; }
    [[nodiscard]] QPushButton *sendButton() const { return m_send; }
    [[nodiscard]] QPushButton *copyButton() const { return m_copy; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] QLabel *thanksDetailLabel() const { return m_thanksDetail; }
    void setKind(FeedbackKind kind);
    void send();
    void copy();

signals:
    void exportDiagnosticsRequested();
    // A result to speak, such as the report having been sent.
    void announcementRequested(const QString &announcement);

private:
    QWidget *buildForm();
    void addFormHeading(QVBoxLayout *layout, QWidget *form);
    void addKindPicker(QVBoxLayout *layout, QWidget *form);
    void addMessageFields(QVBoxLayout *layout, QWidget *form);
    QWidget *buildDisclosure(QWidget *form);
    void addFormButtons(QVBoxLayout *layout, QWidget *form);
    QWidget *buildThanks();
    [[nodiscard]] std::optional<FeedbackReport> report() const;
    void updateForm();
    void sendByMail(const FeedbackReport &report);
    void delivered(FeedbackDelivery delivery);
    void announce(const QString &text);

    DiagnosticsEnvironment m_environment;
    FeedbackRoads m_roads;
    FeedbackKind m_kind = FeedbackKind::bug;
    bool m_isSending = false;
    std::optional<bool> m_hasMailHandler;
    bool m_mailSendWaits = false;
    TaskHandle m_mailQuery;
    std::optional<FeedbackDelivery> m_delivery;
    QStackedWidget *m_pages = nullptr;
    QButtonGroup *m_kinds = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QLabel *m_tooLong = nullptr;
    QLineEdit *m_reply = nullptr;
    QLabel *m_replyInvalid = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_send = nullptr;
    QLabel *m_thanksTitle = nullptr;
    QLabel *m_thanksDetail = nullptr;
};

} // namespace brindlemoor
