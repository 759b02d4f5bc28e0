/*
 * Checks a feedback form with FeedbackReport::make as it is edited and hands the finished report
 * on by one of three roads. updateForm runs after edits and state changes and decides which
 * warnings show and whether Send and Copy can be pressed. send posts to the endpoint when one is
 * configured and otherwise goes to sendByMail, which falls back to copy. The post and the question
 * about the mail program run through EngineCall, and their callbacks share m_isSending and
 * m_mailSendWaits with the form. A road that succeeds ends in delivered, which switches to the
 * thank-you page, while a failed post leaves the typed text in place.
 */
#include "Sheets/FeedbackSheet.h"

#include "Theme/ViewTheme.h"
#include "Support/EngineCall.h"

#include "Diagnostics/FeedbackConfiguration.h"
#include "Platform/BrindlemoorLog.h"
#include "Platform/HttpClient.h"
#include "System/SystemEnvironmentHelper.h"
#include "Theme/FormLayout.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

// The switch has no default label, so a compiler can warn when a new kind is added. The empty
// string after it answers for a value outside the enumerators.
QString placeholderFor(FeedbackKind kind)
{
    switch (kind) {
    case FeedbackKind::bug:
        return QStringLiteral("What happened, and what did you expect instead?");
    case FeedbackKind::idea:
        return QStringLiteral("What would make Brindlemoor better for you?");
    case FeedbackKind::praise:
        return QStringLiteral("What do you like?");
    }
    return {};
}

// QLabel guesses the format of its text unless told, so plain text is set to have markup-like
// characters shown as they are.
QLabel *wrappingLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Fills the fields in declaration order: post, hasMailHandler, openMail. The lambdas capture
// nothing, so copies of them don't depend on the sheet's lifetime.
FeedbackRoads FeedbackRoads::standard()
{
    return {
        [](const QUrl &endpoint, const QByteArray &body) {
            HttpRequest request;
            request.method = "POST";
            request.url = endpoint;
            request.body = body;
            // The call waits for its result and Send stays disabled meanwhile, so a limit is set
            // for an endpoint that doesn't answer.
            request.timeout = std::chrono::seconds(20);
            request.setHeader("Content-Type", "application/json");
            request.setHeader("User-Agent", "Brindlemoor");
            const HttpResult result = HttpClient::shared().send(request);
            // A result that holds no response gives a null pointer here and counts as a failure,
            // just like a bad status. A 204 counts as sent, a 302 or a 500 doesn't.
            const auto *response = std::get_if<HttpResponse>(&result);
            return response && response->statusCode >= 200 && response->statusCode <= 299;
        },
        // A mailto link opens only where the desktop names a program for it.
        [](const CancellationToken &token) { return SystemEnvironmentHelper::hasMailtoHandler(token); },
        [](const QUrl &mailto) { return QDesktopServices::openUrl(mailto); },
    };
}

