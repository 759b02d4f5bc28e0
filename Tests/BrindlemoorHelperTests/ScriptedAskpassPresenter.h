#pragma once
// A presenter that answers the helper's dialogs from a script and records what each dialog showed,
// so no test waits on a person. Answers, one per dialog: "allow", "deny", "trust", "distrust",
// "cancel", "value:<text>" and "save:<text>" (the text, with the save box ticked).

#include "AskpassPresenter.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace brindlemoor::test {

class ScriptedAskpassPresenter final : public AskpassPresenter {
public:
    explicit ScriptedAskpassPresenter(QStringList answers = {}) : m_answers(std::move(answers)) {}

    [[nodiscard]] bool confirm(const QString &prompt) override;
    [[nodiscard]] bool trustHostKey(const SSHHostKeyPrompt &prompt, const QString &rawPrompt) override;
    [[nodiscard]] std::optional<AskpassAnswer> askValue(const AskpassValueRequest &request) override;
    void showWarning(const QString &title, const QString &message) override;

    // One object per dialog shown: "dialog" and what it said.
    [[nodiscard]] const QList<QJsonObject> &shown() const { return m_shown; }
    [[nodiscard]] const QStringList &unusedAnswers() const { return m_answers; }

private:
    QString nextAnswer();

    QStringList m_answers;
    QList<QJsonObject> m_shown;
};

} // namespace brindlemoor::test
