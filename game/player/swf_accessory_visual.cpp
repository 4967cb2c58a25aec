/*
 * Builds an accessory's drawing list and origin from designer data, then picks a drawing path by
 * facing. Stored order matters, because the first entry is the final fallback. Bad overall
 * structure gives null and an error text, while a bad single entry or origin is passed over
 * silently.
 */
#include "game/player/swf_accessory_visual.hpp"

#include <cmath>

#include "engine/core/files.hpp"
#include "game/data/designer_record_loader.hpp"

namespace velmora::game {

using engine::Variant;

std::string SwfAccessoryVisual::texture_for(std::string_view dir) const {
    auto find = [&](std::string_view key) -> const std::string* {
        for (const auto& [k, path] : textures)
            if (k == key) return &path;
        return nullptr;
    };
    // With only "s" and "e" stored, "ne" misses as a whole, misses again as "n", and gets the
    // first stored drawing.
    if (const std::string* exact = find(dir)) return *exact;
    if (!dir.empty())
        if (const std::string* first = find(dir.substr(0, 1))) return *first;
    return textures.empty() ? std::string() : textures.front().second;
}

std::shared_ptr<SwfAccessoryVisual> SwfAccessoryVisual::from_variant(const Variant& data, std::string& error) {
    auto drawings = data.is_object() ? data.find("textures") : data.end();
    if (!data.is_object() || drawings == data.end() || !drawings->is_object()) {
        error = "un visuel d'accessoire est un objet {\"textures\": {...}, \"origin\": [x, y]}";
        return nullptr;
    }
    // The limit counts raw entries, including those dropped below; exactly MAX_DRAWINGS still
    // passes.
    if (drawings->size() > MAX_DRAWINGS) {
        error = "trop de dessins";
        return nullptr;
    }
    auto out = std::make_shared<SwfAccessoryVisual>();
    for (const auto& [key, path] : drawings->items())
        if (path.is_string() && !path.get_ref<const std::string&>().empty())
            out->textures.emplace_back(key, path.get<std::string>());
    // The origin is optional: a wrong shape or a non-finite number leaves the default in place.
    if (auto o = data.find("origin");
        o != data.end() && o->is_array() && o->size() == 2 && (*o)[0].is_number() && (*o)[1].is_number()) {
        const double x = (*o)[0].get<double>(), y = (*o)[1].get<double>();
        if (std::isfinite(x) && std::isfinite(y)) out->origin = engine::Vec2(x, y);
    }
    return out;
}

void SwfAccessoryVisual::register_loader(engine::ResourceCache& cache) {
    DesignerRecordLoader<SwfAccessoryVisual>::install_plain(cache);
}

}  // namespace velmora::game
