/*
 * Compiles patterns and runs them over UTF-8 text, either against the whole text or as a search
 * for the first or all matches. Compiling and matching both report failure through an empty
 * result, so results are tested before they are dereferenced. Matches carry begin and end offsets
 * into the searched string.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/i18n/text_pattern.hpp"

using namespace velmora::engine;

TEST(TextPattern, MatchesWholeTextWithCaptures) {
    auto p = TextPattern::compile("(\\w+) a gagné (-?[0-9]+) sivres\\.");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->group_count(), 2);
    auto m = p->match_whole("Lina a gagné -12 sivres.");
    ASSERT_TRUE(m);
    // Index 0 is the first group, not the whole match as in std::smatch.
    EXPECT_EQ((*m)[0], "Lina");
    EXPECT_EQ((*m)[1], "-12");
    EXPECT_FALSE(p->match_whole("Lina a gagné 12 sivres. Bravo"));
    EXPECT_FALSE(p->match_whole("Oh. Lina a gagné 12 sivres."));
}

TEST(TextPattern, RefusesBadPatternsWithAReason) {
    std::string error;
    EXPECT_FALSE(TextPattern::compile("(unclosed", {}, &error));
    EXPECT_FALSE(error.empty());
}

TEST(TextPattern, SearchAllFindsEveryPlaceholder) {
    auto p = TextPattern::compile("%[-+0-9.]*[sdfi%]");
    ASSERT_TRUE(p);
    std::string text = "%s a %d ans, %5.2f%% et %%";
    // Each search resumes where the last match ended, so "%5.2f%%" gives two matches, "%5.2f" and
    // then "%%".
    auto all = p->search_all(text);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(text.substr(all[2].begin, all[2].end - all[2].begin), "%5.2f");
    EXPECT_EQ(text.substr(all[3].begin, all[3].end - all[3].begin), "%%");
}

TEST(TextPattern, HostileTextsEndAsNoMatchInsteadOfHangingOrOverflowing) {
    // Nested repetition backtracks exponentially; the step limit ends it.
    auto nested = TextPattern::compile("(a+)+b");
    ASSERT_TRUE(nested);
    // With no b to end on, the ways to split forty letters between the two repetitions double with
    // each letter.
    EXPECT_FALSE(nested->match_whole(std::string(40, 'a')));

    // A lazy run with a look-ahead per character over a very long line.
    auto lazy = TextPattern::compile("((?:(?!\\. )[^\\n])+?) dit : ((?:(?!\\. )[^\\n])+?) !");
    ASSERT_TRUE(lazy);
    std::string long_text(100'000, 'x');
    EXPECT_FALSE(lazy->match_whole(long_text));
    std::string matching = std::string(5000, 'y') + " dit : salut !";
    auto m = lazy->match_whole(matching);
    // Either it matched within the limit or it gave up; it must not crash.
    if (m) {
        EXPECT_EQ((*m)[1], "salut");
    }
}

TEST(TextPattern, InvalidUtf8SubjectIsMatchedWhereValid) {
    auto p = TextPattern::compile("b+");
    ASSERT_TRUE(p);
    // The literal is split because b is a hex digit: written together, the escape \xfe would
    // swallow the letters after it.
    std::string text =
        "a\xff\xfe"
        "bbb";
    auto m = p->search(text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->end - m->begin, 3u);
    // A lone lead byte is an incomplete character and must give no match, not an error.
    EXPECT_FALSE(p->match_whole("\xc3"));
}
