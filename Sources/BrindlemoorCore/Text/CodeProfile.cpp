/*
 * Builds the word sets and switches that tell one shared lexer how the code languages differ. Each
 * builder in the unnamed namespace starts from a default CodeProfile and sets just the fields its
 * language needs, so a field it leaves out keeps the default declared with the type.
 * CodeProfile::profile() maps a language to its builder, runs it on first request and then hands
 * out the same table again. CodeLexer keeps a reference to that table, not a copy, so the tables
 * have to outlive the lexers that use them.
 */
#include "Text/CodeProfile.h"

namespace brindlemoor {

// Widens each word one byte at a time to UTF-16 units, so "if" becomes the two units 'i' and 'f'.
// That is right for ASCII words. A non-ASCII word in UTF-8 would turn into one unit per byte and
// not match the same word in real text, so keep the tables ASCII.
WordSet::WordSet(std::initializer_list<const char *> words)
{
    m_words.reserve(words.size());
    for (const char *word : words) {
        std::u16string units;
        // The cast through unsigned char matters where char is signed: byte 0xE9 would otherwise
        // sign-extend to 0xFFE9 instead of 0x00E9. The loop stops at the terminating zero, so an
        // empty string yields an empty entry.
        for (const char *c = word; *c; ++c)
            units.push_back(char16_t(static_cast<unsigned char>(*c)));
        // The move is harmless because units is declared afresh for each word.
        m_words.insert(std::move(units));
    }
}

namespace {

// There is no builtinTypes list here: Swift's standard types, such as Int and String, start with a
// capital, which capitalizedTypes covers.
CodeProfile swiftProfile()
{
    CodeProfile p;
    // Contextual words such as "open", "some" and "prefix" sit beside the reserved ones; a plain
    // word set cannot tell where they are used as ordinary names. "self" and "Self" are separate
    // entries because case matters.
    p.keywords = {"actor", "any", "as", "associatedtype", "async", "await", "borrowing", "break", "case", "catch",
                  "class", "consume", "consuming", "continue", "convenience", "default", "defer", "deinit",
                  "didSet", "do", "dynamic", "else", "enum", "extension", "fallthrough", "false", "fileprivate",
                  "final", "for", "func", "guard", "if", "import", "in", "indirect", "infix", "init", "inout",
                  "internal", "is", "isolated", "lazy", "let", "macro", "mutating", "nil", "nonisolated", "open",
                  "operator", "optional", "override", "package", "postfix", "precedencegroup", "prefix",
                  "private", "protocol", "public", "repeat", "required", "rethrows", "return", "self", "Self",
                  "sending", "some", "static", "struct", "subscript", "super", "switch", "throw", "throws", "true",
                  "try", "typealias", "unowned", "var", "weak", "where", "while", "willSet"};
    p.slashComments = true;
    p.blockComments = true;
    p.nestedBlockComments = true;
    // Swift has no single-quoted literal, so an apostrophe must not open a string.
    p.singleQuote = SingleQuote::none;
    p.tripleQuotes = TripleQuotes::swift;
    // Covers the form #"..."#, where the number of # signs at the opening must be met again at the
    // close.
    p.swiftRawStrings = true;
    p.atToken = AtToken::attribute;
    p.poundKeywords = true;
    p.capitalizedTypes = true;
    return p;
}

CodeProfile typeScriptProfile()
{
    CodeProfile p;
    p.keywords = {"abstract", "as", "async", "await", "break", "case", "catch", "class", "const", "continue",
                  "debugger", "declare", "default", "delete", "do", "else", "enum", "export", "extends", "false",
                  "finally", "for", "from", "function", "if", "implements", "import", "in", "infer",
                  "instanceof", "interface", "is", "keyof", "let", "namespace", "new", "null", "of", "package",
                  "private", "protected", "public", "readonly", "return", "satisfies", "static", "super",
                  "switch", "this", "throw", "true", "try", "type", "typeof", "undefined", "var", "void", "while",
                  "with", "yield"};
    // These types are lower case, so capitalizedTypes cannot find them and they have to be listed.
    p.builtinTypes = {"any", "bigint", "boolean", "never", "number", "object", "string", "symbol", "unknown"};
    p.slashComments = true;
    p.blockComments = true;
    p.singleQuote = SingleQuote::string;
    // A template literal may run over several lines and hold code inside ${...}, which makes it
    // more than another quote character.
    p.backtick = Backtick::templateLiteral;
    p.atToken = AtToken::attribute;
    p.capitalizedTypes = true;
    // A dollar sign is a legal identifier character in this language, so $item is one name.
    p.dollarInIdentifiers = true;
    return p;
}

CodeProfile pythonProfile()
{
    CodeProfile p;
    // "self" and "cls" are naming conventions in Python, not reserved words, but are listed to be
    // treated alike. "match" and "case" are reserved in certain positions only.
    p.keywords = {"False", "None", "True", "and", "as", "assert", "async", "await", "break", "case", "class",
                  "cls", "continue", "def", "del", "elif", "else", "except", "finally", "for", "from", "global",
                  "if", "import", "in", "is", "lambda", "match", "nonlocal", "not", "or", "pass", "raise",
                  "return", "self", "try", "while", "with", "yield"};
    p.builtinTypes = {"bool", "bytes", "dict", "float", "int", "list", "object", "set", "str", "tuple"};
    // A # outside a string starts a comment even when it touches the token before it, as in
    // x=1#note. Contrast the shell profile.
    p.hashComments = HashComment::anywhere;
    p.singleQuote = SingleQuote::string;
    p.tripleQuotes = TripleQuotes::python;
    // Letters placed directly before the quote, as in r"\d" or f"{x}", belong to the string and
    // can change how its body is read.
    p.pythonStringPrefixes = true;
    p.atToken = AtToken::attribute;
    p.capitalizedTypes = true;
    return p;
}

CodeProfile rustProfile()
{
    CodeProfile p;
    p.keywords = {"as",    "async", "await", "break",  "const",  "continue", "crate",  "dyn",    "else",
                  "enum",  "extern", "false", "fn",    "for",    "if",       "impl",   "in",     "let",
                  "loop",  "macro_rules", "match", "mod", "move", "mut",     "pub",    "ref",    "return",
                  "self",  "Self",  "static", "struct", "super", "trait",    "true",   "type",   "union",
                  "unsafe", "use",  "where", "while",  "yield"};
    p.builtinTypes = {"bool", "char", "f32",  "f64",  "i8",   "i16", "i32", "i64",  "i128",
                      "isize", "str", "u8",   "u16",  "u32",  "u64", "u128", "usize"};
    p.slashComments = true;
    p.blockComments = true;
    p.nestedBlockComments = true;
    // A quote opens a character in 'a' but a lifetime in &'a str, where no closing quote follows.
    // Treating it as a string quote would swallow the code after a lifetime.
    p.singleQuote = SingleQuote::rustCharOrLifetime;
    p.rustStringPrefixes = true;
    // An ordinary double-quoted Rust string may contain a line break, so reaching the end of the
    // line does not end it.
    p.stringsSpanLines = true;
    // Attributes are written #[...] or #![...], so here # starts neither a comment nor a
    // directive.
    p.rustAttributes = true;
    p.macroBang = true;
    p.capitalizedTypes = true;
    return p;
}

CodeProfile goProfile()
{
    CodeProfile p;
    // "true", "false", "nil" and "iota" are predeclared names in Go rather than reserved words;
    // they are listed here to be classed with the keywords.
    p.keywords = {"break",  "case",   "chan",   "const",  "continue", "default", "defer", "else",
                  "fallthrough", "false", "for", "func",  "go",       "goto",    "if",    "import",
                  "interface", "iota", "map",   "nil",    "package",  "range",   "return", "select",
                  "struct", "switch", "true",   "type",   "var"};
    p.builtinTypes = {"any",    "bool",   "byte",   "complex64", "complex128", "error", "float32",
                      "float64", "int",   "int8",   "int16",     "int32",      "int64", "rune",
                      "string", "uint",   "uint8",  "uint16",    "uint32",     "uint64", "uintptr"};
    p.slashComments = true;
    p.blockComments = true;
    p.singleQuote = SingleQuote::character;
    // Between back quotes Go gives a backslash no special meaning, and the string may span lines.
    p.backtick = Backtick::rawString;
    p.capitalizedTypes = true;
    return p;
}

// One table serves C, C++ and Objective-C together, so its word sets are a union: "self", "copy"
// and "strong" count as keywords in C++ text too. Weigh a new word against all three languages
// before adding it.
CodeProfile cFamilyProfile()
{
    CodeProfile p;
    p.keywords = {"alignas", "alignof", "auto", "break", "case", "catch", "class", "concept", "const",
                  "const_cast", "consteval", "constexpr", "constinit", "continue", "co_await", "co_return",
                  "co_yield", "decltype", "default", "delete", "do", "dynamic_cast", "else", "enum", "explicit",
                  "export", "extern", "false", "final", "for", "friend", "goto", "if", "inline", "mutable",
                  "namespace", "new", "noexcept", "nullptr", "NULL", "operator", "override", "private",
                  "protected", "public", "register", "reinterpret_cast", "requires", "restrict", "return",
                  "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this",
                  "thread_local", "throw", "true", "try", "typedef", "typename", "union", "using", "virtual",
                  "volatile", "while", "self", "super", "nil", "Nil", "YES", "NO", "instancetype", "nonatomic",
                  "strong", "weak", "copy", "assign", "readonly", "readwrite", "nullable", "nonnull"};
    p.builtinTypes = {"bool",    "_Bool",    "char",     "double",   "float",    "int",      "long",
                      "short",   "signed",   "unsigned", "void",     "size_t",   "ssize_t",  "int8_t",
                      "int16_t", "int32_t",  "int64_t",  "uint8_t",  "uint16_t", "uint32_t", "uint64_t",
                      "id",      "BOOL",     "SEL",      "IMP"};
    p.slashComments = true;
    p.blockComments = true;
    p.singleQuote = SingleQuote::character;
    // In R"x(...)x" the body ends at the matching delimiter, so quotes and backslashes inside it
    // are plain text.
    p.cppRawStrings = true;
    // Here @ introduces Objective-C words such as @interface and @property, not an attribute name.
    p.atToken = AtToken::directive;
    p.preprocessor = true;
    p.capitalizedTypes = true;
    return p;
}

// capitalizedTypes is not set: shell has no types, and capitalised words there are typically
// variables or arguments.
CodeProfile shellProfile()
{
    CodeProfile p;
    p.keywords = {"case", "coproc", "do", "done", "elif", "else", "esac", "fi", "for",
                  "function", "if", "in", "select", "then", "time", "until", "while"};
    // "break", "return" and "export" are commands built into the shell rather than reserved words,
    // hence this set and not the keywords.
    p.builtinFunctions = {"alias",  "bg",     "break",   "builtin", "cd",     "command", "continue", "declare",
                          "echo",   "eval",   "exec",    "exit",    "export", "fg",      "getopts",  "hash",
                          "jobs",   "kill",   "let",     "local",   "printf", "pushd",   "popd",     "pwd",
                          "read",   "readonly", "return", "set",    "shift",  "source",  "test",     "trap",
                          "type",   "typeset", "ulimit", "umask",   "unalias", "unset",  "wait"};
    // In shell, # begins a comment just at the start of a word. The # in $#, ${name#prefix} or a#b
    // is ordinary text.
    p.hashComments = HashComment::wordBoundary;
    // A backslash does not escape anything between single quotes, so 'a\' is already a complete
    // string.
    p.singleQuote = SingleQuote::shellLiteral;
    p.backtick = Backtick::commandSubstitution;
    p.stringsSpanLines = true;
    p.shellVariables = true;
    // The body of a here-document starts on the line after <<WORD, so the terminator must be
    // remembered until the current line is finished. With <<- leading tabs are stripped, including
    // those before the terminator.
    p.heredocs = true;
    return p;
}

CodeProfile sqlProfile()
{
    CodeProfile p;
    p.keywords = {"add",       "all",       "alter",     "and",       "any",        "as",       "asc",
                  "begin",     "between",   "by",        "cascade",   "case",       "check",    "column",
                  "commit",    "constraint", "create",   "cross",     "database",   "default",  "delete",
                  "desc",      "distinct",  "drop",      "else",      "end",        "exists",   "false",
                  "foreign",   "from",      "full",      "function",  "grant",      "group",    "having",
                  "if",        "in",        "index",     "inner",     "insert",     "intersect", "into",
                  "is",        "join",      "key",       "left",      "like",       "limit",    "not",
                  "null",      "offset",    "on",        "or",        "order",      "outer",    "over",
                  "partition", "primary",   "procedure", "references", "replace",   "return",   "returns",
                  "revoke",    "right",     "rollback",  "select",    "set",        "table",    "then",
                  "transaction", "trigger", "true",      "truncate",  "union",      "unique",   "update",
                  "using",     "values",    "view",      "when",      "where",      "with",     "window"};
    p.builtinTypes = {"bigint", "blob",    "boolean", "char",    "date",     "datetime", "decimal", "double",
                      "float",  "int",     "integer", "json",    "jsonb",    "numeric",  "real",    "serial",
                      "smallint", "text",  "time",    "timestamp", "timestamptz", "uuid", "varchar"};
    // SELECT, Select and select are the same word in SQL. Both word sets are written in lower
    // case, and new entries should follow suit.
    p.caseInsensitiveKeywords = true;
    p.dashDashComments = true;
    p.blockComments = true;
    // SQL puts a quote inside a string by doubling it: 'it''s' is one string, not two.
    p.singleQuote = SingleQuote::sqlString;
    p.backtick = Backtick::identifier;
    p.stringsSpanLines = true;
    // Standard SQL uses double quotes for names, so "order" in quotes is a column or table and not
    // text.
    p.doubleQuoteIsIdentifier = true;
    p.atToken = AtToken::variable;
    return p;
}

// A blend of words from several brace languages, for sources without a profile of their own. A
// word that is a keyword in one of them counts as one in the others.
CodeProfile genericCLikeProfile()
{
    CodeProfile p;
    p.keywords = {"abstract", "as",       "async",   "await",     "break",     "case",     "catch",   "class",
                  "companion", "const",   "continue", "data",     "default",   "do",       "else",    "enum",
                  "extends",  "false",    "final",   "finally",   "for",       "fun",      "function", "if",
                  "implements", "import", "in",      "instanceof", "interface", "internal", "is",     "let",
                  "namespace", "new",     "null",    "object",    "override",  "package",  "private", "protected",
                  "public",   "return",   "sealed",  "static",    "struct",    "super",    "switch",  "this",
                  "throw",    "throws",   "true",    "try",       "using",     "val",      "var",     "void",
                  "when",     "while",    "yield"};
    p.builtinTypes = {"boolean", "byte", "char", "double", "float", "int", "long", "short", "string"};
    p.slashComments = true;
    p.blockComments = true;
    // Quote style varies among these languages, so single quotes take text of any length rather
    // than one character.
    p.singleQuote = SingleQuote::string;
    p.atToken = AtToken::attribute;
    p.capitalizedTypes = true;
    p.dollarInIdentifiers = true;
    return p;
}

// The fallback for script languages with # comments. It sets no builtin lists, so words outside
// the keywords have just capitalizedTypes to class them.
CodeProfile genericScriptProfile()
{
    CodeProfile p;
    p.keywords = {"alias",  "and",   "begin",  "break",  "case",   "class",  "def",    "defined", "do",
                  "else",   "elsif", "end",    "ensure", "false",  "for",    "function", "if",    "in",
                  "module", "my",    "next",   "nil",    "not",    "or",     "redo",   "require", "rescue",
                  "retry",  "return", "self",  "sub",    "super",  "then",   "true",   "undef",  "unless",
                  "until",  "use",   "when",   "while",  "yield"};
    p.hashComments = HashComment::anywhere;
    p.singleQuote = SingleQuote::string;
    p.capitalizedTypes = true;
    return p;
}

} // namespace

// The result points to a table that lives until the program exits: the caller must not delete it
// and may keep it. It is null for languages that have no profile here, so test it before building
// a CodeLexer, whose constructor takes a reference.
const CodeProfile *CodeProfile::profile(SyntaxLanguage language)
{
    // Each table is built on the first request for it; function-local statics make that thread-safe.
    switch (language) {
    case SyntaxLanguage::swift: {
        // Each case has its own braces so that the ten statics can share a name. The pointer is
        // the same on each call for a language.
        static const CodeProfile profile = swiftProfile();
        return &profile;
    }
    case SyntaxLanguage::typeScript: {
        static const CodeProfile profile = typeScriptProfile();
        return &profile;
    }
    case SyntaxLanguage::python: {
        static const CodeProfile profile = pythonProfile();
        return &profile;
    }
    case SyntaxLanguage::rust: {
        static const CodeProfile profile = rustProfile();
        return &profile;
    }
    case SyntaxLanguage::go: {
        static const CodeProfile profile = goProfile();
        return &profile;
    }
    case SyntaxLanguage::cFamily: {
        static const CodeProfile profile = cFamilyProfile();
        return &profile;
    }
    case SyntaxLanguage::shell: {
        static const CodeProfile profile = shellProfile();
        return &profile;
    }
    case SyntaxLanguage::sql: {
        static const CodeProfile profile = sqlProfile();
        return &profile;
    }
    case SyntaxLanguage::genericCLike: {
        static const CodeProfile profile = genericCLikeProfile();
        return &profile;
    }
    case SyntaxLanguage::genericScript: {
        static const CodeProfile profile = genericScriptProfile();
        return &profile;
    }
    // These languages are spelled out instead of using default, so a compiler that checks enum
    // switches can point out a newly added language left unhandled.
    case SyntaxLanguage::plainText:
    case SyntaxLanguage::markup:
    case SyntaxLanguage::css:
    case SyntaxLanguage::scss:
    case SyntaxLanguage::json:
    case SyntaxLanguage::yaml:
        break;
    }
    // Also reached if the value matches none of the cases.
    return nullptr;
}

} // namespace brindlemoor
