#pragma once
// The home's repository list as a screen reader finds it: each row a list item named by the
// repository's label, selected as the home's selection says, with the one action "Open Repository",
// and its chevron a button named "Open <name>" that opens it too.

#include <QListView>

namespace brindlemoor {

class RepositoryListView final : public QListView {
    Q_OBJECT
public:
    explicit RepositoryListView(QWidget *parent = nullptr);

    // Asks the home to open the row's repository, as its chevron does.
    void requestOpen(int row);

    static constexpr const char *openAction = "Open Repository";

signals:
    void openRequested(const QString &path);
};

} // namespace brindlemoor
