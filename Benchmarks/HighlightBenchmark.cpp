// Highlighting throughput of whole documents per language family (C-like, script, markup, JSON and
// YAML), on generated sources that look like real ones: comments, strings, numbers, nesting.
//
//   HighlightBenchmark [--megabytes=N] [benchmark options]
//
// N is the size of each family's document in megabytes of UTF-8 (default 8).

#include "Text/SyntaxHighlighter.h"

#include <QString>
#include <QStringList>

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using brindlemoor::benchmarks::BenchmarkOptions;
using brindlemoor::benchmarks::RecordingReporter;

namespace {

using brindlemoor::FastNativeSyntaxHighlighter;

// A small deterministic generator, so every run lexes the same text.
class Random {
public:
    // Steps the state with 32-bit wraparound and returns its upper 24 bits, as the low bits repeat
    // soonest. The first call on a new object gives 342300.
    quint32 next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // The list must not be empty, since its size is the divisor.
    const char *pick(const std::vector<const char *> &items) { return items[next() % items.size()]; }
    // Gives 0 to bound - 1, so bound must be positive: a draw of 342300 with bound 10 gives 0.
    int below(int bound) { return int(next() % quint32(bound)); }

private:
    // Every object starts from the same state; generate() tells documents apart by skipping draws.
    quint32 m_state = 12345;
};

// Lower case throughout, as identifier() capitalizes the second word itself. Fourteen words make
// 196 possible pairs.
const std::vector<const char *> kWords{"buffer", "index", "count", "value", "result", "parser", "node",
                                       "width",  "token", "state", "line",  "offset", "cache", "range"};

// camelCase names made of two words, such as "bufferIndex".
QString identifier(Random &random)
{
    // The second word is drawn before the first. Swapping the draws would change the text of every
    // generated document.
    QString second = QString::fromLatin1(random.pick(kWords));
    second[0] = second[0].toUpper();
    return QString::fromLatin1(random.pick(kWords)) + second;
}

using Generator = QString (*)(Random &, int);

// Returns one of ten line shapes, each about equally likely. Lines are drawn independently, so
// braces need not balance, but every comment and string closes on its own line and none runs on
// into the next.
QString cLikeLine(Random &random, int indent)
{
    // generate() keeps the indent between 0 and 6, so the padding is at most 24 spaces.
    const QString pad(indent * 4, QLatin1Char(' '));
    switch (random.below(10)) {
    case 0:
        return pad + QStringLiteral("// Keeps the %1 aligned with the %2 of the previous run.").arg(identifier(random), identifier(random));
    case 1:
        return pad + QStringLiteral("/* %1: see %2() */").arg(identifier(random), identifier(random));
    case 2:
        // The escaped quotes inside the literal make the lexer look past a backslash before it
        // ends the string.
        return pad + QStringLiteral("const std::string %1 = \"%2 \\\"%3\\\" %4\";").arg(identifier(random), identifier(random), identifier(random), identifier(random));
    case 3:
        return pad + QStringLiteral("for (size_t i = 0; i < %1.size(); ++i) {").arg(identifier(random));
    case 4:
        // Each arg() call fills the lowest markers still left, so the calls must follow the marker
        // order: the name, then the number in base 16 (255 becomes 0xff), then the last three
        // names together.
        return pad + QStringLiteral("if (%1 > 0x%2 && %3 != nullptr) return %4(%5, 3.25e-2);").arg(identifier(random)).arg(random.below(65536), 0, 16).arg(identifier(random), identifier(random), identifier(random));
    case 5:
        return pad + QStringLiteral("auto %1 = static_cast<int64_t>(%2 * %3u);").arg(identifier(random)).arg(random.below(1000)).arg(random.below(100));
    case 6:
        // The last marker takes a single letter from a to z, which makes a valid character
        // literal.
        return pad + QStringLiteral("std::vector<Token> %1{%2, %3, '%4'};").arg(identifier(random), identifier(random), identifier(random)).arg(QChar('a' + random.below(26)));
    case 7:
        // Left without padding whatever the indent, unlike the other shapes.
        return QStringLiteral("#include <%1/%2.h>").arg(identifier(random), identifier(random));
    case 8:
        return pad + QStringLiteral("}");
    default:
        return pad + QStringLiteral("%1.%2(%3, %4);").arg(identifier(random), identifier(random), identifier(random)).arg(random.below(4096));
    }
}

// Works like cLikeLine() with nine shapes. The bound passed to below() must stay one more than the
// highest numbered case, or the default shape is never drawn or is drawn too often.
QString scriptLine(Random &random, int indent)
{
    const QString pad(indent * 4, QLatin1Char(' '));
    switch (random.below(9)) {
    case 0:
        return pad + QStringLiteral("# %1 the %2 before the %3 is read").arg(identifier(random), identifier(random), identifier(random));
    case 1:
        return pad + QStringLiteral("def %1(self, %2: int = %3) -> str:").arg(identifier(random), identifier(random)).arg(random.below(100));
    case 2:
        // Single braces mean nothing to arg(), so they reach the text as the f-string's own
        // placeholders.
        return pad + QStringLiteral("%1 = f\"{%2} and {%3!r}\" + '%4'").arg(identifier(random), identifier(random), identifier(random), identifier(random));
    case 3:
        // The triple quotes open and close on one line, so no docstring spans several lines.
        return pad + QStringLiteral("\"\"\"%1 of the %2.\"\"\"").arg(identifier(random), identifier(random));
    case 4:
        return pad + QStringLiteral("for %1 in range(len(%2)):").arg(identifier(random), identifier(random));
    case 5:
        return pad + QStringLiteral("@property");
    case 6:
        return pad + QStringLiteral("return %1.%2(%3) if %4 is not None else 1.5e3").arg(identifier(random), identifier(random), identifier(random), identifier(random));
    case 7:
        return pad + QStringLiteral("raise ValueError(r'%1\\d+')").arg(identifier(random));
    default:
        return pad + QStringLiteral("%1[%2] = {'%3': %4, \"%5\": [1, 2, 3]}").arg(identifier(random), identifier(random), identifier(random)).arg(random.below(1000)).arg(identifier(random));
    }
}

// Indents by two spaces a level, so at most 12. Opening and closing tags are drawn separately and
// need not pair up.
QString markupLine(Random &random, int indent)
{
    const QString pad(indent * 2, QLatin1Char(' '));
    switch (random.below(7)) {
    case 0:
        // Covers the three ways to write an attribute value: double quotes, single quotes and
        // none.
        return pad + QStringLiteral("<div class=\"%1 %2\" id='%3' data-count=%4>").arg(identifier(random), identifier(random), identifier(random)).arg(random.below(100));
    case 1:
        return pad + QStringLiteral("<!-- %1 of the %2 -->").arg(identifier(random), identifier(random));
    case 2:
        // Mixes character entities into plain text, so the text between tags is not one uniform
        // run.
        return pad + QStringLiteral("<p>The %1 &amp; the %2 are &lt;%3&gt; here.</p>").arg(identifier(random), identifier(random), identifier(random));
    case 3:
        return pad + QStringLiteral("<a href=\"https://example.com/%1?%2=%3\" title='%4'>%5</a>").arg(identifier(random), identifier(random), identifier(random), identifier(random), identifier(random));
    case 4:
        return pad + QStringLiteral("<img src=\"%1.png\" alt=\"%2\" width=\"%3\" />").arg(identifier(random), identifier(random)).arg(random.below(800));
    case 5:
        return pad + QStringLiteral("</div>");
    default:
        return pad + QStringLiteral("<span style=\"color: red\">%1 %2 %3</span>").arg(identifier(random), identifier(random), identifier(random));
    }
}

// Each line is valid in its pieces only: the document has no outer object and its braces need not
// balance, which suits a lexer but not a JSON parser.
QString jsonLine(Random &random, int indent)
{
    const QString pad(indent * 2, QLatin1Char(' '));
    switch (random.below(6)) {
    case 0:
        return pad + QStringLiteral("\"%1\": \"%2 %3\",").arg(identifier(random), identifier(random), identifier(random));
    case 1:
        // Joins two whole numbers into a fraction with an exponent: 512 and 7 give 512.7e-3.
        return pad + QStringLiteral("\"%1\": %2.%3e-3,").arg(identifier(random)).arg(random.below(1000)).arg(random.below(100));
    case 2:
        return pad + QStringLiteral("\"%1\": [true, false, null, %2],").arg(identifier(random)).arg(random.below(100000));
    case 3:
        return pad + QStringLiteral("\"%1\": {").arg(identifier(random));
    case 4:
        return pad + QStringLiteral("},");
    default:
        return pad + QStringLiteral("\"%1\": -%2,").arg(identifier(random)).arg(random.below(500));
    }
}

// The indent wanders without regard to the keys above, so the text has YAML's tokens but not a
// consistent structure.
QString yamlLine(Random &random, int indent)
{
    const QString pad(indent * 2, QLatin1Char(' '));
    switch (random.below(7)) {
    case 0:
        return pad + QStringLiteral("%1: %2 %3").arg(identifier(random), identifier(random), identifier(random));
    case 1:
        return pad + QStringLiteral("- %1: %2").arg(identifier(random)).arg(random.below(10000));
    case 2:
        return pad + QStringLiteral("%1: yes  # %2").arg(identifier(random), identifier(random));
    case 3:
        return pad + QStringLiteral("%1: \"%2\"").arg(identifier(random), identifier(random));
    case 4:
        // Puts an anchor before a flow list, so one line holds a key, an anchor, brackets, names
        // and a number.
        return pad + QStringLiteral("%1: &%2 [a, b, 1.5]").arg(identifier(random), identifier(random));
    case 5:
        return pad + QStringLiteral("%1:").arg(identifier(random));
    default:
        return pad + QStringLiteral("%1: 0x%2").arg(identifier(random)).arg(random.below(65536), 0, 16);
    }
}

struct Document {
    QStringList lines;
    // UTF-8 size of the lines, with one byte added for each line's newline.
    qint64 bytes = 0;
};

// Adds lines until the target is reached, so a document exceeds it by less than one line, and a
// target of zero gives no lines.
Document generate(Generator generator, qint64 targetBytes, quint32 seedOffset)
{
    Random random;
    // Skipping a different number of draws starts each document at another point of the same
    // sequence.
    for (quint32 i = 0; i < seedOffset; ++i)
        random.next();
    Document document;
    int indent = 0;
    while (document.bytes < targetBytes) {
        const QString line = generator(random, indent);
        document.bytes += line.toUtf8().size() + 1;
        document.lines.append(line);
        // Moves the indent by -1, 0 or 1 for the next line and holds it within 0 to 6: at 6, a
        // step up stays at 6.
        indent = std::max(0, std::min(6, indent + random.below(3) - 1));
    }
    return document;
}

struct Family {
    const char *name;
    // A list because one family may mix languages, as JSON and YAML do; all its documents are
    // lexed in each iteration.
    std::vector<std::pair<Document, const char *>> documents; // each with its file extension
    qint64 bytes = 0;
};

} // namespace