// Both pages are built before updateForm runs, since it writes to labels and buttons they create.
// The question about the mail program starts here rather than in send, so it can be answered while
// the user is still typing.
FeedbackSheet::FeedbackSheet(DiagnosticsEnvironment environment, FeedbackRoads roads, QWidget *parent)
    : QDialog(parent), m_environment(std::move(environment)), m_roads(std::move(roads))
{
    setWindowTitle(QStringLiteral("Send Feedback"));
    setAccessibleName(QStringLiteral("Send Feedback"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildForm());
    m_pages->addWidget(buildThanks());
    layout->addWidget(m_pages);
    setFixedWidth(500);
    updateForm();
    m_message->setFocus();
    // Without a probe the handler is taken to exist, and the result of openMail decides in
    // sendByMail.
    if (!m_roads.hasMailHandler) {
        m_hasMailHandler = true;
        return;
    }
    // The token lets the destructor stop the question. The probe itself is copied into the lambda
    // below, so the work off the GUI thread reads no member of the sheet.
    m_mailQuery = TaskHandle::start();
    EngineCall::start(
        this, [ask = m_roads.hasMailHandler](const CancellationToken &token) { return ask(token); },
        [this](const EngineOutcome<bool> &outcome) {
            if (outcome.cancelled())
                return;
            // A probe that ends without a value counts as no handler, which sends a waiting report
            // to the clipboard. A cancelled one has returned above and leaves the answer unknown.
            m_hasMailHandler = outcome.value.value_or(false);
            if (!m_mailSendWaits)
                return;
            m_mailSendWaits = false;
            m_isSending = false;
            // The fields stay editable during the wait, so the report is made anew from what they
            // hold now. If it no longer validates, nothing goes out and the form stays open.
            if (const std::optional<FeedbackReport> current = report())
                sendByMail(*current);
            updateForm();
        },
        EngineCallOptions::cancelledBy(m_mailQuery.token()));
}

// The question's child ends with the sheet.
FeedbackSheet::~FeedbackSheet()
{
    m_mailQuery.cancel();
}

// m_error starts hidden and is shown by a failed post. updateForm doesn't touch it, so it stays
// through further typing until the next valid send hides it.
QWidget *FeedbackSheet::buildForm()
{
    const ViewColors colors = ViewColors::from(palette());
    auto *form = new QWidget(this);
    QVBoxLayout *layout = columnLayout(form, 14, {22, 22, 22, 22});
    addFormHeading(layout, form);
    addKindPicker(layout, form);
    addMessageFields(layout, form);
    layout->addWidget(buildDisclosure(form));
    m_error = wrappingLabel(QString(), form);
    setWidgetTextColor(*m_error, colors.red);
    m_error->hide();
    layout->addWidget(m_error);

    addFormButtons(layout, form);
    return form;
}

void FeedbackSheet::addFormHeading(QVBoxLayout *layout, QWidget *form)
{
    const ViewColors colors = ViewColors::from(palette());
    auto *heading = new QLabel(QStringLiteral("Send Feedback"), form);
    heading->setFont(viewFont(17, QFont::DemiBold));
    heading->setAccessibleName(QStringLiteral("Send Feedback"));
    auto *intro = wrappingLabel(QStringLiteral("Found a bug, have an idea, or something you like? It goes straight "
                                               "to the people building Brindlemoor."),
                                form);
    setWidgetTextColor(*intro, colors.secondaryText);
    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(heading);
    header->addWidget(intro);
    layout->addLayout(header);

}

// A button's id in the group is the integer value of its kind, so a click can be cast back to the
// kind and setKind can find the button. The group is exclusive by default, so checking one button
// unchecks the one before.
void FeedbackSheet::addKindPicker(QVBoxLayout *layout, QWidget *form)
{
    auto *kindRow = new QHBoxLayout;
    kindRow->setSpacing(0);
    m_kinds = new QButtonGroup(form);
    for (const FeedbackKind kind : allFeedbackKinds()) {
        auto *button = new QPushButton(title(kind), form);
        button->setCheckable(true);
        button->setChecked(kind == m_kind);
        button->setAccessibleName(QStringLiteral("Feedback type: ") + title(kind));
        m_kinds->addButton(button, static_cast<int>(kind));
        kindRow->addWidget(button);
    }
    kindRow->addStretch(1);
    // idClicked reports clicks and not setChecked, so the setChecked call in setKind doesn't lead
    // back here.
    connect(m_kinds, &QButtonGroup::idClicked, this, [this](int id) { setKind(static_cast<FeedbackKind>(id)); });
    layout->addLayout(kindRow);

}

// The message and the reply address, each with the line that says what is wrong with it.
void FeedbackSheet::addMessageFields(QVBoxLayout *layout, QWidget *form)
{
    const ViewColors colors = ViewColors::from(palette());
    m_message = new QPlainTextEdit(form);
    m_message->setFixedHeight(140);
    // Tab moves the focus on instead of typing a tab character, so the form can be walked through
    // by keyboard.
    m_message->setTabChangesFocus(true);
    m_message->setAccessibleName(QStringLiteral("Message"));
    // updateForm also writes to m_send and m_copy, which addFormButtons makes later, so no text
    // may be set in these fields while the form is still being built.
    connect(m_message, &QPlainTextEdit::textChanged, this, &FeedbackSheet::updateForm);
    m_tooLong = new QLabel(QStringLiteral("Please keep it under ") + QString::number(FeedbackReport::maxMessageLength) +
                               QStringLiteral(" characters."),
                           form);
    setWidgetTextColor(*m_tooLong, colors.red);
    auto *messageBox = new QVBoxLayout;
    messageBox->setSpacing(4);
    messageBox->addWidget(m_message);
    messageBox->addWidget(m_tooLong);
    layout->addLayout(messageBox);

    m_reply = new QLineEdit(form);
    m_reply->setPlaceholderText(QStringLiteral("Reply email (optional)"));
    m_reply->setAccessibleName(QStringLiteral("Reply email address, optional"));
    connect(m_reply, &QLineEdit::textChanged, this, &FeedbackSheet::updateForm);
    m_replyInvalid = new QLabel(QStringLiteral("This doesn't look like an email address."), form);
    setWidgetTextColor(*m_replyInvalid, colors.red);
    auto *replyBox = new QVBoxLayout;
    replyBox->setSpacing(4);
    replyBox->addWidget(m_reply);
    replyBox->addWidget(m_replyInvalid);
    layout->addLayout(replyBox);

}

// What the report carries about this machine, and what it never carries.
QWidget *FeedbackSheet::buildDisclosure(QWidget *form)
{
    const ViewColors colors = ViewColors::from(palette());
    auto *disclosure = new QFrame(form);
    disclosure->setFrameShape(QFrame::StyledPanel);
    disclosure->setAccessibleName(QStringLiteral("Included with your message"));
    QVBoxLayout *disclosureLayout = columnLayout(disclosure, 6, {10, 10, 10, 10});
    auto *included = new QLabel(QStringLiteral("Included with your message"), disclosure);
    included->setFont(viewFont(11, QFont::DemiBold));
    setWidgetTextColor(*included, colors.secondaryText);
    disclosureLayout->addWidget(included);
    auto *facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(2);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(10);
    int row = 0;
    // The rows come from the same m_environment that goes into FeedbackReport::make, so the list
    // shown and the report share one source.
    for (const auto &[label, value] : m_environment.disclosureLines()) {
        auto *name = new QLabel(label, disclosure);
        name->setFont(mono);
        setWidgetTextColor(*name, colors.secondaryText);
        auto *text = new QLabel(value, disclosure);
        text->setFont(mono);
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        facts->addWidget(name, row, 0);
        facts->addWidget(text, row, 1);
        ++row;
    }
    facts->setColumnStretch(1, 1);
    disclosureLayout->addLayout(facts);
    auto *never = wrappingLabel(
        QStringLiteral("Never included: repository names, file paths, branch names, code, commit messages or credentials."),
        disclosure);
    setWidgetTextColor(*never, colors.secondaryText);
    disclosureLayout->addWidget(never);
    return disclosure;
}

void FeedbackSheet::addFormButtons(QVBoxLayout *layout, QWidget *form)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *exportButton = new QPushButton(QStringLiteral("Export Diagnostics…"), form);
    exportButton->setToolTip(QStringLiteral("Save a redacted diagnostics file you can review and attach yourself"));
    // A push button in a dialog is auto-default unless told otherwise, and Return would then press
    // it while it has the focus. It is turned off for the buttons of this row, which leaves
    // Ctrl+Return as the key for sending.
    exportButton->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        emit exportDiagnosticsRequested();
    });
    m_copy = new QPushButton(QStringLiteral("Copy"), form);
    m_copy->setToolTip(QStringLiteral("Copy the report to paste it into any email"));
    m_copy->setAutoDefault(false);
    connect(m_copy, &QPushButton::clicked, this, &FeedbackSheet::copy);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), form);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_send = new QPushButton(form);
    m_send->setDefault(false);
    m_send->setAutoDefault(false);
    m_send->setToolTip(QStringLiteral("Ctrl+Return"));
    connect(m_send, &QPushButton::clicked, this, &FeedbackSheet::send);
    // The shortcut belongs to the form, so it stops answering once the thank-you page hides the
    // form. It doesn't look at the state of m_send, which is why send makes its own checks.
    auto *sendKeys = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Return")), form);
    connect(sendKeys, &QShortcut::activated, this, &FeedbackSheet::send);
    buttons->addWidget(exportButton);
    buttons->addStretch(1);
    buttons->addWidget(m_copy);
    buttons->addWidget(cancel);
    buttons->addWidget(m_send);
    layout->addLayout(buttons);
}

