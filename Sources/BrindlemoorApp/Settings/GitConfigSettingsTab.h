#pragma once
// The "Git Config" section: the git executable the window runs, the global identity and signing
// settings (loaded when shown, written only by "Save Global Git Config", and then only the keys the
// user changed), and the outside diff and merge tools.

#include "System/GlobalGitConfig.h"
#include "System/SystemEnvironmentHelper.h"

#include <QScrollArea>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace brindlemoor {

class AppState;
class InitialsAvatar;
struct AppPreferences;

class GitConfigSettingsTab final : public QScrollArea {
    Q_OBJECT
public:
    GitConfigSettingsTab(AppState &state, QWidget *parent = nullptr);

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool isDetectingGit() const { return m_detecting; }
    [[nodiscard]] bool isSaving() const { return m_saving; }
    [[nodiscard]] const std::optional<QString> &saveBanner() const { return m_banner; }
    [[nodiscard]] const QList<DetectedBinaryOption> &gitBinaries() const { return m_gitBinaries; }

    // The starting folder of the git chooser.
    static inline const QString gitChooserFolder = QStringLiteral("/usr/bin");

private:
    QWidget *buildGitRow(QWidget *parent);
    QWidget *buildIdentity(QWidget *parent);
    QWidget *buildToolPicker(const QString &title, QString AppPreferences::*field, QWidget *parent);
    void detectGitBinaries(const std::optional<QString> &extraPath);
    void showGitBinaries();
    void chooseGit();
    void chooseAllowedSigners();
    void load();
    void showConfig();
    void save();
    void showBanner();
    void updateSaveButton();

    AppState &m_state;
    QList<DetectedBinaryOption> m_gitBinaries;
    QStringList m_tools;
    GlobalGitConfigSnapshot m_config;
    GlobalGitConfigSnapshot m_loaded; // what the global configuration held at the last load or save
    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_detecting = false;
    bool m_saving = false;
    quint64 m_detection = 0;
    std::optional<QString> m_banner;

    QComboBox *m_gitPicker = nullptr;
    QPushButton *m_chooseGit = nullptr;
    // The identity block: the global name and email beside the avatar of their initials.
    struct Identity {
        QLineEdit *name = nullptr;
        QLineEdit *email = nullptr;
        InitialsAvatar *avatar = nullptr;
    };
    Identity m_identity;
    QLineEdit *m_signingKey = nullptr;
    QLineEdit *m_signers = nullptr;
    QCheckBox *m_sign = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_bannerLabel = nullptr;
};

} // namespace brindlemoor
