/*
 * Turns the JSON form of an animation set into checked animations and writes such a set back out.
 * The registered loader reads a file's JSON and hands it to from_variant, which fills a new set
 * and returns it only after every entry has passed, so a rejected file never yields a partly
 * filled set. Names stay unique because from_variant refuses a repeat and put overwrites the
 * animation of the same name. Lookups walk the list in order.
 */
#include "engine/scene/sprite_frame_set.hpp"

#include <cmath>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"

namespace velmora::engine {

namespace {

// `out` is written only after all four numbers pass, so a failed read leaves it as it was. A
// negative position or a zero size is accepted: [-8, 0, 16, 16] passes, [0, 0, -1, 4] does not.
bool read_rect(const Variant& v, Rect& out) {
    if (!v.is_array() || v.size() != 4) return false;
    double n[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!v[i].is_number()) return false;
        n[i] = v[i].get<double>();
        if (!std::isfinite(n[i])) return false;
    }
    if (n[2] < 0 || n[3] < 0) return false;
    out = Rect{n[0], n[1], n[2], n[3]};
    return true;
}

}  // namespace

// The pointer goes into the set's own list: a later put of a new name may move the list and leave
// it dangling, while a put of the same name changes what it points to.
const SpriteFrameSet::Animation* SpriteFrameSet::find(std::string_view name) const {
    for (const auto& a : _animations)
        if (a.name == name) return &a;
    return nullptr;
}

std::vector<std::string> SpriteFrameSet::animation_names() const {
    std::vector<std::string> out;
    out.reserve(_animations.size());
    for (const auto& a : _animations) out.push_back(a.name);
    return out;
}

// A replaced animation keeps its place, so the order given by animation_names and to_variant does
// not change; a new name goes to the end.
void SpriteFrameSet::put(Animation animation) {
    for (auto& a : _animations)
        if (a.name == animation.name) {
            a = std::move(animation);
            return;
        }
    _animations.push_back(std::move(animation));
}

std::shared_ptr<SpriteFrameSet> SpriteFrameSet::from_variant(const Variant& data, std::string& error) {
    if (!data.is_object() || !data.contains("animations") || !data["animations"].is_array()) {
        error = "champ \"animations\" manquant ou qui n'est pas une liste";
        return nullptr;
    }
    const Variant& list = data["animations"];
    // The count is checked before any entry is read, so an oversized list is refused without
    // building anything.
    if (list.size() > MAX_ANIMATIONS) {
        error = "trop d'animations";
        return nullptr;
    }
    auto set = std::make_shared<SpriteFrameSet>();
    for (size_t i = 0; i < list.size(); ++i) {
        const Variant& a = list[i];
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) {
            error = format_text("animation %zu sans nom", i);
            return nullptr;
        }
        Animation anim;
        anim.name = a["name"].get<std::string>();
        anim.fps = variant_number(a, "fps", 5.0);
        anim.loop = variant_bool(a, "loop", true);
        // Zero is a valid rate here; only negative and non-finite ones are refused.
        if (!std::isfinite(anim.fps) || anim.fps < 0.0) {
            error = format_text("animation \"%s\" : vitesse invalide", anim.name.c_str());
            return nullptr;
        }
        // `set` holds the entries read so far, so the second of two equal names is the one
        // reported. The scan is linear: a full list of 4096 names costs about 8.4 million
        // comparisons.
        if (set->find(anim.name)) {
            error = format_text("animation \"%s\" en double", anim.name.c_str());
            return nullptr;
        }
        // An animation without "frames" is accepted and has none. The empty array is a named local
        // so that the reference below stays valid through the loop.
        const Variant empty = Variant::array();
        const Variant& frames = a.contains("frames") ? a["frames"] : empty;
        if (!frames.is_array() || frames.size() > MAX_FRAMES) {
            error = format_text("animation \"%s\" : images invalides", anim.name.c_str());
            return nullptr;
        }
        for (const Variant& f : frames) {
            Frame frame;
            if (!f.is_object() || !f.contains("texture") || !f["texture"].is_string()) {
                error = format_text("animation \"%s\" : image sans texture", anim.name.c_str());
                return nullptr;
            }
            frame.texture = f["texture"].get<std::string>();
            // Without the key, region stays unset and means the whole image; a region that is
            // present but malformed fails the whole set.
            if (f.contains("region")) {
                Rect r;
                if (!read_rect(f["region"], r)) {
                    error = format_text("animation \"%s\" : région invalide", anim.name.c_str());
                    return nullptr;
                }
                frame.region = r;
            }
            frame.duration = variant_number(f, "duration", 1.0);
            // Unlike fps, a duration must be above zero. At 8 fps a duration of 2 stands for 2 / 8
            // = 0.25 s.
            if (!std::isfinite(frame.duration) || frame.duration <= 0.0) {
                error = format_text("animation \"%s\" : durée invalide", anim.name.c_str());
                return nullptr;
            }
            anim.frames.push_back(std::move(frame));
        }
        set->_animations.push_back(std::move(anim));
    }
    return set;
}

Variant SpriteFrameSet::to_variant() const {
    Variant list = Variant::array();
    for (const auto& a : _animations) {
        Variant frames = Variant::array();
        for (const auto& f : a.frames) {
            Variant fv = {{"texture", f.texture}};
            if (f.region)
                fv["region"] = {f.region->position.x, f.region->position.y, f.region->size.x, f.region->size.y};
            // The default is left out, and from_variant puts 1.0 back when the key is absent.
            if (f.duration != 1.0) fv["duration"] = f.duration;
            frames.push_back(std::move(fv));
        }
        list.push_back({{"name", a.name}, {"fps", a.fps}, {"loop", a.loop}, {"frames", std::move(frames)}});
    }
    return {{"animations", std::move(list)}};
}

// The loader gives up at the first step that returns nothing, the JSON read or from_variant. It
// captures nothing, so it holds no reference to the cache.
void SpriteFrameSet::register_loader(ResourceCache& cache) {
    cache.register_loader<SpriteFrameSet>(
        ".json",
        [](const std::filesystem::path& file, const std::string&, std::string& error) -> std::shared_ptr<Resource> {
            auto data = ResourceCache::read_json_data(file, error);
            if (!data) return nullptr;
            return from_variant(*data, error);
        });
}

}  // namespace velmora::engine
