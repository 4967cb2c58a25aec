/*
 * Walks the JSON files below the data root and turns what is wrong with each into a French
 * sentence paired with its path. check_tree collects and sorts the files, then hands them one by
 * one to check_one, which picks a checker from the path first and from "resource_type" otherwise.
 * The checkers are mostly the game's own from_variant builders: the records they make are dropped
 * and only the issues are kept. References resolve against the process-wide data root, so
 * check_tree has to move that root before the first file is read.
 */
#include "game/data/data_check.hpp"

#include <algorithm>
#include <set>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/class_table.hpp"
#include "game/data/item_data.hpp"
#include "game/data/item_set.hpp"
#include "game/data/passive_system.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

namespace fs = std::filesystem;

namespace {

// The keys a passive may hold. Apart from "id", which is read before the field loop, each has a
// branch in check_passives; a key added here without a branch would be accepted with any value.
constexpr std::string_view PASSIVE_KEYS[] = {"id",    "name",   "description",     "class", "stats",
                                             "spell", "effect", "mana_multiplier", "level", "set",
                                             "add",   "mul",    "also_cast"};

// Tells whether a value names a spell file on disk, without loading it: a string, below "Spells/"
// once normalized, with a regular file behind it. The answer depends on the data root in force at
// the time of the call.
bool spell_exists(const engine::Variant& v) {
    if (!v.is_string()) return false;
    auto path = engine::normalize_packaged_path(v.get<std::string>());
    if (!path || !path->starts_with("Spells/")) return false;
    auto file = engine::packaged_file(v.get<std::string>(), ".json");
    // With an error_code the test answers false on a file system error instead of throwing, so an
    // unreadable path counts as a missing spell.
    std::error_code ec;
    return file && fs::is_regular_file(*file, ec);
}

// Accepts lowercase ASCII letters, digits and underscores: "peau_2" passes, "Peau" does not. An
// accented letter fails too, since its UTF-8 bytes fall outside these ranges.
bool valid_id(const std::string& id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Returns the problems of one file, an empty list meaning none was found. Passives, item sets and
// dungeon layouts are recognized by their place in the tree and must be tested first: past those
// returns, a file without a known "resource_type" is an issue.
std::vector<std::string> check_one(const fs::path& file, const std::string& relative, engine::ResourceCache& cache) {
    std::vector<std::string> issues;
    auto text = engine::read_text(file);
    // A file that cannot be read and one that does not parse both end up empty here, and share one
    // message.
    auto data = text ? engine::parse_json(*text) : std::nullopt;
    if (!data) {
        issues.push_back("JSON illisible");
        return issues;
    }
    // When normalization refuses the path, the relative one is used as it stands, so the builders
    // still receive a name for the record.
    std::string packaged = engine::normalize_packaged_path(relative).value_or(relative);
    if (relative == "Resources/passifs.json") return DataCheck::check_passives(*data, cache);
    if (relative.starts_with("Resources/ItemSets/")) {
        ItemSet::from_variant(*data, packaged, cache, issues);
        return issues;
    }
    if (relative.starts_with("Resources/Donjons/")) {
        // Dungeon layouts: their entries are checked by the dungeon loader; here only the shape.
        if (!data->is_object() || !data->contains("monsters") || !(*data)["monsters"].is_array())
            issues.push_back("un plan de donjon est un objet avec une liste « monsters »");
        else
            for (auto it = data->begin(); it != data->end(); ++it)
                if (it.key() != "monsters")
                    issues.push_back(engine::format_text("champ inconnu « %s »", it.key().c_str()));
        return issues;
    }
    // Anything but an object gives an empty kind, so a file holding a bare list is reported as
    // lacking its "resource_type".
    std::string kind = data->is_object() ? engine::variant_string(*data, "resource_type") : std::string{};
    // References are loaded through the cache, whose own warnings (a cycle is only seen
    // from inside the loop) belong to this file's report too.
    engine::LogCapture capture;
    if (kind == "SpellData") {
        SpellData::from_variant(*data, packaged, cache, issues);
    } else if (kind == "ClassSpellbook") {
        ClassSpellbook::from_variant(*data, packaged, cache, issues);
    } else if (kind == ItemData::RESOURCE_TYPE) {
        if (auto item = ItemData::from_variant(*data, packaged, cache, issues)) {
            // Counts and prices a designer gives are never below zero: a negative one would
            // pay the player for crafting or take from a stack.
            const std::pair<const char*, double> amounts[] = {
                {"craft_sivres_cost", static_cast<double>(item->craft_sivres_cost)},
                {"craft_powder_amount", static_cast<double>(item->craft_powder_amount)},
                {"potion_instant_amount", item->potion_instant_amount},
                {"potion_over_time_amount", item->potion_over_time_amount},
                {"potion_duration", item->potion_duration},
                {"pet_kills_to_max", static_cast<double>(item->pet_kills_to_max)},
            };
            // Zero is accepted; only values strictly below it are reported, each under its JSON
            // field name.
            for (const auto& [field, value] : amounts)
                if (value < 0.0) issues.push_back(engine::format_text("« %s » ne peut être négatif", field));
        }
    } else {
        issues.push_back(kind.empty() ? "« resource_type » manquant"
                                      : engine::format_text("type de ressource inconnu « %s »", kind.c_str()));
    }
    // Cuts the captured log into one issue per line and drops blank lines. With "a\n\nb" the cuts
    // fall at 1, 2 and the end of the text, which gives "a" and "b".
    size_t start = 0;
    const std::string& logged = capture.text();
    while (start < logged.size()) {
        size_t end = logged.find('\n', start);
        // The last line may lack its newline; the end of the text then closes it, and start moves
        // past the size, which ends the loop.
        if (end == std::string::npos) end = logged.size();
        std::string line = logged.substr(start, end - start);
        if (!line.empty()) issues.push_back(line);
        start = end + 1;
    }
    return issues;
}

}  // namespace

// Reports as much as it can in one pass: a bad field adds an issue and the loop goes on to the
// next. Only a table without its "passives" list stops the check at once, as there is nothing to
// walk.
std::vector<std::string> DataCheck::check_passives(const engine::Variant& table, engine::ResourceCache& cache) {
    std::vector<std::string> issues;
    auto add = [&](std::string text) { issues.push_back(std::move(text)); };
    if (!table.is_object() || !table.contains("passives") || !table["passives"].is_array()) {
        add("un objet avec une liste « passives » est attendu");
        return issues;
    }
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it.key() != "passives") add(engine::format_text("champ inconnu « %s »", it.key().c_str()));
    std::set<std::string> seen;
    size_t index = 0;
    for (const auto& entry : table["passives"]) {
        // Entries are numbered from 0, and the index advances even for an entry skipped just
        // below, so the number stays the position in the list.
        std::string where = engine::format_text("passif n°%zu", index++);
        if (!entry.is_object()) {
            add(where + " : un objet est attendu");
            continue;
        }
        // An "id" of another type is read as empty, which valid_id refuses, so a missing id and a
        // mistyped one get the same message.
        std::string id = entry.contains("id") && entry["id"].is_string() ? entry["id"].get<std::string>() : "";
        if (!valid_id(id))
            add(where + " : id manquant ou invalide");
        else if (!seen.insert(id).second)
            add(where + " : id en double « " + id + " »");
        else
            where = id;
        for (auto f = entry.begin(); f != entry.end(); ++f) {
            const std::string& key = f.key();
            const engine::Variant& v = f.value();
            if (std::find(std::begin(PASSIVE_KEYS), std::end(PASSIVE_KEYS), key) == std::end(PASSIVE_KEYS)) {
                add(where + " : champ inconnu « " + key + " »");
            } else if (key == "name" || key == "description" || key == "effect") {
                if (!v.is_string()) add(where + " : « " + key + " » doit être un texte");
            } else if (key == "class") {
                // An empty class passes here, since a passive without a spell may leave it so. The
                // test after the field loop refuses it for a spell passive.
                if (!v.is_string() || (!v.get<std::string>().empty() && !ClassTable::is_class_id(v.get<std::string>())))
                    add(where + " : classe inconnue " + engine::dump_json(v));
            } else if (key == "stats") {
                if (!v.is_object()) {
                    add(where + " : « stats » doit être un objet");
                    // Leaves this field only; the entry's other fields are still checked.
                    continue;
                }
                // A stat needs a known name and a number other than zero, as a bonus of 0 would
                // change nothing. The number test comes before get<double>, which needs a numeric
                // value.
                for (auto s = v.begin(); s != v.end(); ++s)
                    if (bonus_stat_index(s.key()) < 0 || !s.value().is_number() || s.value().get<double>() == 0.0)
                        add(where + " : stat invalide « " + s.key() + " »");
            } else if (key == "spell") {
                // Existence is tested before loading, so a dangling path gives one clear message.
                // A spell that exists but does not load adds nothing here; its own file is visited
                // by check_tree under "Spells".
                if (!spell_exists(v))
                    add(where + " : sort introuvable " + engine::dump_json(v));
                else if (auto spell = SpellData::load(v.get<std::string>(), cache); spell && spell->is_ultimate)
                    add(where + " : un passif ne peut pas viser un ultime");
            } else if (key == "mana_multiplier") {
                if (!v.is_number()) add(where + " : « mana_multiplier » doit être un nombre");
            } else if (key == "level") {
                if (!v.is_number_integer()) add(where + " : « level » doit être un entier");
            } else if (key == "set" || key == "add" || key == "mul") {
                if (!v.is_object()) {
                    add(where + " : « " + key + " » doit être un objet");
                    continue;
                }
                for (auto s = v.begin(); s != v.end(); ++s) {
                    // A null field means the spell has no such field. "set" may name any known
                    // field and its value is not looked at here, while "add" and "mul" need a
                    // numeric field and a numeric value, because they do arithmetic on it.
                    const SpellField* field = SpellData::field(s.key());
                    if (!field)
                        add(where + " : champ de sort inconnu « " + s.key() + " » dans « " + key + " »");
                    else if (key != "set" && (!field->is_number() || !s.value().is_number()))
                        add(where + " : « " + s.key() + " » de « " + key + " » doit être un nombre");
                }
            } else if (key == "also_cast") {
                if (!v.is_array()) {
                    add(where + " : « also_cast » doit être une liste");
                    continue;
                }
                // Each extra spell only has to exist; the ban on ultimates applies to "spell"
                // alone. An empty list passes.
                for (const auto& path : v)
                    if (!spell_exists(path)) add(where + " : sort ajouté introuvable " + engine::dump_json(path));
            }
        }
        // The presence of the key decides, not its value: an entry whose "spell" is wrong is still
        // judged as a spell passive and is not also told that its other keys are useless.
        bool spell_passive = entry.contains("spell");
        if (spell_passive && engine::variant_string(entry, "class").empty())
            add(where + " : un passif de sort doit nommer sa classe");
        // These keys act on the passive's spell. An entry with only "stats" and "level" gets one
        // issue, for "level".
        if (!spell_passive)
            for (std::string_view only : {"effect", "mana_multiplier", "level", "set", "add", "mul", "also_cast"})
                if (entry.contains(only)) add(where + " : « " + std::string(only) + " » sans « spell » ne sert à rien");
    }
    return issues;
}

