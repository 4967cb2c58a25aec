// Every French text that a player can see must have an English entry: the texts of the
// packaged data (item, set, spell and passive names and descriptions) and the sentences the
// game's code builds for players (refusals, kicks, results). The check reads the sources
// themselves, so a new message without its English entry fails here with its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/variant.hpp"
#include "engine/i18n/translation_service.hpp"
#include "game/text/loc.hpp"

namespace fs = std::filesystem;
using velmora::engine::Variant;

namespace {

const fs::path SOURCE_ROOT = VELMORA_SOURCE_DIR;
const fs::path DATA_ROOT = VELMORA_DATA_DIR;

std::set<std::string> english_sources() {
    std::set<std::string> out;
    for (const auto& [language, files] : velmora::game::Loc::TRANSLATION_FILES) {
        if (language != "en") continue;
        for (const std::string& file : files) {
            auto data = velmora::engine::read_json(DATA_ROOT / file);
            EXPECT_TRUE(data && data->is_object()) << file << " manque ou n'est pas un objet JSON";
            if (!data || !data->is_object()) continue;
            for (auto& [source, value] : data->items())
                if (value.is_string() && !value.get<std::string>().empty()) out.insert(source);
        }
    }
    return out;
}

struct Text {
    std::string where;
    std::string text;
};

// --- packaged data -----------------------------------------------------------------------

// Keys whose text the game shows. `name` and `effect` are shown only for rule tables under
// Resources/ (passives); elsewhere a `name` is an internal key.
bool shown_key(const std::string& key, const std::string& file) {
    static const std::set<std::string> always = {"item_name", "description", "spell_name", "set_name", "display_name"};
    if (always.count(key)) return true;
    return (key == "name" || key == "effect") && file.starts_with("Resources/");
}

void collect_data(const Variant& v, const std::string& key, const std::string& file, std::vector<Text>& out) {
    if (v.is_object()) {
        for (auto& [k, child] : v.items()) collect_data(child, k, file, out);
    } else if (v.is_array()) {
        for (auto& child : v) collect_data(child, key, file, out);
    } else if (v.is_string() && shown_key(key, file) && !v.get<std::string>().empty()) {
        out.push_back({file + " (" + key + ")", v.get<std::string>()});
    }
}

std::vector<Text> data_texts() {
    std::vector<Text> out;
    for (auto& entry : fs::recursive_directory_iterator(DATA_ROOT)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::string rel = fs::relative(entry.path(), DATA_ROOT).generic_string();
        if (rel.starts_with("lang/")) continue;
        if (auto data = velmora::engine::read_json(entry.path(), true)) collect_data(*data, "", rel, out);
    }
    return out;
}

// --- code --------------------------------------------------------------------------------

// One statement's string literals (adjacent ones joined) and its code outside them.
struct Statement {
    std::string code;
    std::vector<std::string> literals;
};

std::vector<Statement> statements_of(const std::string& src) {
    std::vector<Statement> out(1);
    bool joining = false;  // the previous token was a literal: a next one continues it
    for (size_t i = 0; i < src.size(); ++i) {
        char c = src[i];
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            size_t end = src.find("*/", i + 2);
            i = end == std::string::npos ? src.size() : end + 1;
            continue;
        }
        if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"') {  // raw text: never a message
            size_t open = src.find('(', i);
            std::string delim = ")" + src.substr(i + 2, open - i - 2) + "\"";
            size_t end = src.find(delim, open);
            i = end == std::string::npos ? src.size() : end + delim.size() - 1;
            continue;
        }
        if (c == '\'') {
            ++i;
            while (i < src.size() && src[i] != '\'') i += src[i] == '\\' ? 2 : 1;
            continue;
        }
        if (c == '"') {
            std::string lit;
            for (++i; i < src.size() && src[i] != '"'; ++i) {
                if (src[i] == '\\' && i + 1 < src.size()) {
                    char e = src[++i];
                    lit += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    lit += src[i];
                }
            }
            if (joining && !out.back().literals.empty())
                out.back().literals.back() += lit;
            else
                out.back().literals.push_back(lit);
            joining = true;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) joining = false;
        if (c == ';' || c == '{' || c == '}') {
            out.emplace_back();
            continue;
        }
        if (c == '#') {  // preprocessor lines hold file names, not texts
            while (i < src.size() && src[i] != '\n') ++i;
            continue;
        }
        out.back().code += c;
    }
    return out;
}

// Statements that write to the operator's log or to data reports: their French is for
// operators and designers, who read it in French (the drop log of refused network
// messages among them).
bool operator_statement(const std::string& code) {
    for (const char* token : {"log_error", "log_warn", "log_info", "log_debug", "warnings", "issues", "fprintf",
                              "std::printf", "report(", "warn(", "WriteFailureLog", "failures.failed(", "->drop("})
        if (code.find(token) != std::string::npos) return true;
    return false;
}

bool has_french_letter(const std::string& s) {
    for (const char* accent : {"é", "è", "ê", "à", "â", "ç", "ù", "û", "ô", "î", "ï", "É", "À", "«"})
        if (s.find(accent) != std::string::npos) return true;
    return false;
}

