#pragma once
// The questions git and ssh hand the credential helper, as typed values: which kind of question it
// is and what it names. Parsing is a pure function of the text and never fails: whatever it does not
// recognise is `unknown`.

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <variant>

namespace brindlemoor {

enum class AskpassMode { git, ssh };

[[nodiscard]] QString rawValue(AskpassMode mode);
[[nodiscard]] std::optional<AskpassMode> askpassModeFromRawValue(const QString &raw);

struct CredentialPromptContext {
    QString url; // as quoted in the prompt; "ssh://user@host" for ssh login questions
    QString scheme; // lower case
    QString host; // lower case, never empty; an IPv6 address keeps its brackets
    std::optional<qint64> port;
    std::optional<QString> username; // never empty

    [[nodiscard]] QString hostWithPort() const;
    bool operator==(const CredentialPromptContext &) const = default;
};

struct PublishedHostKeyCheck {
    enum class Kind { matches, mismatch, notPublished };
    Kind kind = Kind::notPublished;
    QString provider; // empty for notPublished
    bool operator==(const PublishedHostKeyCheck &) const = default;
};

struct SSHHostKeyPrompt {
    QString host; // empty when the question names none
    std::optional<qint64> port;
    std::optional<QString> ipAddress;
    std::optional<QString> keyType;
    std::optional<QString> fingerprint;

    // Lower-case host → (provider name, its published SHA-256 fingerprints).
    [[nodiscard]] static const std::map<QString, std::pair<QString, std::set<QString>>> &publishedFingerprints();
    [[nodiscard]] PublishedHostKeyCheck publishedKeyCheck() const;
    bool operator==(const SSHHostKeyPrompt &) const = default;
};

struct AskpassPrompt {
    struct HostKeyVerification {
        SSHHostKeyPrompt prompt;
        bool operator==(const HostKeyVerification &) const = default;
    };
    struct Username {
        CredentialPromptContext context;
        bool operator==(const Username &) const = default;
    };
    struct Password {
        CredentialPromptContext context;
        bool operator==(const Password &) const = default;
    };
    struct Passphrase {
        QString keyPath;
        bool operator==(const Passphrase &) const = default;
    };
    struct Unknown {
        QString text; // the trimmed prompt
        bool operator==(const Unknown &) const = default;
    };
    std::variant<HostKeyVerification, Username, Password, Passphrase, Unknown> value;

    [[nodiscard]] bool expectsSecret() const;
    // The context of a user-name or password question.
    [[nodiscard]] const CredentialPromptContext *credentialContext() const;
    bool operator==(const AskpassPrompt &) const = default;
};

class AskpassPromptParser final {
public:
    AskpassPromptParser() = delete;

    [[nodiscard]] static AskpassPrompt parse(const QString &prompt, AskpassMode mode);
    // git mode first, then ssh mode when git mode knows nothing of it.
    [[nodiscard]] static AskpassPrompt parse(const QString &prompt);

    // A git question whose quoted URL holds a line break or NUL: such a URL can make the question
    // read as another one, so the helper refuses it rather than asking.
    [[nodiscard]] static bool holdsUnsafeURL(const QString &prompt);

    [[nodiscard]] static std::optional<QString> anchoredQuotedValue(const QString &text, const QString &prefix);
    [[nodiscard]] static std::optional<QString> quotedValue(const QString &text, const QString &marker);
    [[nodiscard]] static std::optional<CredentialPromptContext> credentialContext(const QString &url);
    [[nodiscard]] static std::pair<QString, std::optional<qint64>> splitBracketedHost(const QString &text);
    [[nodiscard]] static SSHHostKeyPrompt parseHostKey(const QString &text);
};

// Whether the text holds CR, LF or NUL, which no URL, host or user name handed on may carry.
[[nodiscard]] bool holdsLineBreakOrNul(const QString &text);

} // namespace brindlemoor
