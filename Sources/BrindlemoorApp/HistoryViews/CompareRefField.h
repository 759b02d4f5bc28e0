#pragma once
// One ref of the compare sheet: a short label, a field for a branch, tag or commit id, and a menu of
// the repository's refs grouped by kind. Return in the field and a choice from the menu both commit.

#include "State/Compare/CompareRefCandidate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace brindlemoor {

struct RefMenuSection {
    QString title;
    QStringList names;
    bool operator==(const RefMenuSection &) const = default;
};

// One section per kind that has candidates, in the kinds' order, each with at most the first
// `refMenuSectionLimit` names in the candidates' order; what is typed plays no part.
inline constexpr qsizetype refMenuSectionLimit = 200;
[[nodiscard]] QList<RefMenuSection> refMenuSections(const QList<CompareRefCandidate> &candidates);

class CompareRefField final : public QWidget {
    Q_OBJECT
public:
    explicit CompareRefField(const QString &label, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    void setCandidates(QList<CompareRefCandidate> candidates);

    [[nodiscard]] QLineEdit *lineEdit() const { return m_edit; }
    [[nodiscard]] QToolButton *menuButton() const { return m_menuButton; }
    // The ref menu as it opens now.
    [[nodiscard]] QMenu *menu() const;

signals:
    void committed();
    void textEdited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildMenu();
    void applyColors();

    QList<CompareRefCandidate> m_candidates;
    QLineEdit *m_edit;
    QToolButton *m_menuButton;
    QLabel *m_labelView;
};

} // namespace brindlemoor
