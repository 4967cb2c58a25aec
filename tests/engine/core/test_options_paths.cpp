/*
 * Exercises the text-facing helpers of the engine core: command line lookup, strict option
 * parsing, packaged path normalization, config text and variant conversions. Several tests run
 * tables that pair an input with its expected result or a refusal, and a refusal shows up as an
 * empty optional. The data root is shared by the whole process, so the path test changes it and
 * then sets it back to VELMORA_DATA_DIR.
 */
#include <gtest/gtest.h>

#include "engine/core/command_line.hpp"
#include "engine/core/config_file.hpp"
#include "engine/core/option_parser.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/variant.hpp"

using namespace velmora::engine;

TEST(CommandLine, SplitsEngineAndUserOptionsAndResolvesRepeats) {
    // Seven arguments split into three engine options and four user options. Both --port entries
    // are kept, so a repeat is resolved when it is looked up, not when it is stored.
    CommandLine cl({"--headless", "--port=7000", "--user-dir=/tmp/u", "--port=7001", "--test-client",
                    "--server=ws://a:1", "--quit-after=5"});
    EXPECT_EQ(cl.engine_args(), (std::vector<std::string>{"--headless", "--user-dir=/tmp/u", "--quit-after=5"}));
    EXPECT_EQ(cl.user_args().size(), 4u);
    // For a repeated option last_value gives 7001 and first_value gives 7000, and int_value
    // follows the last one. The name is found with or without its leading dashes.
    EXPECT_EQ(cl.last_value("--port"), "7001");
    EXPECT_EQ(cl.first_value("port"), "7000");
    EXPECT_EQ(cl.int_value("--port"), 7001);
    EXPECT_TRUE(cl.has("--test-client"));
    EXPECT_FALSE(cl.has("--test"));  // a prefix of an option is not the option
    // A bare flag is present but has no value, so has() and last_value() must be asked separately.
    EXPECT_FALSE(cl.last_value("--test-client").has_value());
    EXPECT_EQ(cl.last_value("--server"), "ws://a:1");
}

TEST(CommandLine, IntValueRejectsJunk) {
    // In order: an empty value, digits followed by a letter, a number too large even for 64 bits,
    // and no value at all. Each gives an empty optional, not zero or a partial 12.
    for (const char* bad : {"--port=", "--port=12x", "--port=99999999999999999999", "--port"}) {
        CommandLine cl({bad});
        EXPECT_FALSE(cl.int_value("--port").has_value()) << bad;
    }
}

// "--name value" reads as "--name=value"; whatever the program does not know is refused by name.
TEST(OptionParser, AcceptsBothFormsAndRefusesUnknownOrMisshapenOptions) {
    // The boolean says whether the option takes a value. It decides if the next argument is
    // consumed, as in "--port 7796", and if "=1" after the name is an error.
    const OptionParser::Option known[] = {{"--port", true}, {"--headless", false}, {"--user-dir", true}};
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> parsed;  // empty with an error
        std::string error;
    } cases[] = {
        {{"--port", "7796", "--headless"}, {"--port=7796", "--headless"}, ""},
        {{"--port=7796", "--user-dir", "/tmp/a b"}, {"--port=7796", "--user-dir=/tmp/a b"}, ""},
        {{"--user-dir==x"}, {"--user-dir==x"}, ""},
        {{"--prot=7796"}, {}, "option inconnue « --prot=7796 »"},
        {{"7796"}, {}, "option inconnue « 7796 »"},
        {{"--port"}, {}, "l'option --port attend une valeur (--port=VALEUR)"},
        {{"--port="}, {}, "l'option --port attend une valeur (--port=VALEUR)"},
        {{"--port", "--headless"}, {}, "l'option --port attend une valeur (--port=VALEUR)"},
        {{"--headless=1"}, {}, "l'option --headless ne prend pas de valeur"},
        {{"--head"}, {}, "option inconnue « --head »"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto cl = OptionParser::parse(c.args, known, error);
        if (c.error.empty()) {
            // ASSERT stops the test here, because the next line dereferences the optional.
            ASSERT_TRUE(cl.has_value()) << c.args[0] << ": " << error;
            EXPECT_EQ(cl->all(), c.parsed);
        } else {
            EXPECT_FALSE(cl.has_value()) << c.args[0];
            EXPECT_EQ(error, c.error);
        }
    }
    std::string error;
    // The two forms may be mixed and repeated. Both become "--port=..." entries, and the later
    // 7001 wins.
    auto cl = OptionParser::parse({"--port", "7000", "--port=7001"}, known, error);
    ASSERT_TRUE(cl);
    EXPECT_EQ(cl->int_value("--port"), 7001);
}

