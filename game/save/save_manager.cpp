// The character half of SaveManager: the class table's lookups, character ids, the record
// files of characters, and the capture and application of a live character. The file
// helpers it writes through live in save_manager_files.cpp.
#include "game/save/save_manager.hpp"

#include <cmath>
#include <system_error>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "game/data/reserved_names.hpp"
#include "game/save/commit_journal.hpp"

namespace velmora::game {

namespace fs = std::filesystem;
using engine::Variant;

namespace {

SaveManager* g_current = nullptr;

// How many later seconds a creation tries before it gives up on a free id.
constexpr int64_t MAX_ID_TRIES = 100'000;

const std::string_view NAME_FORBIDDEN_MESSAGE = "Le nom du personnage contient un caractère interdit.";

// Code points of valid UTF-8 text.
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

bool same_folder(const fs::path& a, const fs::path& b) {
    std::error_code ec1, ec2;
    fs::path ca = fs::weakly_canonical(a, ec1);
    fs::path cb = fs::weakly_canonical(b, ec2);
    if (ec1 || ec2) return a.lexically_normal() == b.lexically_normal();
    return ca == cb;
}

fs::path record_path(const fs::path& folder, const std::string& id) { return folder / (id + ".json"); }

// Replaces every number of `value` that is not finite by the number at the same place in
// `defaults` (0 where the defaults have none), and names each place in `repaired`.
void repair_non_finite(Variant& value, const Variant* defaults, const std::string& where,
                       std::vector<std::string>& repaired) {
    if (value.is_number_float()) {
        if (std::isfinite(value.get<double>())) return;
        value = defaults && defaults->is_number() ? *defaults : Variant(0);
        repaired.push_back(where);
    } else if (value.is_object()) {
        for (auto& [key, child] : value.items()) {
            const Variant* d =
                defaults && defaults->is_object() && defaults->contains(key) ? &(*defaults)[key] : nullptr;
            repair_non_finite(child, d, where.empty() ? key : where + "." + key, repaired);
        }
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            const Variant* d = defaults && defaults->is_array() && i < defaults->size() ? &(*defaults)[i] : nullptr;
            repair_non_finite(value[i], d, where + "[" + std::to_string(i) + "]", repaired);
        }
    }
}

}  // namespace

SaveManager::SaveManager(engine::ResourceCache& cache) : Node("SaveManager"), _cache(cache) { g_current = this; }

SaveManager::~SaveManager() {
    if (g_current == this) g_current = nullptr;
}

SaveManager* SaveManager::current() { return g_current; }

void SaveManager::set_roster(engine::Node* roster) { _roster = roster; }

CommitJournal& SaveManager::journal() {
    if (!_journal) _journal = std::make_unique<CommitJournal>(engine::user_dir());
    return *_journal;
}

fs::path SaveManager::hosted_save_dir() { return engine::user_dir() / HOSTED_SAVE_DIR; }

fs::path SaveManager::save_dir() { return engine::user_dir() / SAVE_DIR; }

int64_t SaveManager::_now_seconds() const { return _clock ? _clock->unix_time() : _file_unix_time(); }

double SaveManager::_now_real() const { return static_cast<double>(_now_seconds()); }

CharacterRoster* SaveManager::_roster_if_hosted(const fs::path& folder) const {
    engine::Node* node = _roster.get();
    if (!node || !same_folder(folder, hosted_save_dir())) return nullptr;
    return dynamic_cast<CharacterRoster*>(node);
}

// --- names and ids --------------------------------------------------------------------

