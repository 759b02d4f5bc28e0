/*
 * Turns the text of a git or ssh question into a typed AskpassPrompt, and judges ssh fingerprints
 * against a built-in table. A prompt is trimmed, handed to the git or the ssh reader by mode, and
 * cut up by the quoted-value helpers; a git URL then goes through credentialContext, a host-key
 * question through parseHostKey. Text that fits no pattern, or whose URL is rejected, comes back
 * as Unknown with the trimmed prompt. Apart from constants built on first use nothing is kept
 * between calls, so their order does not matter.
 */
#include "Credentials/AskpassPrompt.h"

#include <QStringList>
#include <QUrl>

namespace brindlemoor {

namespace {

// QChar::isSpace accepts these characters too, so the trimming helpers ask here in order to leave
// them in place.
bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029);
}

// White space without line breaks removed at both ends.
QString blankTrimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).isSpace() && !isLineBreak(text.at(start)))
        ++start;
    while (end > start && text.at(end - 1).isSpace() && !isLineBreak(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Blanks and both kinds of quote removed at both ends.
QString unquoted(const QString &text)
{
    // The quotes need not pair up: each end is stripped on its own, so "'/k/id" without a closing
    // quote still gives /k/id.
    const auto strip = [](QChar c) { return (c.isSpace() && !isLineBreak(c)) || c == u'\'' || c == u'"'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && strip(text.at(start)))
        ++start;
    while (end > start && strip(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The value between the quote that opens `rest` and the next one of the same kind.
std::optional<QString> quotedAtStart(const QString &rest)
{
    // The opening quote decides which one closes, so a double quote inside single quotes is part
    // of the value. There is no escape character.
    if (rest.isEmpty() || (rest.front() != u'\'' && rest.front() != u'"'))
        return std::nullopt;
    const qsizetype close = rest.indexOf(rest.front(), 1);
    // An empty pair of quotes (close at 1) counts as no value, just like a missing closing quote.
    if (close < 0 || close == 1)
        return std::nullopt;
    return rest.mid(1, close - 1);
}

// Split at "@" at most once, leaving out empty pieces, as the system's collection split does: an
// empty piece does not count as the split.
QStringList splitOnceAtSign(const QString &text)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text.at(index) != u'@')
            continue;
        // A sign with nothing before it is skipped without using up the split: "@a@b" gives a and
        // b, "a@b@c" gives a and b@c, and "@a" gives the single piece a.
        if (index > start) {
            pieces.append(text.mid(start, index - start));
            start = index + 1;
            break;
        }
        start = index + 1;
    }
    if (start < text.size())
        pieces.append(text.mid(start));
    return pieces;
}

bool holdsWhiteSpaceOrParenthesis(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace() || c == u'(' || c == u')')
            return true;
    }
    return false;
}

// A percent-encoded CR, LF or NUL is one only once decoded: in the user name it would reach the
// dialog's text, and a NUL would cut the keyring key built from it.
bool decodedPartsHoldLineBreakOrNul(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // An invalid URL has no parts to decode; credentialContext turns it away by its own validity
    // test.
    if (!parsed.isValid())
        return false;
    for (const QString &part : {QUrl::fromPercentEncoding(parsed.userName(QUrl::FullyEncoded).toUtf8()),
                                QUrl::fromPercentEncoding(parsed.password(QUrl::FullyEncoded).toUtf8()),
                                parsed.host(QUrl::FullyDecoded)}) {
        if (holdsLineBreakOrNul(part))
            return true;
    }
    return false;
}

AskpassPrompt unknown(const QString &text)
{
    return {AskpassPrompt::Unknown{text}};
}

AskpassPrompt parseGit(const QString &trimmed)
{
    // The value ends at the closing quote, so the colon git puts after it is ignored. If
    // credentialContext rejects the URL, control falls through to Unknown and the prompt is not
    // treated as a login question.
    if (const auto value = AskpassPromptParser::anchoredQuotedValue(trimmed, QStringLiteral("username for "))) {
        if (auto context = AskpassPromptParser::credentialContext(*value))
            return {AskpassPrompt::Username{std::move(*context)}};
    }
    if (const auto value = AskpassPromptParser::anchoredQuotedValue(trimmed, QStringLiteral("password for "))) {
        if (auto context = AskpassPromptParser::credentialContext(*value))
            return {AskpassPrompt::Password{std::move(*context)}};
    }
    return unknown(trimmed);
}