TEST(PackagedPath, NormalizesAndRefusesEscapes) {
    struct Case {
        const char* in;
        const char* out;  // nullptr = refused
    } cases[] = {
        {"Items/poudres/poudre_mineure", "Items/poudres/poudre_mineure"},
        {"data://Items/poudres/poudre_mineure.json", "Items/poudres/poudre_mineure"},
        {"Spells/Class/Brask/BraskSpellbook.json", "Spells/Class/Brask/BraskSpellbook"},
        {"Items/../../etc/passwd", nullptr},
        {"/etc/passwd", nullptr},
        {"", nullptr},
        {"Items//x", nullptr},
        {"Items\\x", nullptr},
    };
    for (auto& c : cases) {
        auto got = normalize_packaged_path(c.in);
        if (c.out) {
            ASSERT_TRUE(got.has_value()) << c.in;
            EXPECT_EQ(*got, c.out);
        } else {
            EXPECT_FALSE(got.has_value()) << c.in;
        }
    }
    set_data_root("/srv/data");
    // The root is joined with the normalized path and .json is put back: "Items/a" becomes
    // /srv/data/Items/a.json.
    EXPECT_EQ(packaged_file("Items/a").value(), "/srv/data/Items/a.json");
    // An extension already in the path is kept, so .json is not added after .png.
    EXPECT_EQ(packaged_file("Art/x.png", ".json").value(), "/srv/data/Art/x.png");
    set_data_root(VELMORA_DATA_DIR);
}

TEST(ConfigFile, RoundTripsSectionsAndTypes) {
    ConfigFile cfg;
    cfg.parse("; comment\n[langue]\ncode=\"en\"\nvolume = 0.5\n\n[autre]\nplein_ecran=true\nmot=bonjour\n");
    EXPECT_EQ(cfg.get_value("langue", "code"), "en");
    EXPECT_EQ(cfg.get_value("langue", "volume"), 0.5);
    EXPECT_EQ(cfg.get_value("autre", "plein_ecran"), true);
    // A bare word without quotes reads as a string.
    EXPECT_EQ(cfg.get_value("autre", "mot"), "bonjour");
    EXPECT_EQ(cfg.get_value("autre", "absent", 3), 3);
    ConfigFile again;
    // Reading back the written text ties to_text and parse together: quoting and section order
    // must survive the trip.
    again.parse(cfg.to_text());
    EXPECT_EQ(again.get_value("langue", "code"), "en");
    EXPECT_EQ(again.sections(), (std::vector<std::string>{"langue", "autre"}));
}

TEST(VariantHelpers, ColoursAndVectorsAsRecordsStoreThem) {
    Color fallback{0.2, 0.3, 0.4, 0.5};
    Color c = variant_to_color(Variant{{"r", 1}}, fallback);
    // Green and blue come from the fallback, but a missing alpha becomes 1.0, not the fallback's
    // 0.5.
    EXPECT_TRUE(c.is_near({1, 0.3, 0.4, 1.0}));
    // A null variant gives the whole fallback, its alpha included.
    EXPECT_TRUE(variant_to_color(Variant(), fallback).is_near(fallback));
    Variant stored = color_to_variant({0.1, 0.2, 0.3, 0.7});
    // Alpha is not stored, so 0.7 is lost and would read back as 1.0.
    EXPECT_FALSE(stored.contains("a"));
    EXPECT_EQ(variant_to_vec2(vec2_to_variant({3, -4})), Vec2(3, -4));
    EXPECT_EQ(variant_to_vec2(Variant::parse("[1, 2]")), Vec2(1, 2));
    // A fraction is cut, not rounded: 12.9 gives 12. Numeric text and numbers too large for the
    // integer type give the default instead.
    EXPECT_EQ(variant_int(Variant{{"n", 12.9}}, "n"), 12);
    EXPECT_EQ(variant_int(Variant{{"n", "12"}}, "n", -1), -1);
    EXPECT_EQ(variant_int(Variant{{"n", 1e300}}, "n", -1), -1);
}
