/*
 * Finds and reads the hurt and death sounds for a class and gender. for_character checks both ids,
 * makes sure the loader is registered, then answers from the cache or loads the file; it can
 * return null, which callers must handle. from_variant fills a profile key by key, and a bad
 * number adds a warning and leaves the field's default. pick_hurt_sound draws one path from the
 * list.
 */
#include "game/data/character_sound_profile.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/paths.hpp"
#include "game/data/designer_record_loader.hpp"
#include "game/data/json_value.hpp"

namespace velmora::game {

namespace {

// An id may name a file only when made of letters, digits and '_'.
bool is_plain_id(std::string_view id) {
    // Explicit ASCII ranges keep the answer independent of the locale; an accented letter, a dot
    // or a slash fails.
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::optional<std::string> sound_path(const engine::Variant& v) {
    auto text = JsonValue::to_text(v, 512);
    if (!text || text->empty()) return std::nullopt;
    return engine::normalize_packaged_path(*text);
}

}  // namespace

std::shared_ptr<const CharacterSoundProfile> CharacterSoundProfile::for_character(std::string_view class_id,
                                                                                  std::string_view gender,
                                                                                  engine::ResourceCache& cache) {
    // The ids go straight into a path, so they are tested before anything else; a slash in one
    // could lead outside FOLDER. Ids "a" and "b" name the record "a_b".
    if (!is_plain_id(class_id) || !is_plain_id(gender)) return nullptr;
    register_loader(cache);
    const std::string path = std::string(FOLDER) + std::string(class_id) + "_" + std::string(gender);
    // A cached profile is returned without the existence check; a pair with no file gives null
    // without a load being tried.
    if (auto hit = cache.cached<CharacterSoundProfile>(path)) return hit;
    if (!cache.exists<CharacterSoundProfile>(path)) return nullptr;
    return cache.load<CharacterSoundProfile>(path);
}

std::optional<std::string> CharacterSoundProfile::pick_hurt_sound(engine::Random& rng) const {
    if (hurt_sounds.empty()) return std::nullopt;
    // The empty test above must come first, or last would be -1. With three sounds the bounds
    // drawn between are 0 and 2.
    const auto last = static_cast<int64_t>(hurt_sounds.size()) - 1;
    return hurt_sounds[static_cast<size_t>(rng.range_int(0, last))];
}

void CharacterSoundProfile::register_loader(engine::ResourceCache& cache) {
    // for_character calls this at each lookup with valid ids, so the test keeps a loader already
    // present from being installed again.
    if (cache.has_loader(typeid(CharacterSoundProfile))) return;
    DesignerRecordLoader<CharacterSoundProfile>::install(
        cache, std::string(RESOURCE_TYPE),
        "ce fichier n'est pas un profil sonore (resource_type « CharacterSoundProfile » attendu)", "Profil sonore");
}

std::shared_ptr<CharacterSoundProfile> CharacterSoundProfile::from_variant(const engine::Variant& data,
                                                                           const std::string& packaged_path,
                                                                           engine::ResourceCache&,
                                                                           std::vector<std::string>& warnings) {
    if (!data.is_object()) return nullptr;
    auto profile = std::make_shared<CharacterSoundProfile>();
    profile->resource_path = packaged_path;
    auto ranged = [&](const engine::Variant& v, const char* key, double low, double high, double& out) {
        auto d = JsonValue::to_real(v);
        // Only a non-number or non-finite value warns. One merely out of range is clamped
        // silently: a volume_db of 20 becomes 12.
        if (!d || !std::isfinite(*d)) {
            warnings.push_back(engine::format_text("valeur invalide pour « %s »", key));
            return;
        }
        out = std::clamp(*d, low, high);
    };
    for (const auto& [key, v] : data.items()) {
        // Skipped by name so that it does not fall through to the unknown-key warning.
        if (key == "resource_type") continue;
        if (key == "hurt_sounds") {
            if (!v.is_array()) {
                warnings.push_back("« hurt_sounds » doit être une liste");
                continue;
            }
            // Entries that give no usable path are left out without a warning, so the list may end
            // up shorter than the stored one, or empty.
            for (const auto& entry : v)
                if (auto path = sound_path(entry)) profile->hurt_sounds.push_back(*path);
        } else if (key == "death_sound") {
            // An unusable value gives an empty string, also without a warning.
            profile->death_sound = sound_path(v).value_or(std::string());
        } else if (key == "volume_db") {
            ranged(v, "volume_db", -40.0, 12.0, profile->volume_db);
        } else if (key == "pitch_variation") {
            ranged(v, "pitch_variation", 0.0, 0.3, profile->pitch_variation);
        } else if (key == "hurt_min_interval") {
            ranged(v, "hurt_min_interval", 0.0, 3.0, profile->hurt_min_interval);
        } else {
            warnings.push_back(engine::format_text("clé inconnue « %s » ignorée", key.c_str()));
        }
    }
    return profile;
}

}  // namespace velmora::game
