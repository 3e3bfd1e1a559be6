/*
 * Runs SplitShellWords over a table of command lines and compares the words it gives, covering
 * blanks, both kinds of quotes, backslashes and lines that end too early.
 */
#include <gtest/gtest.h>

#include "platform/shell_words.h"

namespace {

using Words = std::vector<std::string>;

struct WordsCase {
  const char* line;
  // nullopt means the line cannot be split, as with an open quote or a trailing backslash; an
  // empty list means it holds no words.
  std::optional<Words> words;
};

class ShellWordsTest : public testing::TestWithParam<WordsCase> {};

TEST_P(ShellWordsTest, Splits) {
  EXPECT_EQ(platform::SplitShellWords(GetParam().line), GetParam().words) << GetParam().line;
}

// A pair of quotes makes a word even with nothing between them, so '' "" gives two.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellWordsTest,
    testing::Values(
        WordsCase{"", Words{}}, WordsCase{"   \t ", Words{}},
        WordsCase{"/usr/bin/panel", Words{"/usr/bin/panel"}},
        WordsCase{"  /opt/p  --full   screen ", Words{"/opt/p", "--full", "screen"}},
        WordsCase{"'/opt/my app/run' -x", Words{"/opt/my app/run", "-x"}},
        WordsCase{"\"/opt/my app/run\" \"a b\"", Words{"/opt/my app/run", "a b"}},
        WordsCase{"a\\ b c", Words{"a b", "c"}},
        WordsCase{"'it''s'", Words{"its"}},
        WordsCase{"\"say \\\"hi\\\" \\n $HOME\"", Words{"say \"hi\" \\n $HOME"}},
        WordsCase{"'no $expansion * ~'", Words{"no $expansion * ~"}},
        WordsCase{"pre\"mid dle\"post", Words{"premid dlepost"}},
        WordsCase{"'' \"\"", Words{"", ""}},
        WordsCase{"a\\\nb", Words{"ab"}},
        WordsCase{"'open", std::nullopt}, WordsCase{"\"open", std::nullopt},
        WordsCase{"trailing\\", std::nullopt}));

}  // namespace
