#pragma once
// The drawn buttons of the commit composer: the accent commit button, the identity button with the
// git author and its monogram, and one profile of the identity list.

#include <QAbstractButton>
#include <QPushButton>
#include <QString>

namespace brindlemoor {

// A git author as the composer's buttons show one: name, e-mail and the monogram's initials.
struct ShownAuthor {
    QString name;
    QString email;
    QString initials;
    bool operator==(const ShownAuthor &) const = default;
};

// Accent fill, dimmer while pressed; an outlined quiet button while disabled.
class CommitActionButton final : public QPushButton {
    Q_OBJECT
public:
    explicit CommitActionButton(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The git author's name over the e-mail address, right-aligned, beside a round monogram.
class IdentityButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit IdentityButton(QWidget *parent = nullptr);
    void setIdentity(const ShownAuthor &author);
    [[nodiscard]] QString shownName() const;
    [[nodiscard]] QString shownEmail() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ShownAuthor m_author;
};

// One stored profile in the identity list: monogram, name over e-mail, a checkmark when current.
class ProfileRowButton final : public QAbstractButton {
    Q_OBJECT
public:
    ProfileRowButton(const ShownAuthor &author, bool current, QWidget *parent = nullptr);
    [[nodiscard]] bool isCurrent() const { return m_current; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ShownAuthor m_author;
    bool m_current;
};

} // namespace brindlemoor