// A sentence for a player: words with spaces, ending like a sentence or holding French
// letters. Operator tags ("Serveur dédié : ", "[LOOT] ") are log lines.
bool looks_like_message(const std::string& s) {
    if (s.find(' ') == std::string::npos) return false;
    if (std::count_if(s.begin(), s.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) < 4)
        return false;
    if (s.starts_with("Serveur dédié") || s.starts_with("[") || s.starts_with("Loc :")) return false;
    // Messages start like sentences (a capital or a filled-in value); lower-case texts and
    // fragments are the reasons of data checks, read by designers.
    unsigned char first = static_cast<unsigned char>(s[0]);
    bool capital = (first >= 'A' && first <= 'Z') || s.starts_with("%") || s.starts_with("É") || s.starts_with("À") ||
                   s.starts_with("Ê") || s.starts_with("Ô");
    if (!capital) return false;
    char last = s.back();
    return has_french_letter(s) || last == '.' || last == '!' || last == '?';
}

std::vector<Text> code_texts() {
    std::vector<Text> out;
    for (const char* layer : {"game", "app"}) {
        fs::path root = SOURCE_ROOT / layer;
        if (!fs::exists(root)) continue;
        for (auto& entry : fs::recursive_directory_iterator(root)) {
            auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
            auto src = velmora::engine::read_text(entry.path());
            if (!src) continue;
            std::string rel = fs::relative(entry.path(), SOURCE_ROOT).generic_string();
            for (auto& st : statements_of(*src)) {
                if (operator_statement(st.code)) continue;
                for (auto& lit : st.literals)
                    if (looks_like_message(lit)) out.push_back({rel, lit});
            }
        }
    }
    return out;
}

std::string missing_list(const std::vector<Text>& texts, const std::set<std::string>& english) {
    std::set<std::string> seen;
    std::string list;
    for (auto& t : texts) {
        if (english.count(t.text) || !seen.insert(t.text).second) continue;
        list += "  " + t.where + " : \"" + t.text + "\"\n";
    }
    return list;
}

}  // namespace

TEST(LocCoverage, EveryTextOfTheDataHasAnEnglishEntry) {
    std::string missing = missing_list(data_texts(), english_sources());
    EXPECT_TRUE(missing.empty()) << "Textes sans entrée anglaise dans lang/en :\n" << missing;
}

TEST(LocCoverage, EveryMessageOfTheCodeHasAnEnglishEntry) {
    std::string missing = missing_list(code_texts(), english_sources());
    EXPECT_TRUE(missing.empty()) << "Messages sans entrée anglaise dans lang/en :\n" << missing;
}

TEST(LocCoverage, TheScannerFindsMessagesAndSkipsLogLines) {
    auto st = statements_of(
        "send(\"Tu as reçu \" \"%d sivres.\"); // \"commentaire.\"\n"
        "engine::log_error(engine::format_text(\"Fichier endommagé %s\", p));\n"
        "#include \"engine/core/files.hpp\"\n"
        "auto raw = R\"(Texte brut ignoré.)\"; char q = '\"';\n"
        "return \"Serveur dédié : pair %d connecté.\";");
    std::vector<std::string> found;
    for (auto& s : st)
        if (!operator_statement(s.code))
            for (auto& l : s.literals)
                if (looks_like_message(l)) found.push_back(l);
    EXPECT_EQ(found, std::vector<std::string>{"Tu as reçu %d sivres."});
}

// The tables we ship, loaded the way the game loads them, turn the server's sentences into
// English with their values in place.
TEST(LocCoverage, ShippedTablesTranslateServerSentences) {
    velmora::engine::set_data_root(DATA_ROOT);
    velmora::engine::TranslationService service;
    velmora::game::Loc loc(service);
    velmora::game::Loc::Setup setup;
    setup.system_language = "en";
    setup.settings_file = fs::temp_directory_path() / "velmora-loc-coverage-unused.cfg";
    loc.start(setup);
    ASSERT_EQ(loc.language(), "en");
    struct Case {
        const char* french;
        const char* english;
    } cases[] = {
        {"Déconnecté : tu ne t'es pas identifié dans les 5 minutes.",
         "Disconnected: you did not log in within 5 minutes."},
        {"Version différente de celle du serveur (serveur : 1.7.0, toi : 1.6.2). Mets à jour ton jeu.",
         "Your version differs from the server's (server: 1.7.0, yours: 1.6.2). Update your game."},
        {"Trop de tentatives : compte bloqué, réessaie dans 15 min.",
         "Too many attempts: account locked, try again in 15 min."},
        {"Le nom du personnage doit faire entre 2 et 20 caractères.",
         "A character name must be between 2 and 20 characters long."},
        {"Pas assez de points de parangon (-3 disponible(s)).", "Not enough paragon points (-3 available)."},
        {"Connexion au serveur perdue.\nServeur occupé : réessaie dans un instant.",
         "Connection to the server lost.\nServer busy: try again in a moment."},
        {"Une phrase sans traduction.", "Une phrase sans traduction."},
    };
    for (auto& c : cases) EXPECT_EQ(velmora::game::Loc::translate_message(c.french), c.english) << c.french;
    EXPECT_EQ(velmora::game::Loc::t("Épée de l'apprenti"), "Apprentice's Sword");
    EXPECT_EQ(velmora::game::Loc::t("Femme"), "Female");
}
