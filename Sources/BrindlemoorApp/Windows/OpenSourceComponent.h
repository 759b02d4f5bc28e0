#pragma once
// The open-source components the program ships with or runs, with their licence notices, for the
// acknowledgements window. The notices are the ones installed with the libraries, embedded as resources.

#include <QList>
#include <QString>
#include <QUrl>

namespace brindlemoor {

struct OpenSourceComponent {
    QString id;
    QString name;
    QString version;
    QString shortLicense;
    QString licenseSummary;
    QUrl repositoryURL;
    QString licenseText;

    bool operator==(const OpenSourceComponent &) const = default;

    // Built once on first use.
    [[nodiscard]] static const QList<OpenSourceComponent> &acknowledged();
};

} // namespace brindlemoor
