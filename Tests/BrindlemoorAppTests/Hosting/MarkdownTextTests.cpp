// Markdown from providers: which inline syntax becomes style, what stays as typed, that nothing of
// the source reaches the label as markup, and that hostile inputs are read in bounded time.

#include "Hosting/MarkdownText.h"

#include "Hosting/BrowserRecorder.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace brindlemoor {

// GoogleTest finds this overload by argument-dependent lookup when a comparison of spans fails, so
// it stands in brindlemoor itself; inside the unnamed namespace below, that lookup would not reach
// it.
void PrintTo(const MarkdownSpan &span, std::ostream *os);
void PrintTo(const MarkdownSpan &span, std::ostream *os)
{
    *os << '"' << span.text.toStdString() << '"' << (span.strong ? " strong" : "") << (span.emphasis ? " em" : "")
        << (span.code ? " code" : "") << (span.link ? " link=" + span.link->toStdString() : "");
}

namespace {

// The initializers follow the field order text, strong, emphasis, code, link. No link is
// std::nullopt, which is not equal to an empty address.
MarkdownSpan plainSpan(const char *text)
{
    return MarkdownSpan{QString::fromUtf8(text), false, false, false, std::nullopt};
}

MarkdownSpan styled(const char *text, bool strong, bool emphasis, bool code = false)
{
    return MarkdownSpan{QString::fromUtf8(text), strong, emphasis, code, std::nullopt};
}

MarkdownSpan linked(const char *text, const char *to)
{
    return MarkdownSpan{QString::fromUtf8(text), false, false, false, QString::fromUtf8(to)};
}

// Whole lists are compared, so the way the text is split counts as much as its styles:
// neighbouring text of one style has to arrive as a single span, as in the nested case that gives
// just "a b c c b a".
TEST(MarkdownTextTest, InlineSyntaxBecomesStyleAndEverythingElseStaysAsTyped)
{
    struct Case {
        const char *markdown;
        // In reading order. Empty markdown expects an empty list, not one span with empty text.
        QList<MarkdownSpan> spans;
    };
    // In "**a*" the closing star uses one of the two opening stars and the other stays as plain
    // text in front. Emphasis inside a link splits it into two spans, and both carry the address.
    // CR LF and a lone CR each become one line feed.
    const Case cases[] = {
        {"**bold** and *em* and _em_", {styled("bold", true, false), plainSpan(" and "), styled("em", false, true),
                                         plainSpan(" and "), styled("em", false, true)}},
        {"***both***", {styled("both", true, true)}},
        {"*a **b** c*", {styled("a ", false, true), styled("b", true, true), styled(" c", false, true)}},
        // An unmatched run keeps what it could not use.
        {"**a*", {plainSpan("*"), styled("a", false, true)}},
        // Nested runs pair innermost first, each with its nearest opener.
        {"*a *b *c c* b* a*", {styled("a b c c b a", false, true)}},
        {"**a *b **c** d* e**", {styled("a ", true, false), styled("b c d", true, true), styled(" e", true, false)}},
        // A closer that found nothing leaves later ones free to pair across it.
        {"*a b* c* *d*", {styled("a b", false, true), plainSpan(" c* "), styled("d", false, true)}},
        {"snake_case_name and 2 * 3 * 4", {plainSpan("snake_case_name and 2 * 3 * 4")}},
        {"a \\*not\\* b", {plainSpan("a *not* b")}},
        // Block syntax and white space are kept exactly.
        {"# Heading\n\n  - item\n> quote  ", {plainSpan("# Heading\n\n  - item\n> quote  ")}},
        {"`a *b* c` and `` x ` y ``", {styled("a *b* c", false, false, true), plainSpan(" and "),
                                        styled("x ` y", false, false, true)}},
        {"an ` unclosed tick", {plainSpan("an ` unclosed tick")}},
        {"see [the *docs*](https://x.example/a_(b)) now",
         {plainSpan("see "), linked("the ", "https://x.example/a_(b)"),
          MarkdownSpan{QStringLiteral("docs"), false, true, false, QStringLiteral("https://x.example/a_(b)")},
          plainSpan(" now")}},
        {"[t](<https://x.example/a b> \"title\")", {linked("t", "https://x.example/a b")}},
        {"<https://x.example/p?q=1>", {linked("https://x.example/p?q=1", "https://x.example/p?q=1")}},
        {"[not a link] (https://x.example)", {plainSpan("[not a link] (https://x.example)")}},
        {"one\r\n\r\ntwo\rthree", {plainSpan("one\n\ntwo\nthree")}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(MarkdownText::attributed(QString::fromUtf8(c.markdown)), c.spans);
    }
}

// Runs both steps, spans first and then their HTML, because escaping and the choice of links are
// judged on the final string.
TEST(MarkdownTextTest, NoMarkupOfTheSourceAndOnlyWebLinksReachTheLabel)
{
    const QString html = MarkdownText::richText(MarkdownText::attributed(QStringLiteral(
        "<img src=\"https://x.example/i.png\"> <script>alert(1)</script> [run](javascript:alert(1)) "
        "[file](file:///etc/passwd) [rel](docs/a.md) [web](HTTPS://x.example/q)")));
    EXPECT_FALSE(html.contains(QStringLiteral("<img"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<script"))) << html.toStdString();
    // The tag has to survive as visible, escaped text; dropping it would pass the two checks above
    // but lose what was typed.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;img")));
    // Four links are written in the source, and the javascript, file and relative ones must not
    // become anchors, which leaves one.
    EXPECT_EQ(html.count(QStringLiteral("<a ")), 1) << html.toStdString();
    // The scheme is matched without regard to case: HTTPS in the source is accepted and comes out
    // as https in the address.
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://x.example/q\">web</a>"))) << html.toStdString();
}

TEST(MarkdownTextTest, TheLabelOpensAWebLinkOnlyWhenActivated)
{
    test::BrowserRecorder recorder;
    MarkdownLabel label;
    label.setMarkdown(QStringLiteral("Read [this](https://x.example/doc) first."));
    // Setting the text must open nothing by itself; only the signal below may.
    EXPECT_TRUE(recorder.opened.isEmpty());
    // Emitting QLabel's signal by hand takes the place of a click, so the test needs no shown
    // window or link position.
    emit label.linkActivated(QStringLiteral("https://x.example/doc"));
    // This address is not in the markdown at all, so the handler has to check the scheme of
    // whatever the signal brings and cannot rely on the parser having dropped it.
    emit label.linkActivated(QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://x.example/doc"))});
}

TEST(MarkdownTextTest, HostileTextsAreReadInBoundedTime)
{
    // Each text repeats openers, closers or unequal tick runs that a naive reader would search for
    // again from every position. The emphasis text with 16000 openers and as many closers has
    // 96000 characters.
    const QStringList texts = {
        QString(40000, QLatin1Char('[')),
        QString(20000, QLatin1Char('`')) + QStringLiteral(" x ") + QStringLiteral("` `` ``` ").repeated(3000),
        QStringLiteral("*a _b ").repeated(8000),
        // The fuzzer's shape: nested emphasis, once quadratic.
        QStringLiteral("*a ").repeated(16000) + QStringLiteral(" a*").repeated(16000),
        QStringLiteral("**a *b ").repeated(7000) + QStringLiteral(" b* a**").repeated(7000),
        QStringLiteral("a* ").repeated(33000),
        QStringLiteral("[a](").repeated(10000),
        QString(30000, QLatin1Char('[')) + QStringLiteral("a") + QStringLiteral("](x)").repeated(30000),
    };
    for (const QString &text : texts) {
        QElapsedTimer timer;
        timer.start();
        const QList<MarkdownSpan> spans = MarkdownText::attributed(text);
        // Only the parse is timed, against two seconds for each text. The message shows the first
        // 20 characters, enough to tell the texts apart without printing them whole.
        EXPECT_LT(timer.elapsed(), 2000) << text.left(20).toStdString();
        QString joined;
        for (const MarkdownSpan &span : spans)
            joined += span.text;
        // A quick answer that returned no text would satisfy the time limit, so some text must
        // also come back.
        EXPECT_FALSE(joined.isEmpty());
    }
    // One character above the limit is the smallest text that must skip parsing; it comes back
    // whole as one plain span, neither cut nor dropped.
    const QString huge(MarkdownText::parsedLengthLimit + 1, QLatin1Char('*'));
    const QList<MarkdownSpan> whole{MarkdownSpan{huge, false, false, false, std::nullopt}};
    EXPECT_EQ(MarkdownText::attributed(huge), whole);
}

} // namespace
} // namespace brindlemoor