int main(int argc, char **argv)
{
    double megabytes = 8;
    if (!BenchmarkOptions().addPositive("--megabytes", megabytes).parse(argc, argv))
        return 2;

    // Megabytes are decimal here and when the speed is worked out: 8 gives 8000000 bytes.
    const qint64 size = qint64(megabytes * 1e6);
    // Sized in full at once. The benchmark bodies hold references to the elements, so the vector
    // must not grow after they are registered.
    std::vector<Family> families(4);
    families[0].name = "c-like";
    families[0].documents.emplace_back(generate(cLikeLine, size, 1), "cpp");
    families[1].name = "script";
    families[1].documents.emplace_back(generate(scriptLine, size, 2), "py");
    families[2].name = "markup";
    families[2].documents.emplace_back(generate(markupLine, size, 3), "html");
    families[3].name = "json-yaml";
    // The two halves together are about as large as the single document of the other families.
    families[3].documents.emplace_back(generate(jsonLine, size / 2, 4), "json");
    families[3].documents.emplace_back(generate(yamlLine, size / 2, 5), "yaml");
    for (Family &family : families) {
        for (const auto &[document, extension] : family.documents)
            family.bytes += document.bytes;
        // Family names double as benchmark names and as keys for the timings below, so they must
        // be unique.
        benchmark::RegisterBenchmark(family.name, [&family](benchmark::State &state) {
            qint64 spans = 0;
            for (auto _ : state) {
                for (const auto &[document, extension] : family.documents) {
                    const auto result =
                        FastNativeSyntaxHighlighter::tokenizeDocument(document.lines, QString::fromLatin1(extension), 1024);
                    // The span total and the result pointer are handed to DoNotOptimize so that
                    // the compiler cannot drop the lexing.
                    spans += result.size();
                    benchmark::DoNotOptimize(result.data());
                }
            }
            benchmark::DoNotOptimize(spans);
            // Uses the size actually generated, so the library's reported throughput covers all
            // documents of the family.
            state.SetBytesProcessed(state.iterations() * family.bytes);
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::string figures;
    for (const Family &family : families) {
        const auto seconds = reporter.secondsPerIteration(family.name);
        // Zero is refused as well as a missing timing, because the speed below divides by it.
        if (!seconds || *seconds <= 0) {
            std::fprintf(stderr, "HighlightBenchmark: no timing for %s\n", family.name);
            return 1;
        }
        char figure[64];
        // Bytes to megabytes, then per second: 8000000 bytes in 0.05 s print as 160.0.
        std::snprintf(figure, sizeof figure, " %s %.1f", family.name, double(family.bytes) / 1e6 / *seconds);
        figures += figure;
    }
    // Prints the requested size, while the speeds rest on the generated sizes, which are slightly
    // larger.
    std::printf("FIGURE Highlight MB/s%s (%.1f MB per family)\n", figures.c_str(), megabytes);
    return 0;
}