AskpassPrompt parseSSH(const QString &trimmed)
{
    // The lower-case copy serves only for comparing. Values are cut from the trimmed text, because
    // key paths and user names must keep their case.
    const QString lower = trimmed.toLower();
    if (lower.startsWith(QLatin1String("the authenticity of host "))
        || lower.contains(QLatin1String("continue connecting (yes/no")))
        return {AskpassPrompt::HostKeyVerification{AskpassPromptParser::parseHostKey(trimmed)}};

    static const QString passphraseLead = QStringLiteral("enter passphrase for");
    if (lower.startsWith(passphraseLead)) {
        if (const auto path
            = AskpassPromptParser::anchoredQuotedValue(trimmed, QStringLiteral("enter passphrase for key ")))
            return {AskpassPrompt::Passphrase{*path}};
        // This handles forms without "key" plus a quoted path. "Enter passphrase for key /k/id:"
        // leaves "key /k/id:", then "/k/id:", then "/k/id". The colon has to go before the quotes,
        // since unquoted does not strip a colon and would stop at it. If nothing remains, the
        // prompt is not a passphrase question.
        QString rest = blankTrimmed(trimmed.mid(passphraseLead.size()));
        if (rest.toLower().startsWith(QLatin1String("key ")))
            rest.remove(0, 4);
        if (rest.endsWith(u':'))
            rest.chop(1);
        rest = unquoted(rest);
        if (!rest.isEmpty())
            return {AskpassPrompt::Passphrase{rest}};
    }

    static const QString passwordTail = QStringLiteral("'s password:");
    if (lower.endsWith(passwordTail)) {
        // The position is searched in the trimmed text itself, as lower-casing can change the
        // length of a string and so shift offsets.
        const qsizetype at = trimmed.lastIndexOf(passwordTail, -1, Qt::CaseInsensitive);
        const QString userAndHost = trimmed.left(at);
        if (holdsWhiteSpaceOrParenthesis(userAndHost))
            return unknown(trimmed);
        const QStringList pieces = splitOnceAtSign(userAndHost);
        // Both a user and a host are needed: "example.com's password:" gives one piece and ends as
        // Unknown. The context built here has no port.
        if (pieces.size() == 2 && !pieces[0].isEmpty() && !pieces[1].isEmpty() && !holdsLineBreakOrNul(userAndHost)) {
            CredentialPromptContext context;
            context.url = QStringLiteral("ssh://") + userAndHost;
            context.scheme = QStringLiteral("ssh");
            context.host = pieces[1].toLower();
            context.username = pieces[0];
            return {AskpassPrompt::Password{std::move(context)}};
        }
    }
    return unknown(trimmed);
}

} // namespace

bool holdsLineBreakOrNul(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(u'\0'));
}

QString rawValue(AskpassMode mode)
{
    return mode == AskpassMode::git ? QStringLiteral("git") : QStringLiteral("ssh");
}

// Exact, case-sensitive inverse of rawValue: "GIT" gives none.
std::optional<AskpassMode> askpassModeFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("git"))
        return AskpassMode::git;
    if (raw == QLatin1String("ssh"))
        return AskpassMode::ssh;
    return std::nullopt;
}

QString CredentialPromptContext::hostWithPort() const
{
    return port ? host + u':' + QString::number(*port) : host;
}

// The keys must be lower case, because publishedKeyCheck lower-cases the host before the lookup.
// The table is built on the first call and the reference stays valid from then on.
const std::map<QString, std::pair<QString, std::set<QString>>> &SSHHostKeyPrompt::publishedFingerprints()
{
    static const std::map<QString, std::pair<QString, std::set<QString>>> table{
        {QStringLiteral("github.com"),
         {QStringLiteral("GitHub"),
          {QStringLiteral("SHA256:+DiY3wvvV6TuJJhbpZisF/zLDA0zPMSvHdkr4UvCOqU"),
           QStringLiteral("SHA256:p2QAMXNIC1TJYWeIOttrVc98/R1BUFWu3/LiyKgUfQM"),
           QStringLiteral("SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s")}}},
    };
    return table;
}

