// The cleaning every chat line goes through, and the names nobody may take.
#include <gtest/gtest.h>

#include <regex>

#include "engine/core/files.hpp"
#include "game/data/reserved_names.hpp"
#include "game/save/save_manager.hpp"
#include "game/text/chat_text.hpp"

namespace velmora::game {
namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(ChatText, CutsAtCodePointsNeverInsideALetter) {
    struct Case {
        std::string text;
        int max;
        std::string expected;
    } cases[] = {
        {repeat("é", 250), 200, repeat("é", 200)},
        {repeat("a", 199) + "€€", 200, repeat("a", 199) + "€"},
        {"ab\xc3", 200, "ab"},  // a sequence cut by the end of the text
        {"😀😀😀", 2, "😀😀"},
        {"", 200, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChatText::cut(c.text, c.max), c.expected) << c.text;
        EXPECT_LE(ChatText::length(ChatText::cut(c.text, c.max)), c.max);
    }
    EXPECT_EQ(ChatText::length(repeat("é", 250)), 250);
}

TEST(ChatText, ControlsAndDirectionMarksBecomeSpaces) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"a\nb\rc\td", "a b c d"},
        {"\x01\x02", "  "},
        {"x\x7f\xc2\x9fy", "x  y"},
        {"\xe2\x80\xaa\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa9", "    "},
        {"ça va ? 😀", "ça va ? 😀"},
        {"bad\xff"
         "byte",
         "badbyte"},
        {"\xe2\x80\x8b", "\xe2\x80\x8b"},  // a zero-width space is no control
    };
    for (const Case& c : cases) EXPECT_EQ(ChatText::without_controls(c.text), c.expected) << c.text;
}

TEST(ReservedNames, TheServerSenderNameIsRefusedForCharacters) {
    struct Case {
        std::string name;
        bool reserved;
    } cases[] = {
        {"Velmora", true},
        {"velmora", true},
        {"VELMORA", true},
        {"Vel\xe2\x80\x8bmora", true},  // a zero-width space inside
        {"\xef\xbb\xbfVelmora", true},  // a byte-order mark in front
        {"Velmo\xc2\xad"
         "ra",
         true},  // a soft hyphen
        {" Velmora ", true},
        {"\xc2\xa0Velmora\xc2\xa0", true},  // no-break spaces around it
        {"Velmoras", false},
        {"Vel mora", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReservedNames::is_reserved(c.name), c.reserved) << c.name;
        // Invisible characters are refused before the reserved name is even looked at.
        if (c.reserved) {
            EXPECT_FALSE(SaveManager::character_name_error(c.name).empty()) << c.name;
        }
    }
    EXPECT_EQ(SaveManager::character_name_error("Le \"chef\""), "Le nom du personnage contient un caractère interdit.");
    EXPECT_EQ(SaveManager::character_name_error("Arlette"), "");
}

// The chat's sentences carry their colour and weight as tags, filled in after translation:
// an English entry that loses or reorders one breaks the line it colours.
TEST(ChatText, EnglishEntriesKeepTheTagsAndPlaceholdersOfTheirSource) {
    auto table = engine::read_json(std::string(VELMORA_DATA_DIR) + "/lang/en/chat.json");
    ASSERT_TRUE(table && table->is_object());
    const std::regex marks(R"(\[/?(color|b|url|lb)[^\]]*\]|%[-+0-9.]*[sdfi%])");
    const auto marks_of = [&](const std::string& text) {
        std::vector<std::string> out;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), marks); it != std::sregex_iterator(); ++it)
            out.push_back(it->str());
        return out;
    };
    int tagged = 0;
    for (const auto& [source, english] : table->items()) {
        ASSERT_TRUE(english.is_string()) << source;
        if (source.find("[color") != std::string::npos || source.find("[b]") != std::string::npos) ++tagged;
        EXPECT_EQ(marks_of(english.get<std::string>()), marks_of(source)) << source;
    }
    EXPECT_GT(tagged, 10);
}

}  // namespace
}  // namespace velmora::game