// Must not run beside other code that reads game data, because the data root it moves belongs to
// the whole process.
std::vector<DataIssue> DataCheck::check_tree(const fs::path& data_root) {
    fs::path previous = engine::data_root();
    engine::set_data_root(data_root);
    std::vector<DataIssue> out;
    {
        // A cache of its own keeps records read under this root apart from those of the shared
        // cache. The braces end its life before the former root is put back.
        engine::ResourceCache cache(1);
        std::vector<std::pair<std::string, fs::path>> files;
        for (std::string_view folder : CHECKED_FOLDERS) {
            std::error_code ec;
            fs::path base = data_root / folder;
            // A folder that is not there is skipped without an issue, so a partial data tree can
            // be checked.
            if (!fs::is_directory(base, ec)) continue;
            for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec)) {
                if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
                // generic_string writes forward slashes on every platform, which the path tests of
                // check_one rely on: they compare with texts such as "Resources/ItemSets/".
                files.emplace_back(fs::relative(it->path(), data_root, ec).generic_string(), it->path());
            }
        }
        // Directory order is unspecified; sorting by relative path makes two runs over the same
        // files report in the same order.
        std::sort(files.begin(), files.end());
        for (const auto& [relative, file] : files)
            for (auto& message : check_one(file, relative, cache)) out.push_back({relative, std::move(message)});
    }
    engine::set_data_root(previous);
    return out;
}

// Each line ends with a newline, and an empty list gives an empty text.
std::string DataCheck::report(const std::vector<DataIssue>& issues) {
    std::string text;
    for (const auto& issue : issues) text += issue.file + " : " + issue.message + "\n";
    return text;
}

}  // namespace velmora::game
