// The credential helper as the end-to-end tests run it: the real runner, with the dialogs answered
// from the script file named by BRINDLEMOOR_TEST_ASKPASS_SCRIPT (one answer a line, used up in
// order across runs) and every dialog appended as a JSON line to BRINDLEMOOR_TEST_ASKPASS_LOG.

#include "AskpassRunner.h"
#include "ScriptedAskpassPresenter.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

int main(int argc, char **argv)
{
    const QCoreApplication application(argc, argv);
    const QString scriptPath = qEnvironmentVariable("BRINDLEMOOR_TEST_ASKPASS_SCRIPT");
    QStringList answers;
    QFile script(scriptPath);
    if (!scriptPath.isEmpty() && script.open(QIODevice::ReadOnly))
        answers = QString::fromUtf8(script.readAll()).split(u'\n', Qt::SkipEmptyParts);
    script.close();

    brindlemoor::test::ScriptedAskpassPresenter presenter(answers);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int status = brindlemoor::AskpassRunner::runProgram(BRINDLEMOOR_SCRIPTED_MODE, arguments, presenter);

    if (!scriptPath.isEmpty() && script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        script.write(presenter.unusedAnswers().join(u'\n').toUtf8());
    QFile log(qEnvironmentVariable("BRINDLEMOOR_TEST_ASKPASS_LOG"));
    if (!log.fileName().isEmpty() && log.open(QIODevice::Append)) {
        for (const QJsonObject &shown : presenter.shown())
            log.write(QJsonDocument(shown).toJson(QJsonDocument::Compact) + '\n');
    }
    return status;
}
