#pragma once
// The game's translation singleton. Every text of the game is a French source; English is
// the one translation. Loc loads the English tables at start, picks a client's language
// (its saved choice, else the system's), switches it at run time, and translates French
// sentences that the server built with values filled in, by matching them against the
// placeholders of the table's sources. A process without a display (the dedicated server)
// always stays in French, so everything it sends is French and each client translates what
// it receives. Created with the other singletons before any scene; main thread, every peer.
//
// The static `t`, `translate_message`, `english` and `source_of` work on the running
// instance and give the text back unchanged when there is none, so rule classes can call
// them without holding the node.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/i18n/text_pattern.hpp"
#include "engine/i18n/translation_service.hpp"
#include "engine/i18n/translation_table.hpp"

namespace velmora::game {

class Loc : public engine::Node {
public:
    // Language code and the name the language picker shows, in picker order.
    static const std::vector<std::pair<std::string, std::string>> LANGUAGES;
    // Language code and its tables (packaged paths), in load order: a later file wins.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> TRANSLATION_FILES;
    // The language setting file, in the per-user folder.
    static constexpr std::string_view SAVE_PATH = "language.cfg";
    // A placeholder in a source text.
    static constexpr std::string_view FORMAT_SPEC = "%[-+0-9.]*[sdfi%]";
    // Server sentences can hold what a player typed. Texts longer than this are only
    // looked up whole; lines and sentence halves longer than MATCH_LENGTH_MAX are looked up
    // whole but never matched against the patterns; at most MAX_SENTENCE_SPLITS ". " splits
    // are tried per line. Real sentences stay far below all three.
    static constexpr size_t MESSAGE_LENGTH_MAX = 8192;
    static constexpr size_t MATCH_LENGTH_MAX = 2048;
    static constexpr int MAX_SENTENCE_SPLITS = 16;

    struct Setup {
        bool has_display = true;
        // The operating system's language; nothing asks the system.
        std::optional<std::string> system_language;
        // Empty: SAVE_PATH in the per-user folder.
        std::filesystem::path settings_file;
        // Replaces TRANSLATION_FILES with files on disk (tools and tests).
        std::optional<std::vector<std::pair<std::string, std::vector<std::filesystem::path>>>> files;
    };

    explicit Loc(engine::TranslationService& service = engine::TranslationService::shared());
    ~Loc() override;

    // Builds the tables and applies the start-up language.
    void start();
    void start(const Setup& setup);

    static Loc* current();

    static std::string t(std::string_view text);
    static std::string translate_message(std::string_view text);
    static std::string english(std::string_view text);
    static std::string source_of(std::string_view text);

    const std::string& language() const { return _language; }
    // Does nothing for an unknown code or the current one; else saves the choice and
    // switches. A failed save is not reported: the switch still happens.
    void set_language(const std::string& code);
    // Puts the French sources back on every translated control under `root`, so that the
    // next switch shows the new language (the character screen calls it before switching).
    void retranslate_tree(engine::Node* root);

    static bool is_language(std::string_view code);

    engine::Signal<std::string> language_changed;

    // A translated template with its captured values put back in place, and a text made
    // literal inside a pattern: the passive and paragon texts build their own templates.
    static std::string fill(std::string_view translated, const std::vector<std::string>& values);
    static std::string regex_escape(std::string_view text);
    size_t template_count() const { return _templates.size(); }

private:
    // The pieces of translate_message.
    std::string _translate_message(std::string_view text);
    std::optional<std::string> _from_template(std::string_view text);
    void _build_templates();
    std::string _translate_value(const std::string& value) const;

    struct Template {
        engine::TextPattern pattern;
        std::string translated;
        std::string anchor;
        long rank = 0;
    };

    void _build_tables(const Setup& setup);
    void _apply_language(const std::string& code);
    const engine::TranslationTable* _current_table() const;
    const engine::TranslationTable* _table_of(std::string_view code) const;
    const std::string* _exact(std::string_view text) const;
    std::optional<std::string> _translate_whole(std::string_view text);
    std::string _source_of(std::string_view text);

    engine::TranslationService& _service;
    std::vector<std::shared_ptr<engine::TranslationTable>> _tables;
    std::string _language = "fr";
    std::filesystem::path _settings_file;
    std::vector<Template> _templates;
    bool _templates_built = false;
    std::unordered_map<std::string, std::string> _reverse;
};

}  // namespace velmora::game
