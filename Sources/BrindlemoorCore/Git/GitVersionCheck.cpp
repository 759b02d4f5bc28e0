#include "Git/GitVersionCheck.h"

#include "Git/GitRunner.h"

#include <QDir>

#include <unicode/uchar.h>

namespace brindlemoor {

namespace {

bool isNumericScalar(char32_t scalar)
{
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The first run of numeric characters and dots in the text.
QString firstNumberRun(const QString &text)
{
    QString run;
    bool inRun = false;
    for (const char32_t scalar : text.toUcs4()) {
        if (scalar == U'.' || isNumericScalar(scalar)) {
            run.append(QString::fromUcs4(&scalar, 1));
            inRun = true;
        } else if (inRun) {
            break;
        }
    }
    return run;
}

QList<qint64> decimalNumbers(const QString &run)
{
    QList<qint64> numbers;
    for (const QString &piece : run.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        bool ascii = true;
        for (const QChar c : piece)
            ascii = ascii && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        bool ok = false;
        const qint64 value = ascii ? piece.toLongLong(&ok, 10) : 0;
        if (ok)
            numbers.append(value);
    }
    return numbers;
}

} // namespace

QString validateGitVersion(const GitRunner &runner, int minimumMajor, int minimumMinor, const CancellationToken &token)
{
    GitRunOptions options;
    options.readOnly = true; // also keeps the run out of the activity monitor and its lock retries
    options.literalPathspecs = true;
    options.logToTranscript = false;
    options.timeout = GitTimeout::seconds(300);
    options.token = token;

    // `run` refuses a missing executable and a cancelled token before anything starts.
    const GitCommandResult result = runner.run({QStringLiteral("--version")}, QDir::tempPath(), options);
    const QString text = result.stdoutString().trimmed();

    const QString run = firstNumberRun(text);
    const QList<qint64> numbers = decimalNumbers(run);
    if (numbers.size() < 2)
        return text;
    if (numbers[0] < minimumMajor || (numbers[0] == minimumMajor && numbers[1] < minimumMinor))
        throw GitError::unsupportedGitVersion(run, QStringLiteral("%1.%2.0").arg(minimumMajor).arg(minimumMinor));
    return text;
}

} // namespace brindlemoor
