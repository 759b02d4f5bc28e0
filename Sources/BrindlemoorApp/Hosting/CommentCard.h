#pragma once
// One comment, or the text of one review, as a bordered card: who wrote it, the file line it is on,
// when, a link to it on the provider's site, and its Markdown body.

#include "Hosting/PullRequestRecords.h"

#include <QDateTime>
#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;

namespace brindlemoor {

class ElidedLabel;
class MarkdownLabel;

class CommentCard final : public QFrame {
    Q_OBJECT
public:
    explicit CommentCard(const PullRequestComment &comment, QWidget *parent = nullptr);

    // "src/a.c:12", "src/a.c", or nothing for a comment on the whole pull request.
    [[nodiscard]] static QString locationText(const PullRequestComment &comment);

    [[nodiscard]] const PullRequestComment &comment() const { return m_comment; }
    // The link button, present only for a web address.
    [[nodiscard]] QToolButton *linkButton() const { return m_link; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    PullRequestComment m_comment;
    QLabel *m_symbol = nullptr;
    QLabel *m_author = nullptr;
    ElidedLabel *m_location = nullptr;
    QLabel *m_date = nullptr;
    QToolButton *m_link = nullptr;
    MarkdownLabel *m_body = nullptr;
};

} // namespace brindlemoor