std::string SaveManager::character_name_error(std::string_view name) {
    std::string length_message = engine::format_text("Le nom du personnage doit faire entre %d et %d caractères.",
                                                     CHARACTER_NAME_MIN, CHARACTER_NAME_MAX);
    // Bytes that are not text cannot be counted or shown: they are no allowed character.
    if (!engine::is_valid_utf8(name)) return std::string(NAME_FORBIDDEN_MESSAGE);
    std::vector<char32_t> cps = code_points(name);
    if (cps.size() > static_cast<size_t>(CHARACTER_NAME_MAX)) return length_message;
    std::vector<char32_t> spaced = cps;
    for (char32_t& c : spaced)
        if (c == 160) c = ' ';
    size_t first = 0, last = spaced.size();
    while (first < last && spaced[first] <= 32) ++first;
    while (last > first && spaced[last - 1] <= 32) --last;
    if (last - first < static_cast<size_t>(CHARACTER_NAME_MIN)) return length_message;
    // Direction overrides and isolates would turn the name, and the line it is shown in,
    // around for everyone who reads it; zero-width and other invisible format characters
    // make two names that read the same; a path separator has no place in what may name
    // a file or a folder.
    for (char32_t c : cps)
        if (c < 32 || (c >= 127 && c <= 159) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
            (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF || c == '/' || c == '\\')
            return std::string(NAME_FORBIDDEN_MESSAGE);
    // Names in chat commands stand between double quotes: one inside a name could not be named.
    if (name.find('"') != std::string_view::npos) return std::string(NAME_FORBIDDEN_MESSAGE);
    // Nobody speaks as the server.
    if (ReservedNames::is_reserved(name)) return ReservedNames::RESERVED_MESSAGE;
    return {};
}

bool SaveManager::is_character_id(std::string_view id) {
    size_t underscore = id.find('_');
    if (underscore == std::string_view::npos) return false;
    if (!ClassTable::is_class_id(id.substr(0, underscore))) return false;
    std::string_view digits = id.substr(underscore + 1);
    if (digits.empty() || digits.size() > CHARACTER_ID_MAX_DIGITS) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    return true;
}

// --- record files ---------------------------------------------------------------------

Variant SaveManager::create_character(const std::string& name, const std::string& class_id, const std::string& gender,
                                      const fs::path& folder) {
    return create_character(name, class_id, gender, CharacterRecord::default_colors(), folder);
}

Variant SaveManager::create_character(const std::string& name, const std::string& class_id, const std::string& gender,
                                      const CharacterRecord::Colors& colors, const fs::path& folder) {
    int64_t now = _now_seconds();
    if (!is_character_id(class_id + "_" + std::to_string(now))) {
        engine::log_error(
            engine::format_text("Création de personnage refusée : classe inconnue (%s)", class_id.c_str()));
        return Variant::object();
    }
    if (!engine::ensure_directory(folder)) {
        engine::log_error(engine::format_text("Création de personnage impossible : le dossier %s ne peut être créé",
                                              folder.string().c_str()));
        return Variant::object();
    }
    // Two creations of one class in the same second would share a name: the later one takes
    // the next free second, so no creation ever writes over another character.
    std::string id;
    for (int64_t tries = 0;; ++tries) {
        if (tries >= MAX_ID_TRIES) {
            engine::log_error("Création de personnage impossible : aucun identifiant libre");
            return Variant::object();
        }
        id = class_id + "_" + std::to_string(now + tries);
        std::error_code ec;
        if (!fs::exists(record_path(folder, id), ec) && !ec) break;
    }
    Variant record = CharacterRecord::new_record(id, name, class_id, gender, colors, static_cast<double>(now),
                                                 START_SCENE, START_RESPAWN_POSITION);
    if (!write_json(record_path(folder, id), record)) return Variant::object();
    return record;
}

bool SaveManager::save_character_data(const std::string& id, const Variant& record, const fs::path& folder) {
    if (!is_character_id(id)) {
        engine::log_error("Sauvegarde de personnage refusée : identifiant invalide");
        return false;
    }
    if (!engine::ensure_directory(folder)) {
        engine::log_error(
            engine::format_text("Sauvegarde impossible : le dossier %s ne peut être créé", folder.string().c_str()));
        return false;
    }
    if (!write_json(record_path(folder, id), record)) return false;
    if (CharacterRoster* roster = _roster_if_hosted(folder)) roster->roster_note(id, record);
    return true;
}

Variant SaveManager::load_character(const std::string& id, const fs::path& folder) {
    if (!is_character_id(id)) return Variant::object();
    fs::path path = record_path(folder, id);
    engine::JsonFile file = engine::read_json_file(path);
    if (file.state == engine::JsonFileState::Missing) return Variant::object();
    if (file.state == engine::JsonFileState::Unreadable) {
        _report_unreadable(path, file.error_code);
        return Variant::object();
    }
    if (!file.value || !file.value->is_object()) {
        // An empty answer means "no such character": whatever is left of this one is kept
        // aside for the operator before any save can take its name.
        _set_aside_damaged(path);
        return Variant::object();
    }
    return std::move(*file.value);
}

bool SaveManager::delete_character(const std::string& id, const fs::path& folder) {
    if (!is_character_id(id)) return false;
    fs::path path = record_path(folder, id);
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;
    if (!fs::remove(path, ec) || ec) {
        engine::log_error(
            engine::format_text("Suppression du personnage %s impossible (erreur %d)", id.c_str(), ec.value()));
        return false;
    }
    if (CharacterRoster* roster = _roster_if_hosted(folder)) roster->roster_forget(id);
    return true;
}

// --- live characters ------------------------------------------------------------------

Variant SaveManager::capture_player_state(const RecordedCharacter& character, const std::string& id) const {
    Variant record = CharacterRecord::captured(character.recorded_state(), id, _now_real(), WORLD_SCENE);
    // A record holding a NaN or an infinity cannot be written: one glitch (a position after a
    // broken knockback, say) would freeze every later save of the character. Each such
    // number takes its field's value of a new character instead.
    std::vector<std::string> repaired;
    static const Variant defaults =
        CharacterRecord::new_record("", "", "", std::string(DEFAULT_GENDER), CharacterRecord::default_colors(), 0.0,
                                    START_SCENE, START_RESPAWN_POSITION);
    repair_non_finite(record, &defaults, "", repaired);
    for (const std::string& field : repaired)
        engine::log_error(engine::format_text("Sauvegarde du personnage %s : valeur non finie remplacée (%s)",
                                              id.c_str(), field.c_str()));
    return record;
}

void SaveManager::apply_state_to_player(RecordedCharacter& character, const Variant& record,
                                        bool restore_position) const {
    CharacterState s = CharacterRecord::read(record, _cache);

    character.set_identity(s.character_name, s.class_id, s.gender);

    Variant visuals = ClassTable::get_class_visuals(s.class_id, s.gender);
    Variant info = Variant::object();
    if (auto it = ClassTable::classes().find(s.class_id); it != ClassTable::classes().end()) info = *it;
    for (const char* key : {"sprite_frames", "accessory_anchors", "sprite_frames_hat"})
        info[key] = visuals[key].is_string() ? visuals[key] : Variant(std::string());
    for (const char* key : {"body_scale", "body_position", "anim_offsets"})
        if (!visuals[key].is_null()) info[key] = visuals[key];
    character.apply_class(info);

    character.sync_level(s.level);
    character.set_experience(s.xp);
    character.set_sivres(s.sivres);
    character.set_tutorial(s.tutorial_done, s.tutorial);
    character.set_titles(s.titles, s.active_title);
    if (!s.respawn_scene.empty() && s.has_respawn_position) character.set_respawn(s.respawn_scene, s.respawn_position);
    if (restore_position && s.has_position) character.set_position(s.position);
    character.apply_colors(s.colors, ClassTable::get_recolor_reference(s.class_id, s.gender));

    std::vector<SpellRef> slots;
    for (const std::string& path : s.equipped_spells)
        slots.push_back(path.empty() ? nullptr : SpellData::load(path, _cache));
    while (slots.size() < CharacterRecord::SPELL_SLOT_COUNT) slots.push_back(nullptr);
    character.set_spell_slots(slots);

    character.set_potion_slots(s.potion_slots);
    character.set_bag(std::move(s.bag));
    character.keep_unreadable_items(s.unreadable_bag, s.unreadable_equipped);
    for (auto& [slot, item] : s.equipped) character.restore_equipped(slot, std::move(item));
    character.set_passives(s.passives);
    character.set_paragon(s.paragon_points, s.paragon_seeded);
}

void SaveManager::handle_close_request() {
    save_current_player();
    if (engine::NodeTree* t = tree()) t->request_quit(0);
}

Variant SaveManager::consume_pending_character() {
    Variant out = std::move(pending_character);
    pending_character = Variant::object();
    if (!out.is_object()) out = Variant::object();
    return out;
}

}  // namespace velmora::game