PublishedHostKeyCheck SSHHostKeyPrompt::publishedKeyCheck() const
{
    const auto &table = publishedFingerprints();
    const auto entry = table.find(host.toLower());
    if (entry == table.end())
        return {};
    // A mismatch is reported only when the two values can be compared. Another port, no
    // fingerprint, or one in another format such as "MD5:" gives notPublished instead; an absent
    // port counts as 22. For example, a listed host on port 2222 is notPublished whatever its key.
    if ((!port || *port == 22) && fingerprint && fingerprint->startsWith(QLatin1String("SHA256:"))) {
        const bool listed = entry->second.second.contains(*fingerprint);
        return {listed ? PublishedHostKeyCheck::Kind::matches : PublishedHostKeyCheck::Kind::mismatch,
                entry->second.first};
    }
    return {};
}

bool AskpassPrompt::expectsSecret() const
{
    // Free text is judged by words found anywhere in it, in any case, so "Verification code:"
    // counts as a secret. User-name and host-key questions never do.
    if (const auto *free = std::get_if<Unknown>(&value)) {
        const QString lower = free->text.toLower();
        for (const char *word : {"password", "passphrase", "token", "pin", "secret", "otp", "code"}) {
            if (lower.contains(QLatin1String(word)))
                return true;
        }
        return false;
    }
    return std::holds_alternative<Password>(value) || std::holds_alternative<Passphrase>(value);
}

// The pointer leads into this prompt's own value, so it must not outlive the prompt or a change of
// value. It is null for host-key, passphrase and unknown questions.
const CredentialPromptContext *AskpassPrompt::credentialContext() const
{
    if (const auto *question = std::get_if<Username>(&value))
        return &question->context;
    if (const auto *question = std::get_if<Password>(&value))
        return &question->context;
    return nullptr;
}

AskpassPrompt AskpassPromptParser::parse(const QString &prompt, AskpassMode mode)
{
    const QString trimmed = prompt.trimmed();
    // Decided before either reader looks, so a pattern further inside such text, for instance
    // "continue connecting (yes/no", cannot turn it into a recognised question.
    if (trimmed.startsWith(u'('))
        return unknown(trimmed);
    return mode == AskpassMode::git ? parseGit(trimmed) : parseSSH(trimmed);
}

AskpassPrompt AskpassPromptParser::parse(const QString &prompt)
{
    AskpassPrompt asGit = parse(prompt, AskpassMode::git);
    if (!std::holds_alternative<AskpassPrompt::Unknown>(asGit.value))
        return asGit;
    return parse(prompt, AskpassMode::ssh);
}

bool AskpassPromptParser::holdsUnsafeURL(const QString &prompt)
{
    const QString trimmed = prompt.trimmed();
    for (const QString &prefix : {QStringLiteral("username for "), QStringLiteral("password for ")}) {
        // These are the same two tests credentialContext makes. parse reports such a prompt as
        // plain Unknown, so this call is what tells it apart from other unrecognised text.
        if (const auto value = anchoredQuotedValue(trimmed, prefix);
            value && (holdsLineBreakOrNul(*value) || decodedPartsHoldLineBreakOrNul(*value)))
            return true;
    }
    return false;
}

// The prefix must open the text and the quote must follow it directly; quotedValue instead accepts
// its marker anywhere and takes the first occurrence.
std::optional<QString> AskpassPromptParser::anchoredQuotedValue(const QString &text, const QString &prefix)
{
    if (!text.toLower().startsWith(prefix.toLower()))
        return std::nullopt;
    return quotedAtStart(text.mid(prefix.size()));
}

std::optional<QString> AskpassPromptParser::quotedValue(const QString &text, const QString &marker)
{
    const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    return quotedAtStart(text.mid(at + marker.size()));
}

