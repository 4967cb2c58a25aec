/*
 * Translates texts whose keys are the French sources themselves. start builds one table per
 * language, and _apply_language puts only the active one into the service and turns its entries
 * with placeholders into patterns. A message whose values are already filled in is looked up
 * exactly, then matched against those patterns, then tried line by line or as two sentences; what
 * nothing recognises comes back unchanged. A reverse map, built on first use, leads from a
 * translation to its source. The static look-ups work through the current instance and have a
 * plain answer when there is none.
 */
#include "game/text/loc.hpp"

#include <algorithm>
#include <system_error>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/i18n/translatable_control.hpp"

namespace velmora::game {

namespace {

Loc* g_current = nullptr;

const engine::TextPattern& format_spec_pattern() {
    // Compiled once, on first use. The result is dereferenced unchecked, so FORMAT_SPEC must
    // remain a valid pattern.
    static const engine::TextPattern pattern = *engine::TextPattern::compile(Loc::FORMAT_SPEC);
    return pattern;
}

// Counts the bytes that are not UTF-8 continuation bytes, so "é" counts as 1 although it takes two
// bytes.
size_t code_points(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

// The result is a view into the argument and lives no longer than the text behind it.
std::string_view trim(std::string_view text) {
    size_t a = text.find_first_not_of(" \t\r\n\v\f");
    if (a == std::string_view::npos) return {};
    size_t b = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(a, b - a + 1);
}

// A text cut into the pieces between ", " and " et ", with the separators kept, so a list
// can be rebuilt exactly around translated items.
struct ListPieces {
    std::vector<std::string> items;
    std::vector<std::string> separators;  // separators[i] sits between items[i] and items[i+1]
};

// There is one separator fewer than items, and at least one item even for an empty text. "Épée,
// Arc et Bouclier" gives three items with ", " and " et " between them.
ListPieces split_french_list(const std::string& value) {
    static constexpr std::string_view COMMA = ", ";
    static constexpr std::string_view AND = " et ";
    ListPieces out;
    size_t start = 0;
    while (true) {
        size_t comma = value.find(COMMA, start);
        size_t et = value.find(AND, start);
        // npos is the largest value, so the minimum is the nearer separator, or npos when neither
        // is left.
        size_t at = std::min(comma, et);
        if (at == std::string::npos) break;
        std::string_view sep = at == comma ? COMMA : AND;
        out.items.push_back(value.substr(start, at - start));
        out.separators.emplace_back(sep);
        start = at + sep.size();
    }
    out.items.push_back(value.substr(start));
    return out;
}

}  // namespace

// French is a valid choice without a file list of its own, because the source texts are already
// French.
const std::vector<std::pair<std::string, std::string>> Loc::LANGUAGES = {
    {"fr", "Français"},
    {"en", "English"},
};

// clang-format off
const std::vector<std::pair<std::string, std::vector<std::string>>> Loc::TRANSLATION_FILES = {
    {"en",
     {"lang/en/ui.json",
      "lang/en/items.json",
      "lang/en/spells.json",
      "lang/en/misc.json",
      "lang/en/dialogue.json",
      "lang/en/casting.json",
      "lang/en/avatar.json",
      "lang/en/inventory.json",
      "lang/en/menu.json",
      "lang/en/chat.json",
      "lang/en/monsters.json",
      "lang/en/minimap.json",
      "lang/en/spellbook.json",
      "lang/en/hud.json",
      "lang/en/npcs.json",
      "lang/en/settings.json",
      "lang/en/character_windows.json",
      "lang/en/items_equipment.json",
      "lang/en/hardening.json",
      "lang/en/sandbox.json",
      "lang/en/services.json",
      "lang/en/party_trade.json",
      "lang/en/travel_tutorial.json",
      "lang/en/heroes.json",
      "lang/en/bank_auction.json",
      "lang/en/arena_boss.json",
      "lang/en/dungeons.json",
      "lang/en/commands.json"}},
};
// clang-format on

Loc::Loc(engine::TranslationService& service) : Node("Loc"), _service(service) { g_current = this; }

Loc::~Loc() {
    // Uses the service, which must therefore outlive this node, and runs while the tables still
    // exist.
    for (auto& table : _tables) _service.remove_table(table.get());
    // Cleared only if it still points here, so destroying an older instance leaves a newer one
    // current.
    if (g_current == this) g_current = nullptr;
}

Loc* Loc::current() { return g_current; }

bool Loc::is_language(std::string_view code) {
    return std::any_of(LANGUAGES.begin(), LANGUAGES.end(), [code](const auto& l) { return l.first == code; });
}

void Loc::start() { start(Setup()); }

void Loc::start(const Setup& setup) {
    _settings_file = setup.settings_file.empty() ? engine::user_dir() / SAVE_PATH : setup.settings_file;
    // Done even without a display: such a process stays in French, but english() still needs the
    // tables.
    _build_tables(setup);
    if (!setup.has_display) {
        _apply_language("fr");
        return;
    }
    engine::ConfigFile config;
    std::string code;
    if (config.load(_settings_file)) {
        engine::Variant saved = config.get_value("language", "code");
        // A saved code that is not in LANGUAGES is ignored and the system language decides, as on
        // a first start.
        if (saved.is_string() && is_language(saved.get<std::string>())) code = saved.get<std::string>();
    }
    if (code.empty()) {
        std::string system =
            setup.system_language ? *setup.system_language : engine::TranslationService::system_language();
        // Anything but exactly "fr" leads to English, so a system set to "de" starts in English.
        code = system == "fr" ? "fr" : "en";
    }
    _apply_language(code);
}

void Loc::_build_tables(const Setup& setup) {
    // start can run again, so tables from an earlier run are taken out of the service before they
    // are released.
    for (auto& table : _tables) _service.remove_table(table.get());
    _tables.clear();
    std::vector<std::pair<std::string, std::vector<std::filesystem::path>>> files;
    if (setup.files) {
        files = *setup.files;
    } else {
        for (auto& [code, paths] : TRANSLATION_FILES) {
            std::vector<std::filesystem::path> resolved;
            for (auto& p : paths)
                if (auto file = engine::packaged_file(p)) resolved.push_back(*file);
            files.emplace_back(code, std::move(resolved));
        }
    }
    for (auto& [code, paths] : files) {
        auto table = std::make_shared<engine::TranslationTable>(code);
        for (auto& path : paths) {
            std::error_code ec;
            // A missing file is passed over in silence, while one that cannot be read or is not a
            // JSON object is logged. Either way the other files still load.
            if (!std::filesystem::exists(path, ec)) continue;
            std::optional<engine::Variant> data;
            if (auto text = engine::read_text(path)) data = engine::parse_json(*text);
            if (!data || !data->is_object()) {
                engine::log_error(
                    engine::format_text("Loc : fichier de traduction illisible (%s).", path.string().c_str()));
                continue;
            }
            for (auto& [source, value] : data->items()) {
                // A value that is not a string is kept as its JSON text, so the number 12 becomes
                // "12".
                std::string text = value.is_string() ? value.get<std::string>() : engine::dump_json(value);
                // An empty or identical translation is left out, so its look-up misses and the
                // source text is shown.
                if (text.empty() || text == source) continue;
                table->add(source, std::move(text));
            }
        }
        _tables.push_back(std::move(table));
    }
}

const engine::TranslationTable* Loc::_table_of(std::string_view code) const {
    for (auto& table : _tables)
        if (table->locale() == code) return table.get();
    return nullptr;
}

// Gives nullptr in a language without a table, which French is with the built-in file list; exact
// look-ups, reverse look-ups and template building all accept that.
const engine::TranslationTable* Loc::_current_table() const { return _table_of(_language); }

void Loc::_apply_language(const std::string& code) {
    _language = code;
    // Every table leaves the service and only the matching one returns. All of them stay in
    // _tables, so english() works whatever the active language is.
    for (auto& table : _tables) _service.remove_table(table.get());
    for (auto& table : _tables)
        if (table->locale() == code) _service.add_table(table);
    _service.set_locale(code);
    _templates.clear();
    _templates_built = false;
    if (code != "fr") _build_templates();
}

void Loc::set_language(const std::string& code) {
    if (!is_language(code) || code == _language) return;
    engine::ConfigFile config;
    // The result of the save is ignored: if it fails, the language still changes for this run.
    config.set_value("language", "code", code);
    (void)config.save(_settings_file);
    _apply_language(code);
    // The reverse map belongs to the previous language. It is emptied before the signal, so a
    // handler that calls source_of gets one built from the new table.
    _reverse.clear();
    language_changed.emit(code);
}

// --- look-ups -----------------------------------------------------------------------

std::string Loc::t(std::string_view text) {
    Loc* loc = current();
    if (!loc || loc->_language == "fr") return std::string(text);
    return loc->_service.translate(text);
}

// An empty result means there is no English entry; t() differs in returning the text itself.
std::string Loc::english(std::string_view text) {
    Loc* loc = current();
    if (!loc) return {};
    const engine::TranslationTable* table = loc->_table_of("en");
    const std::string* found = table ? table->find(text) : nullptr;
    return found ? *found : std::string();
}

std::string Loc::source_of(std::string_view text) {
    Loc* loc = current();
    return loc ? loc->_source_of(text) : std::string(text);
}

std::string Loc::_source_of(std::string_view text) {
    const engine::TranslationTable* table = _current_table();
    if (!table) return std::string(text);
    if (_reverse.empty()) {
        // Several sources may share one translation: the first one added stays.
        for (auto& entry : table->entries()) _reverse.emplace(entry.translated, entry.source);
    }
    auto it = _reverse.find(std::string(text));
    // Unknown text comes back as it is, so a text that is not one of the translations passes
    // through unharmed.
    return it == _reverse.end() ? std::string(text) : it->second;
}

std::string Loc::translate_message(std::string_view text) {
    Loc* loc = current();
    if (!loc) return std::string(text);
    return loc->_translate_message(text);
}

const std::string* Loc::_exact(std::string_view text) const {
    const engine::TranslationTable* table = _current_table();
    return table ? table->find(text) : nullptr;
}

// Returns nothing instead of the original text when no translation exists, because the sentence
// split has to know that both halves were recognised.
std::optional<std::string> Loc::_translate_whole(std::string_view text) {
    if (const std::string* found = _exact(text)) return *found;
    if (text.size() <= MATCH_LENGTH_MAX)
        if (auto matched = _from_template(text)) return matched;
    return std::nullopt;
}

std::string Loc::_translate_message(std::string_view text) {
    if (_language == "fr" || is_blank(text)) return std::string(text);
    if (const std::string* found = _exact(text)) return *found;
    // Sizes here are bytes, not letters. The look-up before this has no limit; the limits bound
    // the pattern matching and splitting that follow.
    if (text.size() > MESSAGE_LENGTH_MAX) return std::string(text);
    if (text.size() <= MATCH_LENGTH_MAX)
        if (auto matched = _from_template(text)) return *matched;
    // Comes after the template attempt, so a template that itself spans lines gets its chance on
    // the whole text first.
    if (text.find('\n') != std::string_view::npos) {
        std::string out;
        size_t start = 0;
        while (true) {
            size_t nl = text.find('\n', start);
            std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
            // A line holds no newline, so the recursion goes one level deep. Blank lines come back
            // untouched, which keeps the layout.
            out += _translate_message(line);
            if (nl == std::string_view::npos) break;
            out += '\n';
            start = nl + 1;
        }
        return out;
    }
    if (text.size() <= MATCH_LENGTH_MAX) {
        size_t at = text.find(". ");
        for (int tries = 0; at != std::string_view::npos && tries < MAX_SENTENCE_SPLITS; ++tries) {
            std::string_view left = text.substr(0, at + 1);
            // The space stays with the right half: "Fini. Bravo" is tried as "Fini." and " Bravo",
            // so the join adds none and the right half must be known with its leading space.
            std::string_view right = text.substr(at + 1);
            if (auto l = _translate_whole(left)) {
                // Both halves must be recognised, otherwise the next ". " is tried, so this step
                // never returns a half-translated pair.
                if (auto r = _translate_whole(right)) return *l + *r;
            }
            at = text.find(". ", at + 1);
        }
    }
    return std::string(text);
}

// --- templates ----------------------------------------------------------------------

std::string Loc::regex_escape(std::string_view text) {
    static constexpr std::string_view SPECIAL = "\\.^$|?*+()[]{}/-";
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        // Line breaks are written as an escape, and characters with a meaning in patterns get a
        // backslash: "PV (max)" becomes "PV \(max\)".
        if (c == '\n') {
            out += "\\n";
        } else {
            if (SPECIAL.find(c) != std::string_view::npos) out += '\\';
            out += c;
        }
    }
    return out;
}

void Loc::_build_templates() {
    _templates.clear();
    _templates_built = true;
    const engine::TranslationTable* table = _current_table();
    if (!table) return;
    const engine::TextPattern& spec = format_spec_pattern();
    for (auto& entry : table->entries()) {
        const std::string& source = entry.source;
        auto holders = spec.search_all(source);
        // Entries without a placeholder are found by the exact look-up and need no pattern.
        if (holders.empty()) continue;
        std::string pattern;
        std::vector<std::string_view> pieces;
        size_t cursor = 0;
        for (auto& h : holders) {
            std::string_view piece = std::string_view(source).substr(cursor, h.begin - cursor);
            pieces.push_back(piece);
            pattern += regex_escape(piece);
            // The last letter of the placeholder chooses the group. A doubled percent sign becomes
            // a plain one without a group, so the captured values line up with what fill consumes.
            // The default group is as short as possible and crosses neither a line break nor ". ",
            // so a name cannot swallow the next sentence. "%s perd %d PV" thus captures a text and
            // a whole number.
            switch (source[h.end - 1]) {
                case '%': pattern += "%"; break;
                case 'd':
                case 'i': pattern += "(-?[0-9]+)"; break;
                case 'f': pattern += "(-?[0-9.]+)"; break;
                default: pattern += "((?:(?!\\. )[^\\n])+?)"; break;
            }
            cursor = h.end;
        }
        std::string_view tail = std::string_view(source).substr(cursor);
        pieces.push_back(tail);
        pattern += regex_escape(tail);

        // The longest fixed piece; the first of equally long ones.
        std::string_view anchor = pieces.front();
        size_t anchor_len = code_points(anchor);
        for (size_t i = 1; i < pieces.size(); ++i) {
            size_t len = code_points(pieces[i]);
            if (len > anchor_len) {
                anchor = pieces[i];
                anchor_len = len;
            }
        }
        // A template needs at least three fixed characters in a row, not counting outer white
        // space. "%s : %d" has only ":" and is left out, as it would match far too many messages.
        if (code_points(trim(anchor)) < 3) continue;
        auto compiled = engine::TextPattern::compile(pattern);
        if (!compiled) continue;
        // With two-character placeholders this is the number of fixed characters: "%s perd %d PV"
        // has 13 characters and 2 placeholders, so 13 - 4 = 9.
        long rank = static_cast<long>(code_points(source)) - 2 * static_cast<long>(holders.size());
        // The anchor is copied because the pieces are views into the table's source text.
        _templates.push_back({std::move(*compiled), entry.translated, std::string(anchor), rank});
    }
    // Higher ranks come first, so the more specific template wins over a looser one that also
    // matches. The stable sort keeps table order among equals.
    std::stable_sort(_templates.begin(), _templates.end(),
                     [](const Template& a, const Template& b) { return a.rank > b.rank; });
}

std::optional<std::string> Loc::_from_template(std::string_view text) {
    if (!_templates_built) _build_templates();
    for (auto& tpl : _templates) {
        // A plain search for the fixed piece rules out most templates before the costlier pattern
        // match.
        if (text.find(tpl.anchor) == std::string_view::npos) continue;
        auto values = tpl.pattern.match_whole(text);
        if (!values) continue;
        // Captured values are French too, such as an item name inside a sentence, so each is
        // translated before it is put in.
        for (auto& v : *values) v = _translate_value(v);
        return fill(tpl.translated, *values);
    }
    return std::nullopt;
}

std::string Loc::_translate_value(const std::string& value) const {
    // The whole value is tried before it is split, so a known name that contains " et " is not
    // broken apart.
    if (const std::string* found = _exact(value)) return *found;
    ListPieces list = split_french_list(value);
    if (list.items.size() < 2) return value;
    bool any = false;
    for (auto& item : list.items) {
        if (const std::string* found = _exact(item)) {
            item = *found;
            any = true;
        }
    }
    // If no item is known the value stays as it was, " et " included. With only "Arc" known as
    // "Bow", "Arc et Bouclier" becomes "Bow and Bouclier".
    if (!any) return value;
    std::string out = list.items[0];
    for (size_t i = 0; i < list.separators.size(); ++i) {
        out += list.separators[i] == " et " ? std::string(" and ") : list.separators[i];
        out += list.items[i + 1];
    }
    return out;
}

// Values go in by order of appearance, whatever the placeholder's type: "%s loses %d HP" with
// "Rat" and "5" gives "Rat loses 5 HP". A doubled percent sign uses up no value, a placeholder
// with no value left disappears, and surplus values are ignored.
std::string Loc::fill(std::string_view translated, const std::vector<std::string>& values) {
    std::string out;
    size_t cursor = 0;
    size_t next = 0;
    for (auto& h : format_spec_pattern().search_all(translated)) {
        out.append(translated.substr(cursor, h.begin - cursor));
        if (translated[h.end - 1] == '%')
            out += '%';
        else if (next < values.size())
            out += values[next++];
        cursor = h.end;
    }
    out.append(translated.substr(cursor));
    return out;
}

// --- controls -----------------------------------------------------------------------

void Loc::retranslate_tree(engine::Node* root) {
    if (!root) return;
    using Role = engine::TranslatableControl::TextRole;
    std::vector<engine::Node*> stack{root};
    while (!stack.empty()) {
        engine::Node* node = stack.back();
        stack.pop_back();
        // Children are pushed last to first so they are visited in tree order. They are pushed
        // before the control is examined, so one that is skipped still has its children handled.
        for (int i = node->child_count() - 1; i >= 0; --i) stack.push_back(node->child(i));
        auto* control = dynamic_cast<engine::TranslatableControl*>(node);
        if (!control || control->auto_translate_switched_off()) continue;
        std::vector<Role> roles{Role::Placeholder, Role::Tooltip};
        // The text of an entry control is what the player typed and must not be replaced; its
        // placeholder and tooltip still are.
        if (!control->is_text_entry()) roles.insert(roles.begin(), Role::Text);
        for (Role role : roles) {
            auto text = control->control_text(role);
            if (!text || text->empty()) continue;
            // The control gets the French source back, not a translation. Text that is its own
            // source is left alone, so running this twice changes nothing more.
            std::string source = _source_of(*text);
            if (source != *text) control->set_control_text(role, std::move(source));
        }
    }
}

}  // namespace velmora::game
