/*
 * Records each dialog as a JSON object before it takes the next answer, so a test can see what was
 * shown even when the script has run out. A warning is recorded but uses up no answer. In the two
 * yes-or-no dialogs just the one agreeing word counts as consent, and anything else, a misspelt
 * answer included, means refusal.
 */
#include "ScriptedAskpassPresenter.h"

#include <QJsonArray>

namespace brindlemoor::test {

QString ScriptedAskpassPresenter::nextAnswer()
{
    // A dialog the script did not expect is cancelled, and shows up in `shown`.
    return m_answers.isEmpty() ? QStringLiteral("cancel") : m_answers.takeFirst();
}

bool ScriptedAskpassPresenter::confirm(const QString &prompt)
{
    m_shown.append({{"dialog", "confirm"}, {"message", prompt}});
    return nextAnswer() == QLatin1String("allow");
}

bool ScriptedAskpassPresenter::trustHostKey(const SSHHostKeyPrompt &prompt, const QString &rawPrompt)
{
    const HostKeyDialogText text = hostKeyDialogText(prompt);
    // Without a parsed fingerprint the raw prompt is recorded in its place.
    m_shown.append({{"dialog", "hostKey"},
                    {"title", text.title},
                    {"message", text.body},
                    {"critical", text.critical},
                    {"fingerprint", prompt.fingerprint.value_or(rawPrompt)}});
    return nextAnswer() == QLatin1String("trust");
}

std::optional<AskpassAnswer> ScriptedAskpassPresenter::askValue(const AskpassValueRequest &request)
{
    QJsonObject record{{"dialog", "value"},
                       {"title", request.title},
                       {"message", request.message},
                       {"secure", request.secure},
                       {"suggestions", QJsonArray::fromStringList(request.suggestions)}};
    // The optional keys are left out when unset, so their absence can be tested.
    if (request.notice)
        record.insert("notice", *request.notice);
    if (request.saveOption)
        record.insert("saveOption", *request.saveOption);
    m_shown.append(record);
    const QString answer = nextAnswer();
    if (answer.startsWith(QLatin1String("value:")))
        return AskpassAnswer{answer.mid(6), false};
    // A ticked box counts only if the request offered one; save:typed without an offer gives the
    // text typed and no wish to save.
    if (answer.startsWith(QLatin1String("save:")))
        return AskpassAnswer{answer.mid(5), request.saveOption.has_value()};
    return std::nullopt;
}

void ScriptedAskpassPresenter::showWarning(const QString &title, const QString &message)
{
    m_shown.append({{"dialog", "warning"}, {"title", title}, {"message", message}});
}

} // namespace brindlemoor::test