std::optional<CredentialPromptContext> AskpassPromptParser::credentialContext(const QString &url)
{
    if (holdsLineBreakOrNul(url) || decodedPartsHoldLineBreakOrNul(url))
        return std::nullopt;
    // Strict mode rejects a malformed URL where the tolerant default would try to repair it.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    QString host = parsed.host(QUrl::FullyEncoded).toLower();
    // Text without "//", such as "example.com", parses as a path and has no host, so it is turned
    // away here.
    if (host.isEmpty())
        return std::nullopt;
    // An IPv6 address keeps its brackets, so a port can follow it unambiguously.
    if (host.contains(u':'))
        host = u'[' + host + u']';
    CredentialPromptContext context;
    context.url = url;
    // After the host test, a missing scheme means a URL of the form //example.com, which is taken
    // as https.
    context.scheme = parsed.scheme().isEmpty() ? QStringLiteral("https") : parsed.scheme().toLower();
    context.host = host;
    // QUrl gives -1 when the URL names no port.
    if (parsed.port() >= 0)
        context.port = parsed.port();
    const QString rawUser = parsed.userName(QUrl::FullyEncoded);
    if (!rawUser.isEmpty()) {
        const QString decoded = QUrl::fromPercentEncoding(rawUser.toUtf8());
        // Bytes that are not UTF-8 decode to the replacement character and would lose the real
        // name, so "%FF" is kept in its encoded form.
        context.username = decoded.contains(QChar::ReplacementCharacter) ? rawUser : decoded;
    }
    return context;
}

// "[example.com]:2222" gives example.com and 2222. Without an opening bracket the text is returned
// whole, so the colons of a bare IPv6 address are not taken for a port. A port that is missing or
// not a number is left out while the host is kept.
std::pair<QString, std::optional<qint64>> AskpassPromptParser::splitBracketedHost(const QString &text)
{
    const QString blank = blankTrimmed(text);
    const qsizetype close = blank.indexOf(u']');
    if (!blank.startsWith(u'[') || close < 0)
        return {blank, std::nullopt};
    const QString host = blank.mid(1, close - 1);
    const QString after = blank.mid(close + 1);
    if (after.size() < 2 || !after.startsWith(u':'))
        return {host, std::nullopt};
    bool ok = false;
    const qint64 port = after.mid(1).toLongLong(&ok);
    return {host, ok ? std::optional<qint64>(port) : std::nullopt};
}

SSHHostKeyPrompt AskpassPromptParser::parseHostKey(const QString &text)
{
    SSHHostKeyPrompt prompt;
    if (const auto value = quotedValue(text, QStringLiteral("authenticity of host "))) {
        const qsizetype open = value->indexOf(u'(');
        if (open >= 0) {
            QString inner = value->mid(open + 1);
            const qsizetype close = inner.lastIndexOf(u')');
            if (close >= 0)
                inner = inner.left(close);
            const QString address = splitBracketedHost(inner).first;
            if (!address.isEmpty())
                prompt.ipAddress = address;
            std::tie(prompt.host, prompt.port) = splitBracketedHost(blankTrimmed(value->left(open)));
        } else {
            std::tie(prompt.host, prompt.port) = splitBracketedHost(*value);
        }
    }

    static const QString marker = QStringLiteral(" key fingerprint is ");
    QString normalized = text;
    // With one kind of line break the split below sees every line. CR LF becomes two breaks, and
    // the empty line between them is skipped for lack of the marker.
    for (const QChar lineBreak : {QChar(u'\r'), QChar(u'\v'), QChar(u'\f'), QChar(0x85), QChar(0x2028), QChar(0x2029)})
        normalized.replace(lineBreak, u'\n');
    for (const QString &line : normalized.split(u'\n')) {
        const qsizetype at = line.indexOf(marker, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        // The key type is the last word before the marker: "ED25519 key fingerprint is
        // SHA256:abc." gives ED25519 and SHA256:abc.
        const QStringList words = blankTrimmed(line.left(at)).split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty())
            prompt.keyType = words.last();
        QString fingerprint = blankTrimmed(line.mid(at + marker.size()));
        // The sentence's full stop must go, since publishedKeyCheck compares the whole fingerprint
        // exactly.
        if (fingerprint.endsWith(u'.'))
            fingerprint.chop(1);
        if (!fingerprint.isEmpty())
            prompt.fingerprint = fingerprint;
        // The first line with the marker decides; later ones are not read.
        break;
    }
    return prompt;
}

} // namespace brindlemoor
