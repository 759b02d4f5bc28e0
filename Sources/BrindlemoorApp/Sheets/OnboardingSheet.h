#pragma once
// "Set Up Brindlemoor": the two set-up checks (a usable git, a global identity for commits) with
// their repairs, and the first repository actions. A view over one onboarding model; everything
// that leaves the sheet goes through its signals, and the window ends it.

#include "Sheets/SheetDialog.h"

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace brindlemoor {

class BusyIndicator;
class OnboardingModel;
class StateObserver;

class OnboardingSheet final : public SheetDialog {
    Q_OBJECT
public:
    OnboardingSheet(OnboardingModel *model, QWidget *parent = nullptr);

    [[nodiscard]] OnboardingModel *model() const { return m_model; }
    [[nodiscard]] QLabel *gitCardIcon() const { return m_gitIcon; }
    [[nodiscard]] QLabel *identityCardIcon() const { return m_identityIcon; }
    // The Git card's lines below its title, one per shown line.
    [[nodiscard]] QStringList gitCardLines() const;
    [[nodiscard]] QString identityCardNote() const;
    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] QLineEdit *emailField() const { return m_email; }
    [[nodiscard]] QPushButton *saveIdentityButton() const { return m_save; }
    [[nodiscard]] QLabel *identityMessageLine() const { return m_message; }
    [[nodiscard]] QLabel *identityErrorLine() const { return m_error; }
    [[nodiscard]] QPushButton *addRepositoryButton() const { return m_add; }
    [[nodiscard]] QPushButton *cloneRepositoryButton() const { return m_clone; }
    [[nodiscard]] QPushButton *checkAgainButton() const { return m_checkAgain; }
    [[nodiscard]] QPushButton *closingButton() const { return m_close; }
    // "Choose Git…" while no other git is installed; "Use Another Git" with a menu otherwise.
    [[nodiscard]] QPushButton *chooseGitButton() const { return m_chooseGit; }
    [[nodiscard]] QToolButton *useAnotherGitButton() const { return m_useAnother; }

signals:
    void chooseGitRequested();
    void addRepositoryRequested();
    void cloneRepositoryRequested();
    void closeRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] QLayout *buildHeader();
    [[nodiscard]] QWidget *buildGitCard();
    [[nodiscard]] QWidget *buildIdentityCard();
    [[nodiscard]] QLayout *buildRepositoryBlock();
    [[nodiscard]] QLayout *buildBottomBar();
    void connectControls();
    QWidget *makeCard(const QString &title, QLabel *&icon, QWidget *content);
    void render();
    void setCardReady(QLabel *icon, const QString &title, bool ready);

    OnboardingModel *m_model;
    BusyIndicator *m_busy = nullptr;
    QLabel *m_gitIcon = nullptr;
    QLabel *m_identityIcon = nullptr;
    QLabel *m_gitChecking = nullptr;
    QLabel *m_gitVersion = nullptr;
    QLabel *m_gitPath = nullptr;
    QLabel *m_issueTitle = nullptr;
    QLabel *m_issueAdvice = nullptr;
    QWidget *m_repairRow = nullptr;
    QPushButton *m_chooseGit = nullptr;
    QToolButton *m_useAnother = nullptr;
    QLabel *m_identityNote = nullptr;
    QWidget *m_identityForm = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_email = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_clone = nullptr;
    QPushButton *m_checkAgain = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace brindlemoor
