#pragma once
// Markdown from hosting providers (descriptions, comments, reviews) shown as styled text: only the
// inline syntax (emphasis, strong emphasis, code spans, links) is read, every other character and all
// white space stay as typed, and nothing of the source is taken as HTML, so it brings no images, no
// scripts and no markup of its own. Links open in the browser only on a click, and only web links.

#include <QLabel>
#include <QList>
#include <QString>

#include <optional>

namespace brindlemoor {

struct MarkdownSpan {
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    std::optional<QString> link; // the destination as written

    bool operator==(const MarkdownSpan &) const = default;
};

namespace MarkdownText {

// Longer texts are shown plain: reading them would hold the window up for nothing.
inline constexpr qsizetype parsedLengthLimit = 100'000;

// The text as spans of one style each, in order; their texts joined give what is shown.
[[nodiscard]] QList<MarkdownSpan> attributed(const QString &text);
// The same with a limit of the caller's own (the benchmark reads longer texts).
[[nodiscard]] QList<MarkdownSpan> attributed(const QString &text, qsizetype lengthLimit);
// Rich text for a label: every character of the spans escaped, white space kept, links only where
// the destination is a web address with a host.
[[nodiscard]] QString richText(const QList<MarkdownSpan> &spans);

} // namespace MarkdownText

// A wrapping, selectable label of Markdown text, whose web links open in the browser on a click or
// on Return once reached with Tab.
class MarkdownLabel final : public QLabel {
    Q_OBJECT
public:
    explicit MarkdownLabel(QWidget *parent = nullptr);
    void setMarkdown(const QString &markdown);
    [[nodiscard]] const QString &markdown() const { return m_markdown; }

signals:
    // A link the label handed to the browser.
    void linkOpened(const QString &url);

private:
    QString m_markdown;
};

} // namespace brindlemoor