// Title and detail stay empty until delivered fills them in for the road taken. Done accepts the
// dialog, whereas Cancel on the form rejects it.
QWidget *FeedbackSheet::buildThanks()
{
    auto *page = new QWidget(this);
    QVBoxLayout *layout = columnLayout(page, 12, {28, 28, 28, 28});
    m_thanksTitle = new QLabel(page);
    m_thanksTitle->setFont(viewFont(15, QFont::DemiBold));
    m_thanksTitle->setAlignment(Qt::AlignCenter);
    m_thanksDetail = wrappingLabel(QString(), page);
    m_thanksDetail->setAlignment(Qt::AlignCenter);
    m_thanksDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWidgetTextColor(*m_thanksDetail, ViewColors::from(palette()).secondaryText);
    auto *done = new QPushButton(QStringLiteral("Done"), page);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    layout->addStretch(1);
    layout->addWidget(m_thanksTitle);
    layout->addWidget(m_thanksDetail);
    layout->addWidget(done, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QString FeedbackSheet::clipboardText(const FeedbackReport &report, const QString &recipient)
{
    return QStringLiteral("To: ") + recipient + QStringLiteral("\nSubject: ") + report.subject() +
           QStringLiteral("\n\n") + report.plainTextBody();
}

// Made from the fields on each call rather than kept, so it can't go stale after an edit. A
// validation error becomes nullopt here; updateForm calls make itself because it needs to know
// which error it was.
std::optional<FeedbackReport> FeedbackSheet::report() const
{
    auto made = FeedbackReport::make(m_kind, m_message->toPlainText(), m_reply->text(), m_environment);
    if (auto *value = std::get_if<FeedbackReport>(&made))
        return *value;
    return std::nullopt;
}

// Serves the picker and direct calls alike. After a click the button is checked already; after a
// direct call setChecked brings the picker into line.
void FeedbackSheet::setKind(FeedbackKind kind)
{
    m_kind = kind;
    if (QAbstractButton *button = m_kinds->button(static_cast<int>(kind)))
        button->setChecked(true);
    updateForm();
}

// An error other than the two with a red line still disables both buttons, but shows no text.
// Changing the placeholder doesn't emit textChanged, so this method doesn't trigger itself.
void FeedbackSheet::updateForm()
{
    const auto made = FeedbackReport::make(m_kind, m_message->toPlainText(), m_reply->text(), m_environment);
    const auto *error = std::get_if<FeedbackValidationError>(&made);
    m_message->setPlaceholderText(placeholderFor(m_kind));
    m_tooLong->setVisible(error && *error == FeedbackValidationError::messageTooLong);
    m_replyInvalid->setVisible(error && *error == FeedbackValidationError::invalidReplyAddress);
    // Follows the same endpoint test as send, so the label names the road tried first.
    m_send->setText(FeedbackConfiguration::endpointURL() ? QStringLiteral("Send") : QStringLiteral("Open in Mail"));
    m_send->setEnabled(!error && !m_isSending);
    m_copy->setEnabled(!error && !m_isSending);
}

// Ctrl+Return gets here even while the button is disabled, so validity and m_isSending are tested
// again before anything starts.
void FeedbackSheet::send()
{
    const std::optional<FeedbackReport> current = report();
    if (!current || m_isSending)
        return;
    m_error->hide();
    if (const std::optional<QUrl> endpoint = FeedbackConfiguration::endpointURL()) {
        m_isSending = true;
        updateForm();
        // Payload and kind are taken out as values, because current is gone when the callback
        // runs. An empty post function in the lambda below counts as a failed post.
        const QByteArray body = current->jsonPayload();
        const QString kind = rawValue(current->kind);
        EngineCall::start(
            this, [post = m_roads.post, endpoint = *endpoint, body](const CancellationToken &) {
                return post && post(endpoint, body);
            },
            [this, kind](const EngineOutcome<bool> &outcome) {
                // Cleared in both outcomes, so the updateForm at the end enables the buttons again
                // and a failed post can be retried.
                m_isSending = false;
                if (outcome.value.value_or(false)) {
                    BrindlemoorLog::ui().notice(QStringLiteral("Feedback posted (kind: %1)"), {LogValue::publicValue(kind)});
                    delivered(FeedbackDelivery::posted);
                    announce(QStringLiteral("Feedback ready. Thank you!"));
                } else {
                    BrindlemoorLog::ui().error(QStringLiteral("Feedback post failed"));
                    const QString text =
                        QStringLiteral("Couldn't send right now. Try again, or use Copy and send it by email.");
                    m_error->setText(text);
                    m_error->show();
                    announce(text);
                }
                updateForm();
            });
        return;
    }
    // The answer about the mail program is still due. The send is parked here and the
    // constructor's callback takes it up again, while m_isSending blocks a second one.
    if (!m_hasMailHandler) {
        m_mailSendWaits = true;
        m_isSending = true;
        updateForm();
        return;
    }
    sendByMail(*current);
}

// The conditions are tested from left to right, so openMail runs only with a known handler, a link
// and a function to call. If one fails, or openMail returns false, the report goes to the
// clipboard instead.
void FeedbackSheet::sendByMail(const FeedbackReport &report)
{
    const std::optional<QUrl> mailto = report.mailtoURL(FeedbackConfiguration::recipient());
    if (m_hasMailHandler.value_or(false) && mailto && m_roads.openMail && m_roads.openMail(*mailto)) {
        BrindlemoorLog::ui().notice(QStringLiteral("Feedback opened in mail client"));
        delivered(FeedbackDelivery::openedMail);
        announce(QStringLiteral("Feedback ready. Thank you!"));
        return;
    }
    copy();
}

// Serves the Copy button and is the last road of sendByMail. With an invalid form it returns
// silently and leaves the clipboard as it was.
void FeedbackSheet::copy()
{
    const std::optional<FeedbackReport> current = report();
    if (!current)
        return;
    QGuiApplication::clipboard()->setText(clipboardText(*current, FeedbackConfiguration::recipient()));
    delivered(FeedbackDelivery::copiedToClipboard);
    announce(QStringLiteral("Feedback copied to the clipboard"));
}

// Records the road for delivery(), which stays empty when the sheet is cancelled before a
// delivery.
void FeedbackSheet::delivered(FeedbackDelivery delivery)
{
    m_delivery = delivery;
    m_thanksTitle->setText(delivery == FeedbackDelivery::copiedToClipboard ? QStringLiteral("Copied to the Clipboard")
                                                                            : QStringLiteral("Thank You!"));
    switch (delivery) {
    case FeedbackDelivery::posted:
        m_thanksDetail->setText(QStringLiteral("Your feedback was sent."));
        break;
    case FeedbackDelivery::openedMail:
        m_thanksDetail->setText(QStringLiteral("Your mail app opened with the report. Send the email to deliver it."));
        break;
    case FeedbackDelivery::copiedToClipboard:
        m_thanksDetail->setText(QStringLiteral("Paste the report into an email to ") +
                                FeedbackConfiguration::recipient() + QLatin1Char('.'));
        break;
    }
    // Index 1 is the thank-you page because the constructor adds it second. No method here
    // switches back to the form.
    m_pages->setCurrentIndex(1);
}

void FeedbackSheet::announce(const QString &text)
{
    emit announcementRequested(text);
}

} // namespace brindlemoor
