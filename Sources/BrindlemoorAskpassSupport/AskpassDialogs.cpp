/*
 * Puts the questions that git and ssh ask through the helper on the screen and returns the user's
 * answers. askpassMain() prepares the process and gives AskpassRunner a WidgetAskpassPresenter to
 * ask through. Each question makes sure there is an application, has AskpassDialogs build an
 * AskpassAlert, runs it in front of other windows and reads the result. A button is bound to
 * accept or reject when it is added, and for questions anything but an accepted dialog means no,
 * or no value.
 */
#include "AskpassDialogs.h"

#include "AskpassRunner.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <csignal>

namespace brindlemoor {

namespace {

// The fingerprint view takes its width as a minimum and may grow; the value fields are fixed at
// theirs.
constexpr int accessoryWidth = 360;
constexpr int fieldWidth = 320;

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The text comes from prompts and must appear literally. Left to detect the format itself,
    // QLabel would render a prompt holding tags as rich text and hide part of it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Lays out the icon beside a column of heading, body, accessory and an empty button row. The
// dialog has no way to answer until the caller adds buttons with addButton().
AskpassAlert::AskpassAlert(Style alertStyle, const QString &title, const QString &body, QWidget *accessory)
    : m_style(alertStyle)
{
    setWindowTitle(title);
    setModal(true);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *outer = new QHBoxLayout(this);
    auto *icon = new QLabel(this);
    const QStyle::StandardPixmap pixmap = alertStyle == Style::critical ? QStyle::SP_MessageBoxCritical
        : alertStyle == Style::warning                                  ? QStyle::SP_MessageBoxWarning
                                                                   : QStyle::SP_MessageBoxInformation;
    icon->setPixmap(QWidget::style()->standardIcon(pixmap).pixmap(48, 48));
    outer->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    outer->addLayout(column, 1);
    QLabel *heading = plainLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    if (!body.isEmpty())
        column->addWidget(plainLabel(body, this));
    if (accessory) {
        // The dialog owns the accessory from here on, so callers make it without a parent and must
        // not delete it.
        accessory->setParent(this);
        column->addWidget(accessory);
    }
    m_buttons = new QHBoxLayout;
    // The stretch comes first, so the buttons gather at the far end of the row in the order they
    // are added.
    m_buttons->addStretch(1);
    column->addLayout(m_buttons);
}

QPushButton *AskpassAlert::addButton(const QString &text, bool accepts, bool isDefault, bool isEscape)
{
    auto *button = new QPushButton(text, this);
    // Push buttons in a dialog are auto-default unless told otherwise, and the one with the focus
    // would then take over as the default. With this off, the default stays with the button added
    // as `isDefault`.
    button->setAutoDefault(false);
    button->setDefault(isDefault);
    connect(button, &QPushButton::clicked, this, accepts ? &QDialog::accept : &QDialog::reject);
    // One button answers Escape; if several are marked, the last one added wins.
    if (isEscape)
        m_escape = button;
    m_buttons->addWidget(button);
    return button;
}

void AskpassAlert::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape presses the marked button, so it gives that button's result even where that is an
        // accept, as with the warning's OK. Without a marked button it rejects. The base class is
        // not reached, since it would reject in either case.
        if (m_escape)
            m_escape->click();
        else
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::unique_ptr<AskpassAlert> AskpassDialogs::confirmDialog(const QString &prompt)
{
    auto dialog = std::make_unique<AskpassAlert>(AskpassAlert::Style::warning,
                                                 QStringLiteral("Brindlemoor \u2014 SSH Confirmation"), prompt);
    // The three flags are accepts, default and Escape: Return allows here, while Escape presses
    // Deny.
    dialog->addButton(QStringLiteral("Allow"), true, true, false);
    dialog->addButton(QStringLiteral("Deny"), false, false, true);
    return dialog;
}

QWidget *AskpassDialogs::fingerprintView(
    const std::optional<QString> &keyType, const std::optional<QString> &fingerprint, const QString &rawPrompt)
{
    auto *view = new QWidget;
    // At least as wide as the text column; a fingerprint has no place to wrap, so it may widen the dialog.
    view->setMinimumWidth(accessoryWidth);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (keyType) {
        QLabel *type = plainLabel(QStringLiteral("Key type: ") + *keyType, view);
        QFont small = type->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        type->setFont(small);
        layout->addWidget(type);
    }
    // The second line is left out only when the key type is known and the fingerprint is not. With
    // neither, the raw prompt takes its place, so the user still sees what was asked.
    if (fingerprint || !keyType) {
        QLabel *print = plainLabel(fingerprint.value_or(rawPrompt), view);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(11.5);
        print->setFont(mono);
        // Selectable by mouse and keyboard, so that the fingerprint can be copied and compared
        // with one from elsewhere.
        print->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        print->setAccessibleName(QStringLiteral("Host key fingerprint"));
        print->setObjectName(QStringLiteral("fingerprint"));
        layout->addWidget(print);
    }
    return view;
}

std::unique_ptr<AskpassAlert> AskpassDialogs::hostKeyDialog(const SSHHostKeyPrompt &prompt, const QString &rawPrompt)
{
    const HostKeyDialogText text = hostKeyDialogText(prompt);
    auto dialog = std::make_unique<AskpassAlert>(
        text.critical ? AskpassAlert::Style::critical : AskpassAlert::Style::warning, text.title, text.body,
        fingerprintView(prompt.keyType, prompt.fingerprint, rawPrompt));
    // Return cancels: the key is trusted only by an explicit press on "Trust Host".
    dialog->addButton(QStringLiteral("Trust Host"), true, false, false);
    QPushButton *cancel = dialog->addButton(QStringLiteral("Cancel"), false, true, true);
    // The focus goes to Cancel as well, so that Space, which presses the focused button, does not
    // trust the host either.
    cancel->setFocus();
    return dialog;
}

// Fills `fields` with pointers to the widgets whose values are read after the dialog ends. The
// dialog owns them, so they are valid only as long as it lives. One of `combo` and `line` is set,
// and `save` only when the request has a save option; `fields` must come in empty, because the
// caller tells the cases apart by null pointers.
std::unique_ptr<AskpassAlert> AskpassDialogs::valueDialog(
    const AskpassValueRequest &request, AskpassValueFields &fields)
{
    auto *accessory = new QWidget;
    accessory->setFixedWidth(fieldWidth);
    auto *layout = new QVBoxLayout(accessory);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QWidget *field = nullptr;
    // Suggestions are used only for a value that may be seen; a secure request gets the password
    // field even if it carries some.
    if (!request.secure && !request.suggestions.isEmpty()) {
        fields.combo = new QComboBox(accessory);
        // Must come before completer() below: a combo box has a completer only while it is
        // editable. The first suggestion is filled in, so Return accepts it as it stands.
        fields.combo->setEditable(true);
        fields.combo->addItems(request.suggestions);
        fields.combo->setCurrentIndex(0);
        fields.combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
        fields.combo->setFixedSize(fieldWidth, 26);
        fields.combo->setAccessibleName(QStringLiteral("User name"));
        field = fields.combo;
    } else {
        fields.line = new QLineEdit(accessory);
        fields.line->setFixedSize(fieldWidth, 24);
        fields.line->setEchoMode(request.secure ? QLineEdit::Password : QLineEdit::Normal);
        fields.line->setAccessibleName(request.secure ? QStringLiteral("Password") : QStringLiteral("User name"));
        field = fields.line;
    }
    layout->addWidget(field);
    if (request.saveOption) {
        fields.save = new QCheckBox(*request.saveOption, accessory);
        fields.save->setChecked(true);
        layout->addWidget(fields.save);
    }
    QString body = request.message;
    if (request.notice)
        body += QStringLiteral("\n\n") + *request.notice;
    auto dialog = std::make_unique<AskpassAlert>(AskpassAlert::Style::informational, request.title, body, accessory);
    dialog->addButton(QStringLiteral("OK"), true, true, false);
    dialog->addButton(QStringLiteral("Cancel"), false, false, true);
    // Done once the field is inside the dialog, so that typing goes straight into it while Return
    // still presses OK.
    field->setFocus();
    return dialog;
}

std::unique_ptr<AskpassAlert> AskpassDialogs::warningDialog(const QString &title, const QString &message)
{
    auto dialog = std::make_unique<AskpassAlert>(AskpassAlert::Style::warning, title, message);
    // The only button is both the default and the Escape button, so either key closes the warning.
    dialog->addButton(QStringLiteral("OK"), true, true, true);
    return dialog;
}

// QApplication needs argc and argv to stay valid for as long as it lives, so they must outlive the
// presenter; argc is passed by reference all the way from main().
WidgetAskpassPresenter::WidgetAskpassPresenter(int &argc, char **argv) : m_argc(argc), m_argv(argv) {}

WidgetAskpassPresenter::~WidgetAskpassPresenter() = default;

void WidgetAskpassPresenter::ensureApplication()
{
    // Made at the first dialog, so a run that asks nothing needs no display. An application that
    // already exists is used and not owned. Each question calls this before it builds a dialog,
    // because widgets cannot be made without one.
    if (!m_application && !QApplication::instance())
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
}

namespace {

// The helper has no window of its own: its dialog comes up in front of the one the user works in.
int execInFront(QDialog &dialog)
{
    // Shown before exec(), so that there is a window to raise and activate; exec() then waits for
    // the answer.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec();
}

} // namespace

bool WidgetAskpassPresenter::confirm(const QString &prompt)
{
    ensureApplication();
    const auto dialog = AskpassDialogs::confirmDialog(prompt);
    return execInFront(*dialog) == QDialog::Accepted;
}

bool WidgetAskpassPresenter::trustHostKey(const SSHHostKeyPrompt &prompt, const QString &rawPrompt)
{
    ensureApplication();
    const auto dialog = AskpassDialogs::hostKeyDialog(prompt, rawPrompt);
    return execInFront(*dialog) == QDialog::Accepted;
}

std::optional<AskpassAnswer> WidgetAskpassPresenter::askValue(const AskpassValueRequest &request)
{
    ensureApplication();
    AskpassValueFields fields;
    const auto dialog = AskpassDialogs::valueDialog(request, fields);
    // Cancel, Escape and closing the window give no answer at all, which differs from OK on an
    // empty field: that returns an answer with an empty value.
    if (execInFront(*dialog) != QDialog::Accepted)
        return std::nullopt;
    AskpassAnswer answer;
    // Read while `dialog` is still alive, since it owns these widgets. The combo box gives its
    // edited text, which need not be one of the suggestions.
    answer.value = fields.combo ? fields.combo->currentText() : fields.line->text();
    answer.save = fields.save && fields.save->isChecked();
    return answer;
}

void WidgetAskpassPresenter::showWarning(const QString &title, const QString &message)
{
    ensureApplication();
    const auto dialog = AskpassDialogs::warningDialog(title, message);
    execInFront(*dialog);
}

int askpassMain(AskpassMode mode, int &argc, char **argv)
{
    // If git or ssh has closed its end of the pipe, a write then fails with an error instead of
    // ending the helper by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // git and ssh show the helper's standard error to the user; nothing of Qt's belongs there.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QStringList arguments;
    // Starts at 1 to leave out the program's name. The arguments are copied before any
    // QApplication is made, because that removes the options it recognises from argv.
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    WidgetAskpassPresenter presenter(argc, argv);
    return AskpassRunner::runProgram(mode, arguments, presenter);
}

} // namespace brindlemoor
