/*
 * Declares a widget that holds a selection and a feedback message, but no profiles of its own:
 * those are read from AppState by id. The constructor builds the child widgets and fills the
 * pointers, and the private slots then work on them.
 */
#pragma once
// The "User Profiles" section: the list of git identities the commit composer switches between, the
// selected one's form, and writing it into the open repository's own configuration.

#include "Settings/SettingsListDetail.h"

#include "Preferences/UserProfiles.h"

#include <QUuid>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace brindlemoor {

class AppState;
class InitialsAvatar;

class UserProfilesSettingsTab final : public QWidget {
    Q_OBJECT
public:
    UserProfilesSettingsTab(AppState &state, QWidget *parent = nullptr);

    // May name a profile that has since left the preferences; selectedProfile() is what checks
    // that.
    [[nodiscard]] const std::optional<QUuid> &selectedProfileId() const { return m_selectedId; }
    [[nodiscard]] const std::optional<QString> &feedbackMessage() const { return m_feedback; }
    // True from the call to the session until its callback has run, for as long as one request is
    // outstanding.
    [[nodiscard]] bool isApplying() const { return m_applying > 0; }

private:
    void buildList(QHBoxLayout *body);
    [[nodiscard]] QWidget *buildPlaceholder(QWidget *parent);
    [[nodiscard]] QWidget *buildForm(QWidget *parent);
    [[nodiscard]] QLayout *buildFormHeader(QWidget *form);
    [[nodiscard]] QLayout *buildFields(QWidget *form);
    [[nodiscard]] QLayout *buildFormButtons(QWidget *form);
    void buildFooter(QVBoxLayout *column);
    void showFirstProfile();
    [[nodiscard]] std::optional<UserProfile> selectedProfile() const;
    void select(const std::optional<QUuid> &id);
    void syncEditor(const std::optional<UserProfile> &profile);
    void render();
    void renderHeader();
    void add();
    void remove();
    void saveProfile();
    void applyToRepository();
    void setFeedback(const std::optional<QString> &message);

    // Held by reference, so the state must outlive the tab.
    AppState &m_state;
    // An id and not a row number, so it still fits after the list is rebuilt.
    std::optional<QUuid> m_selectedId;
    std::optional<QString> m_feedback;
    int m_applying = 0;

    SettingsListColumn m_side;
    // Page 0 is the placeholder, page 1 the form.
    QStackedWidget *m_detail = nullptr;
    InitialsAvatar *m_headerAvatar = nullptr;
    QLabel *m_headerName = nullptr;
    QLabel *m_headerEmail = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_signingKey = nullptr;
    QPushButton *m_apply = nullptr;
    QLabel *m_feedbackLabel = nullptr;
};

} // namespace brindlemoor
