// The helper's dialogs as a person would see them, built offscreen: which field, which default
// button, what Escape and Return do. Each is also rendered to a PNG under the build folder.

#include "AskpassDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace brindlemoor;

namespace {

// Compares the whole visible text, so the label passed in must match exactly. The result is null
// when no button carries it.
QPushButton *button(const AskpassAlert &dialog, const QString &text)
{
    for (QPushButton *candidate : dialog.findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

void render(AskpassAlert &dialog, const QString &name)
{
    // The dialog has not been shown at this point, so its layout has not yet sized it. Without
    // this the grab could use a size that does not fit the contents.
    dialog.adjustSize();
    const QString folder = QStringLiteral(BRINDLEMOOR_SCREENSHOT_DIR);
    // Saving a pixmap does not create folders. mkpath makes the missing parents too, and succeeds
    // when the folder already exists.
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog.grab().save(folder + u'/' + name + QStringLiteral(".png")));
}

// Presses a key in the dialog once its event loop runs, and returns how the dialog ended.
int execPressing(AskpassAlert &dialog, Qt::Key key)
{
    // The timer has to be queued before exec(), which blocks until the dialog ends. With the
    // dialog as context, the callback is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, key] {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Sent to the focused widget so that the key travels as a typed one would: a line edit
        // passes Return up to the dialog, which then presses its default button. With no focused
        // widget the dialog gets the key itself.
        QCoreApplication::sendEvent(dialog.focusWidget() ? dialog.focusWidget() : &dialog, &press);
    });
    return dialog.exec();
}

} // namespace

TEST(AskpassDialogsTest, ValueDialogsMaskSecretsAndOfferSuggestionsAndSaving)
{
    // A masked request with no suggestions gives a plain line edit in password mode, and the last
    // member becomes the label of a save box that starts out checked.
    AskpassValueRequest secret{QStringLiteral("Sign in to git.example"), QStringLiteral("Enter the password."),
                               QStringLiteral("Saved credentials may have been rejected."), true, {},
                               QStringLiteral("Save in the keyring")};
    AskpassValueFields fields;
    auto dialog = AskpassDialogs::valueDialog(secret, fields);
    ASSERT_TRUE(fields.line);
    EXPECT_FALSE(fields.combo);
    EXPECT_EQ(fields.line->echoMode(), QLineEdit::Password);
    EXPECT_EQ(fields.line->accessibleName(), "Password");
    ASSERT_TRUE(fields.save);
    EXPECT_TRUE(fields.save->isChecked());
    EXPECT_TRUE(button(*dialog, QStringLiteral("OK"))->isDefault());
    render(*dialog, QStringLiteral("askpass-password"));
    fields.line->setText(QStringLiteral("typed"));
    EXPECT_EQ(execPressing(*dialog, Qt::Key_Return), QDialog::Accepted);

    // Suggestions switch the field to an editable combo box, with the first one filled in. With no
    // save label there is no save box, so that pointer stays null.
    AskpassValueRequest user{QStringLiteral("Sign in to git.example"), QStringLiteral("Git needs your user name."),
                             std::nullopt, false, {QStringLiteral("ada"), QStringLiteral("bob")}, std::nullopt};
    AskpassValueFields userFields;
    auto userDialog = AskpassDialogs::valueDialog(user, userFields);
    ASSERT_TRUE(userFields.combo);
    EXPECT_TRUE(userFields.combo->isEditable());
    EXPECT_EQ(userFields.combo->currentText(), "ada");
    EXPECT_EQ(userFields.combo->count(), 2);
    EXPECT_FALSE(userFields.save);
    render(*userDialog, QStringLiteral("askpass-username"));
    EXPECT_EQ(execPressing(*userDialog, Qt::Key_Escape), QDialog::Rejected);
}

TEST(AskpassDialogsTest, HostKeyDialogTrustsOnlyOnAnExplicitPress)
{
    SSHHostKeyPrompt prompt;
    prompt.host = QStringLiteral("github.com");
    prompt.keyType = QStringLiteral("ED25519");
    prompt.fingerprint = QStringLiteral("SHA256:0000000000000000000000000000000000000000000");
    auto dialog = AskpassDialogs::hostKeyDialog(prompt, QString());
    EXPECT_EQ(dialog->alertStyle(), AskpassAlert::Style::critical);
    // Return presses the default button, so this is what makes the Return further down end in a
    // rejection.
    EXPECT_TRUE(button(*dialog, QStringLiteral("Cancel"))->isDefault());
    EXPECT_FALSE(button(*dialog, QStringLiteral("Trust Host"))->isDefault());
    const auto *fingerprint = dialog->findChild<QLabel *>(QStringLiteral("fingerprint"));
    ASSERT_TRUE(fingerprint);
    EXPECT_EQ(fingerprint->text(), *prompt.fingerprint);
    EXPECT_EQ(fingerprint->accessibleName(), "Host key fingerprint");
    render(*dialog, QStringLiteral("askpass-host-key"));
    EXPECT_EQ(execPressing(*dialog, Qt::Key_Return), QDialog::Rejected);

    // Without a fingerprint the raw question stands in its place.
    auto bare = AskpassDialogs::hostKeyDialog(SSHHostKeyPrompt{}, QStringLiteral("Continue connecting (yes/no)?"));
    // A default-constructed prompt has no fingerprint, which lowers the style from critical to
    // warning. The label keeps its object name and shows the question instead.
    EXPECT_EQ(bare->alertStyle(), AskpassAlert::Style::warning);
    EXPECT_EQ(bare->findChild<QLabel *>(QStringLiteral("fingerprint"))->text(), "Continue connecting (yes/no)?");

    auto confirm = AskpassDialogs::confirmDialog(QStringLiteral("Allow use of key?"));
    EXPECT_EQ(execPressing(*confirm, Qt::Key_Escape), QDialog::Rejected);
}
