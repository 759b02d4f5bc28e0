# Tests of text helpers and the syntax engine: encodings, graphemes, lexers, highlighter, tab expansion, fuzzy matching.
target_sources(BrindlemoorCoreTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CodeLexerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommitMessageFormattingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FuzzyMatcherTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LongLineTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkupLexersTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyntaxHighlighterTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyntaxTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyntaxTestSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/TabExpandedTextTests.cpp
)
