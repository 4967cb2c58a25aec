/*
 * Turns a designer record of accessory placements into lookup tables and answers, for one
 * animation, slot and frame, where the accessory is drawn. from_variant is strict about the
 * overall shape and the size limits but lenient below that, where an unreadable entry becomes an
 * empty frame. get_anchor reads the resulting tables, and item_transform carries an anchor into
 * the space of the body sprite's parent.
 */
#include "game/player/accessory_anchors.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/files.hpp"
#include "game/data/designer_record_loader.hpp"

namespace velmora::game {

using engine::Variant;
using engine::Vec2;

namespace {

bool finite_number(const Variant& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// Takes three or four finite components; alpha is 1 when only three are given.
std::optional<engine::Color> read_color(const Variant& v) {
    if (!v.is_array() || v.size() < 3 || v.size() > 4) return std::nullopt;
    for (const auto& c : v)
        if (!finite_number(c)) return std::nullopt;
    return engine::Color(v[0].get<double>(), v[1].get<double>(), v[2].get<double>(),
                         v.size() == 4 ? v[3].get<double>() : 1.0);
}

// An entry that is none, or that cannot be read, holds no anchor.
std::optional<AccessoryAnchors::Anchor> read_anchor(const Variant& e) {
    if (!e.is_object()) return std::nullopt;
    auto t = e.find("t");
    // Exactly six finite numbers are required, since a NaN or infinity would spread through the
    // matrix product in item_transform.
    if (t == e.end() || !t->is_array() || t->size() != 6) return std::nullopt;
    for (const auto& n : *t)
        if (!finite_number(n)) return std::nullopt;
    AccessoryAnchors::Anchor a;
    a.t = engine::Transform(Vec2((*t)[0].get<double>(), (*t)[1].get<double>()),
                            Vec2((*t)[2].get<double>(), (*t)[3].get<double>()),
                            Vec2((*t)[4].get<double>(), (*t)[5].get<double>()));
    a.dir = engine::variant_string(e, "dir");
    a.front = engine::variant_bool(e, "front", false);
    a.hidden = engine::variant_bool(e, "hidden", false);
    // An unreadable colour costs only the tint: the anchor is kept with its default mul or add.
    if (auto m = e.find("mul"); m != e.end())
        if (auto c = read_color(*m)) a.mul = *c;
    if (auto d = e.find("add"); d != e.end())
        if (auto c = read_color(*d)) a.add = *c;
    return a;
}

}  // namespace

const AccessoryAnchors::Anchor* AccessoryAnchors::get_anchor(std::string_view anim_name, std::string_view slot_id,
                                                             int frame) const {
    auto anim = tracks.find(anim_name);
    if (anim == tracks.end()) return nullptr;
    auto track = anim->second.find(slot_id);
    if (track == anim->second.end() || track->second.empty()) return nullptr;
    const int last = static_cast<int>(track->second.size()) - 1;
    // With five entries, frame 7 reads entry 4 and frame -1 reads entry 0. The empty test above
    // keeps last at 0 or more, which clamp needs. The pointer returned aims into tracks, so it
    // lasts only as long as they do.
    const auto& entry = track->second[static_cast<size_t>(std::clamp(frame, 0, last))];
    return entry ? &*entry : nullptr;
}

bool AccessoryAnchors::has_slot(std::string_view slot_id) const {
    return std::any_of(tracks.begin(), tracks.end(),
                       [&](const auto& anim) { return anim.second.find(slot_id) != anim.second.end(); });
}

engine::Transform AccessoryAnchors::item_transform(const engine::Transform& anchor, Vec2 body_size, Vec2 body_position,
                                                   Vec2 body_scale, bool flip) {
    const engine::Transform centre(Vec2(1, 0), Vec2(0, 1), body_size * -0.5);
    const engine::Transform body(Vec2(flip ? -body_scale.x : body_scale.x, 0), Vec2(0, body_scale.y), body_position);
    // The rightmost transform applies first. On a 64 by 64 body, anchor origin (10, 20) becomes
    // (-22, -12) from the centre; a flipped body at scale 2 makes it (44, -24), then body_position
    // is added. Centring before the flip is what makes the mirror turn about the body's middle.
    return body * centre * anchor;
}

std::shared_ptr<AccessoryAnchors> AccessoryAnchors::from_variant(const Variant& data, std::string& error) {
    auto tracks_of = data.is_object() ? data.find("tracks") : data.end();
    if (!data.is_object() || tracks_of == data.end() || !tracks_of->is_object()) {
        error = "des ancrages d'accessoires sont un objet {\"tracks\": {...}}";
        return nullptr;
    }
    if (tracks_of->size() > MAX_TRACKS) {
        error = "trop d'animations";
        return nullptr;
    }
    auto out = std::make_shared<AccessoryAnchors>();
    for (const auto& [anim, slots] : tracks_of->items()) {
        if (!slots.is_object()) continue;
        auto& by_slot = out->tracks[anim];
        for (const auto& [slot, entries] : slots.items()) {
            if (!entries.is_array()) continue;
            // Exceeding the limit rejects the whole record, not just this track.
            if (entries.size() > MAX_FRAMES) {
                error = "trop d'images dans la piste " + anim + "/" + slot;
                return nullptr;
            }
            Track track;
            track.reserve(entries.size());
            // Unreadable entries are pushed as none rather than skipped, so that an entry's
            // position stays equal to its frame number.
            for (const auto& e : entries) track.push_back(read_anchor(e));
            by_slot.emplace(slot, std::move(track));
        }
    }
    return out;
}

void AccessoryAnchors::register_loader(engine::ResourceCache& cache) {
    DesignerRecordLoader<AccessoryAnchors>::install_plain(cache);
}

}  // namespace velmora::game
