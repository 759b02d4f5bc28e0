#pragma once
// The version that `git --version` reports, with git's optional vendor note, and the oldest version
// the application supports.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace brindlemoor {

struct GitVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
    // The vendor note git prints in parentheses; absent when missing or not plausible.
    std::optional<QString> flavor;

    [[nodiscard]] static std::optional<GitVersion> parse(const QString &output);
    // The first run of numeric characters (any Unicode numeric type, counted by grapheme) and dots in
    // `text`; empty when there is none.
    [[nodiscard]] static QString firstNumberRun(const QString &text);
    // The numbers of a run such as "2.44.0": its dot-separated pieces that are ASCII decimal
    // integers, in order; other pieces are skipped.
    [[nodiscard]] static QList<qint64> numbersOf(QStringView run);
    static const GitVersion minimumSupported;

    [[nodiscard]] QString description() const;
    [[nodiscard]] QString displayString() const;
    [[nodiscard]] bool isSupported() const;

    // Equality and ordering on the three numbers only; the flavor never counts.
    bool operator==(const GitVersion &other) const
    {
        return major == other.major && minor == other.minor && patch == other.patch;
    }
    std::strong_ordering operator<=>(const GitVersion &other) const
    {
        if (const auto order = major <=> other.major; order != 0)
            return order;
        if (const auto order = minor <=> other.minor; order != 0)
            return order;
        return patch <=> other.patch;
    }

    [[nodiscard]] QJsonObject toJson() const;
    // Nothing when a number is missing or not an integer, or "flavor" is present but not a string.
    [[nodiscard]] static std::optional<GitVersion> fromJson(const QJsonObject &object);
};

} // namespace brindlemoor
