#pragma once
// CharacterSoundProfile: the hurt and death sounds of one class and gender, a designer
// record under Resources/Audio/CharacterSounds/<class>_<gender>.json ("resource_type":
// "CharacterSoundProfile", `hurt_sounds`, `death_sound`, `volume_db`, `pitch_variation`,
// `hurt_min_interval`). Figures are kept within their ranges; a class and gender without a
// file are silent. The avatar looks its profile up once per class or gender change and plays
// it through SoundFX. Loaded through the resource cache, read-only, every peer.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

class CharacterSoundProfile : public engine::Resource {
public:
    static constexpr std::string_view FOLDER = "Resources/Audio/CharacterSounds/";
    static constexpr std::string_view RESOURCE_TYPE = "CharacterSoundProfile";

    std::vector<std::string> hurt_sounds;  // packaged paths; empty entries left out
    std::string death_sound;               // empty: none
    double volume_db = 0.0;                // -40..12
    double pitch_variation = 0.04;         // 0..0.3
    double hurt_min_interval = 0.5;        // seconds, 0..3

    // The profile of a class and gender, or null (ids that cannot name a file included).
    static std::shared_ptr<const CharacterSoundProfile> for_character(
        std::string_view class_id, std::string_view gender,
        engine::ResourceCache& cache = engine::ResourceCache::shared());
    // A hurt sound picked at random; nothing when the list is empty.
    std::optional<std::string> pick_hurt_sound(engine::Random& rng) const;

    static void register_loader(engine::ResourceCache& cache);
    static std::shared_ptr<CharacterSoundProfile> from_variant(const engine::Variant& data,
                                                               const std::string& packaged_path,
                                                               engine::ResourceCache& cache,
                                                               std::vector<std::string>& warnings);
};

}  // namespace velmora::game
