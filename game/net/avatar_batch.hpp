#pragma once
// AvatarBatch: one viewer's avatar updates of one frame, in the few bytes they travel in:
// the movement relays (position, facing, walking) and the vitals of the avatars it sees,
// each naming its avatar by the small id the server gave it at spawn.
//
// Bytes: the relay count and the vitals count (LEB128), then each relay: its id, a byte of
// facing (bits 0-2), walking (bit 3) and "absolute" (bit 4), then the position in integer
// sixteenths of a pixel: the first relay and any that lies too far from it as two zigzag
// LEB128 numbers, the others as two 16-bit offsets from the first (little-endian). Then
// each vitals entry: its id, vitality, max vitality, mana and max mana in sixteenths and
// the level, each a zigzag LEB128 number. About 6 bytes a relay, 8-12 a vitals entry.
//
// Decoding is hostile input: counts are bounded, every read checked, an unknown bit, an
// id out of range, a value past its limit, a truncated or an overlong batch refuse the
// whole batch (with a French reason). Used by AvatarBatcher on every peer; plain values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vec2.hpp"

namespace velmora::game {

class AvatarBatch {
public:
    // Ids run from 1 to MAX_ID (two LEB128 bytes at most); 0 names no avatar.
    static constexpr uint32_t MAX_ID = 16383;
    // Entries of each kind in one batch.
    static constexpr size_t MAX_ENTRIES = 4096;
    // Steps of a pixel or of a vital point.
    static constexpr double STEPS = 16.0;
    // Coordinates and vitals stay within this many steps either way (2^31 px).
    static constexpr int64_t VALUE_LIMIT = int64_t{1} << 35;

    struct Relay {
        uint32_t id = 0;
        engine::Vec2 position;
        int facing = 0;
        bool walking = false;
    };
    struct Vitals {
        uint32_t id = 0;
        double vitality = 0.0;
        double max_vitality = 0.0;
        double mana = 0.0;
        double max_mana = 0.0;
        int64_t level = 0;
    };

    std::vector<Relay> relays;
    std::vector<Vitals> vitals;

    bool empty() const { return relays.empty() && vitals.empty(); }
    void clear() {
        relays.clear();
        vitals.clear();
    }
    // Appends the batch's bytes to `out` (positions and vitals rounded to their steps).
    void encode(std::vector<uint8_t>& out) const;
    // Replaces the entries with those of `bytes`; false with a reason, and no entries,
    // for anything but one whole well-formed batch.
    bool decode(const uint8_t* bytes, size_t size, std::string& why);

    // A position on the grid the batch carries (nearest sixteenth, within the limit): the
    // server keeps the avatars it relays there, so a replica ends exactly where it stands.
    static engine::Vec2 on_grid(engine::Vec2 p);
    // A vital in its steps (nearest sixteenth; never 0 for a positive value).
    static int64_t vital_steps(double v);
};

}  // namespace velmora::game
