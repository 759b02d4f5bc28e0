#pragma once
// The sheet that creates a hook file: a standard hook from the catalog or a name of the user's, made
// executable or not, with the engine's default script for that name. It stays open on a failure and
// shows why.

// The sheet hands out its controls, so their headers come with it.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace brindlemoor {

class AppState;

class NewHookSheet final : public QDialog {
    Q_OBJECT
public:
    static inline const QString customTag = QStringLiteral("__custom__");

    // `location` is the hooks folder as shown; none without an inventory.
    NewHookSheet(AppState &state, const QString &preselected, const std::optional<QString> &location,
                 QWidget *parent = nullptr);

    [[nodiscard]] QComboBox *hookType() const { return m_type; }
    [[nodiscard]] QLineEdit *customName() const { return m_customName; }
    [[nodiscard]] QCheckBox *executable() const { return m_executable; }
    [[nodiscard]] QPushButton *createButton() const { return m_create; }
    [[nodiscard]] QLabel *locationLine() const { return m_location; }
    [[nodiscard]] QLabel *summaryLine() const { return m_summary; }
    // The error shown, empty while none is.
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] QString selection() const;

private:
    void selectionChanged();
    void create();

    AppState &m_state;
    QLabel *m_location;
    QComboBox *m_type;
    QLineEdit *m_customName;
    QLabel *m_summary;
    QCheckBox *m_executable;
    QLabel *m_error;
    QPushButton *m_create;
};

} // namespace brindlemoor
