/*
 * Checks how Loc turns French texts into English, using two small JSON tables written to a
 * temporary folder for each test. start() builds a Loc on the fixture's TranslationService and
 * hands it the files, after which many checks go through Loc's static functions. t() and english()
 * look up whole texts, while translate_message() also matches sentences with values in them, line
 * by line and half by half. Other tests cover choosing, saving and switching the language, and the
 * walk over a control tree.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/i18n/translatable_control.hpp"
#include "game/text/loc.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace velmora;
using game::Loc;
using velmora::test::TempDir;

namespace {

const char* ENGLISH_UI = R"({
  "%s quitte l'équipe.": "%s leaves the party.",
  "Tu as reçu %d sivres.": "You received %d sivres.",
  "Vitesse : %f": "Speed: %f",
  "Vitesse %f fois plus grande.": "Speed %f times higher.",
  "%s a été envoyé à ta banque.": "%s was sent to your bank.",
  "Tu obtiens %s.": "You get %s.",
  "%s : %d": "%s: %d",
  "%s vend %s pour %d sivres.": "%s sells %s for %d sivres.",
  "Bonus de %d%% sur %s.": "%d%% bonus on %s.",
  "%s défie %s !": "%s challenges %s to a duel %s!",
  "Connexion perdue.": "Connection lost.",
  "Réessaie plus tard.": "Try again later.",
  "Bonjour": "Hello",
  "Identique": "Identique",
  "Vide": ""
})";
const char* ENGLISH_ITEMS = R"({
  "Or": "Gold",
  "Orbe de feu": "Fire orb",
  "Épée d'apprenti": "Apprentice sword",
  "Bouclier": "Shield",
  "Bonjour": "Hi there"
})";

// A tree-less control that records what the translation put back.
class FakeControl : public engine::Node, public engine::TranslatableControl {
public:
    FakeControl(std::string name, bool entry, bool off) : Node(std::move(name)), _entry(entry), _off(off) {}
    std::map<TextRole, std::string> texts;
    bool auto_translate_switched_off() const override { return _off; }
    bool is_text_entry() const override { return _entry; }
    std::optional<std::string> control_text(TextRole role) const override {
        auto it = texts.find(role);
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
    void set_control_text(TextRole role, std::string text) override { texts[role] = std::move(text); }

private:
    bool _entry;
    bool _off;
};

class LocTest : public ::testing::Test {
protected:
    TempDir dir;
    // Declared before loc so that it is destroyed after it: loc is built on this service.
    engine::TranslationService service;
    std::unique_ptr<Loc> loc;

    void SetUp() override {
        std::ofstream(dir.path / "ui.json") << ENGLISH_UI;
        std::ofstream(dir.path / "items.json") << ENGLISH_ITEMS;
    }

    Loc::Setup setup(bool display = true, std::string system = "en") {
        Loc::Setup s;
        s.has_display = display;
        s.system_language = system;
        s.settings_file = dir.path / "language.cfg";
        // missing.json is never written. Its place between the two real files shows that a missing
        // one neither stops the later file from loading nor gets reported.
        s.files = std::vector<std::pair<std::string, std::vector<fs::path>>>{
            {"en", {dir.path / "ui.json", dir.path / "missing.json", dir.path / "items.json"}}};
        return s;
    }

    Loc& start(bool display = true, std::string system = "en") {
        // The new Loc is built before the assignment destroys the old one, so a test that starts
        // twice calls loc.reset() first to avoid having two on the same service.
        loc = std::make_unique<Loc>(service);
        loc->start(setup(display, system));
        return *loc;
    }
};

}  // namespace

TEST_F(LocTest, FrenchLeavesEveryTextAsItIs) {
    start(true, "fr");
    EXPECT_EQ(loc->language(), "fr");
    EXPECT_EQ(Loc::t("Bonjour"), "Bonjour");
    EXPECT_EQ(Loc::translate_message("Lina quitte l'équipe."), "Lina quitte l'équipe.");
    EXPECT_EQ(Loc::english("Bonjour"), "Hi there") << "english() reads the English table in French too";
    EXPECT_EQ(Loc::english("Inconnu"), "");
    EXPECT_EQ(Loc::source_of("Hello"), "Hello");
}

TEST_F(LocTest, TablesSkipEmptyAndIdenticalValuesAndLaterFilesWin) {
    start();
    EXPECT_EQ(Loc::t("Bonjour"), "Hi there");
    EXPECT_EQ(Loc::t("Identique"), "Identique");
    EXPECT_EQ(Loc::t("Vide"), "Vide");
    EXPECT_EQ(Loc::t("Sans entrée"), "Sans entrée");
    EXPECT_EQ(Loc::english("Sans entrée"), "");
}

TEST_F(LocTest, ServerSentencesComeBackInEnglishWithTheirValues) {
    start();
    // Each value is cut out of the French sentence, translated if it is a known item and put into
    // the English one. "Épée d'apprenti a été envoyé à ta banque." gives the value "Épée
    // d'apprenti", which becomes "Apprentice sword". For the duel, "Lina" and "Marc" fill two of
    // three places, and the empty third leaves the space before the "!".
    struct Case {
        const char* french;
        const char* english;
    } cases[] = {
        {"Lina quitte l'équipe.", "Lina leaves the party."},
        {"Tu as reçu -250 sivres.", "You received -250 sivres."},
        {"Vitesse 12.5 fois plus grande.", "Speed 12.5 times higher."},
        {"Épée d'apprenti a été envoyé à ta banque.", "Apprentice sword was sent to your bank."},
        // A list value: each known item translated, separators kept, " et " becomes " and ".
        {"Tu obtiens Or, Bouclier et Orbe de feu.", "You get Gold, Shield and Fire orb."},
        {"Tu obtiens Or, Caillou et Pierre.", "You get Gold, Caillou and Pierre."},
        {"Tu obtiens Caillou et Pierre.", "You get Caillou et Pierre."},
        // A known word inside another item's name is never replaced on its own.
        {"Tu obtiens Orbe noire et Or.", "You get Orbe noire and Gold."},
        {"Tu obtiens Orbe de feu.", "You get Fire orb."},
        {"Bonus de 15% sur Or.", "15% bonus on Gold."},
        // More placeholders in the English text than values: the extra ones stay empty.
        {"Lina défie Marc !", "Lina challenges Marc to a duel !"},
        // Whole-text entries win over patterns; unknown texts stay French.
        {"Connexion perdue.", "Connection lost."},
        {"Rien à voir ici.", "Rien à voir ici."},
        {"Lina : 12", "Lina : 12"},  // its anchor is too short to make a pattern
        {"   ", "   "},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(Loc::translate_message(c.french), c.english) << c.french;
}

TEST_F(LocTest, LinesAndSentenceHalvesTranslateOnlyWhenEveryPartDoes) {
    start();
    // Lines are independent: the last one has no entry and stays French while the other two
    // change. Two sentences on one line are all or nothing, as the checks below show.
    EXPECT_EQ(Loc::translate_message("Connexion perdue.\nLina quitte l'équipe.\nÀ bientôt"),
              "Connection lost.\nLina leaves the party.\nÀ bientôt");
    // The right half keeps its leading space: it translates through a pattern that starts
    // with a text placeholder, never through a whole-text entry.
    EXPECT_EQ(Loc::translate_message("Connexion perdue. Lina quitte l'équipe."),
              "Connection lost. Lina leaves the party.");
    // Both sentences have whole-text entries, yet the right half is looked up as " Réessaie plus
    // tard." with its space, finds nothing, and so the left half stays French too.
    EXPECT_EQ(Loc::translate_message("Connexion perdue. Réessaie plus tard."), "Connexion perdue. Réessaie plus tard.");
}

TEST_F(LocTest, TwoSentencesOfWhichOnlyOneTranslatesStayFrench) {
    start();
    EXPECT_EQ(Loc::translate_message("Connexion perdue. Pas de chance."), "Connexion perdue. Pas de chance.");
}

TEST_F(LocTest, FillingAndEscaping) {
    // No start() is needed here. "%%" prints one percent sign and uses up no value, so "50" goes
    // to %d and the last %s gets nothing, which leaves the trailing space.
    EXPECT_EQ(Loc::fill("%s has %d%% of %s", {"Lina", "50"}), "Lina has 50% of ");
    EXPECT_EQ(Loc::fill("%-5.2f left", {"3.5"}), "3.5 left") << "widths are not applied";
    EXPECT_EQ(Loc::regex_escape("a.b-c/(d)\n"), "a\\.b\\-c\\/\\(d\\)\\n");
}

TEST_F(LocTest, LongAndHostileTextsReturnSafely) {
    start();
    std::string huge(100'000, 'a');
    EXPECT_EQ(Loc::translate_message(huge), huge);
    std::string many_sentences;
    for (int i = 0; i < 20'000; ++i) many_sentences += "Lina. ";
    EXPECT_EQ(Loc::translate_message(many_sentences), many_sentences);
    // Within the matching length: a text that makes the three-value pattern backtrack.
    std::string tricky;
    // Every " vend " is a possible end for the first value of "%s vend %s pour %d sivres.", and
    // "abc" can never be the number, so a matcher may try them all before giving up. The text must
    // come back unchanged.
    for (int i = 0; i < 250; ++i) tricky += "x vend ";
    tricky += "pour abc sivres.";
    EXPECT_EQ(Loc::translate_message(tricky), tricky);
    // A player-typed value with a real sentence around it still translates.
    std::string typed = std::string(1500, 'z') + " quitte l'équipe.";
    EXPECT_EQ(Loc::translate_message(typed), std::string(1500, 'z') + " leaves the party.");
}

TEST_F(LocTest, StartUpLanguageChoice) {
    {
        start(true, "fr");
        EXPECT_EQ(loc->language(), "fr");
        loc.reset();
        // Both starts use the same folder, so this also shows that start() does not save what it
        // picked: a saved "fr" would have won here.
        start(true, "de");
        EXPECT_EQ(loc->language(), "en") << "any system language but French gives English";
    }
    engine::ConfigFile cfg;
    cfg.set_value("language", "code", "en");
    ASSERT_TRUE(cfg.save(dir.path / "language.cfg"));
    loc.reset();
    start(true, "fr");
    EXPECT_EQ(loc->language(), "en") << "the saved choice wins over the system";
    loc.reset();
    // language.cfg still says "en" here and the system does too, so the missing display outranks
    // both.
    start(false, "en");
    EXPECT_EQ(loc->language(), "fr") << "a process without a display stays French";
    EXPECT_EQ(service.locale(), "fr");
    EXPECT_TRUE(service.tables().empty());

    cfg.set_value("language", "code", "xx");
    ASSERT_TRUE(cfg.save(dir.path / "language.cfg"));
    loc.reset();
    start(true, "fr");
    EXPECT_EQ(loc->language(), "fr") << "an unknown saved code counts as no choice";
}

TEST_F(LocTest, SetLanguageSavesSwitchesAndSkipsNoChanges) {
    start(true, "fr");
    std::vector<std::string> seen;
    loc->language_changed.connect([&](std::string code) { seen.push_back(code); });
    // Neither call may write the file or raise language_changed: "xx" is not a known language and
    // "fr" is already set. That is why seen ends with just two codes.
    loc->set_language("xx");
    loc->set_language("fr");
    EXPECT_FALSE(fs::exists(dir.path / "language.cfg")) << "picking the current language writes nothing";
    loc->set_language("en");
    EXPECT_EQ(service.locale(), "en");
    EXPECT_EQ(service.translate("Bonjour"), "Hi there");
    EXPECT_EQ(Loc::translate_message("Lina quitte l'équipe."), "Lina leaves the party.");
    engine::ConfigFile cfg;
    ASSERT_TRUE(cfg.load(dir.path / "language.cfg"));
    EXPECT_EQ(cfg.get_value("language", "code"), "en");
    loc->set_language("fr");
    EXPECT_EQ(Loc::translate_message("Lina quitte l'équipe."), "Lina quitte l'équipe.");
    EXPECT_EQ(seen, (std::vector<std::string>{"en", "fr"}));
}

TEST_F(LocTest, UnreadableTableIsReportedAndSkipped) {
    // Valid JSON, but an array rather than an object, so the table is refused and logged. Without
    // it "Bonjour" falls back to the "Hello" of ui.json.
    std::ofstream(dir.path / "items.json") << "[1, 2]";
    engine::set_log_console(false);
    engine::LogCapture log;
    start();
    engine::set_log_console(true);
    EXPECT_TRUE(log.contains("Loc : fichier de traduction illisible (" + (dir.path / "items.json").string() + ")."));
    EXPECT_FALSE(log.contains("missing.json"));
    EXPECT_EQ(Loc::t("Bonjour"), "Hello") << "the other files still load";
}

// In English, a control showing "Hi there" gets "Bonjour" back. The walk decides per control and
// role: a text entry keeps its Text but not its Placeholder, and a switched-off child is left
// alone although its parent changes. root owns the three controls, so the raw pointers last as
// long as it does.
TEST_F(LocTest, RetranslateTreePutsSourcesBackWhereControlsAllowIt) {
    start();
    engine::Node root("Screen");
    auto* label = root.add_child(std::make_unique<FakeControl>("Label", false, false));
    auto* entry = root.add_child(std::make_unique<FakeControl>("Entry", true, false));
    auto* fixed = label->add_child(std::make_unique<FakeControl>("Fixed", false, true));
    using Role = engine::TranslatableControl::TextRole;
    label->texts = {{Role::Text, "Hi there"}, {Role::Tooltip, "Connection lost."}};
    entry->texts = {{Role::Text, "Hi there"}, {Role::Placeholder, "Try again later."}};
    fixed->texts = {{Role::Text, "Hi there"}};
    loc->retranslate_tree(&root);
    EXPECT_EQ(label->texts[Role::Text], "Bonjour");
    EXPECT_EQ(label->texts[Role::Tooltip], "Connexion perdue.");
    EXPECT_EQ(entry->texts[Role::Text], "Hi there") << "what the user typed stays";
    EXPECT_EQ(entry->texts[Role::Placeholder], "Réessaie plus tard.");
    EXPECT_EQ(fixed->texts[Role::Text], "Hi there");
}
