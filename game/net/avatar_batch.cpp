/*
 * Packs avatar movement and vitals into a compact run of bytes and reads it back. encode rounds
 * values to whole steps and writes positions as offsets from the first relay where they fit;
 * decode mirrors it field by field through a Reader that remembers its first failure. The two must
 * change together, since nothing in the bytes names a field or a format version. A decode that
 * fails at any point leaves the batch empty.
 */
#include "game/net/avatar_batch.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/direction.hpp"

namespace velmora::game {

static_assert(engine::DIRECTION_COUNT == 8, "a relay carries the facing in three bits");

namespace {

constexpr uint8_t FACING_BITS = 0x07;
constexpr uint8_t WALKING_BIT = 0x08;
constexpr uint8_t ABSOLUTE_BIT = 0x10;
constexpr int LEB_MAX_BYTES = 10;

// Scales to sixteenths, rounding halves away from zero: 10.03 gives 160.48, so 160 steps, which
// read back as 10.0. NaN and infinities become 0, and the clamp comes before llround because a
// result too large for the integer would be unspecified.
int64_t steps_of(double v) {
    if (!std::isfinite(v)) return 0;
    const double limit = static_cast<double>(AvatarBatch::VALUE_LIMIT);
    return static_cast<int64_t>(std::llround(std::clamp(v * AvatarBatch::STEPS, -limit, limit)));
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 goes out as AC 02.
void put_unsigned(std::vector<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

// Zigzag puts the sign in the lowest bit so that small negatives stay short: 3 becomes 6 and -3
// becomes 5, one byte each.
void put_signed(std::vector<uint8_t>& out, int64_t v) {
    put_unsigned(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

// Needs fits_offset(v) first, as the cast to 16 bits would silently drop the higher bits. -2 goes
// out as FE FF.
void put_offset(std::vector<uint8_t>& out, int64_t v) {
    const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
}

bool fits_offset(int64_t v) {
    return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

// Reads within the batch; the first failure stays and every later read fails too.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : _at(bytes), _end(bytes + size) {}

    bool ok() const { return _why == nullptr; }
    bool done() const { return _at == _end; }
    const char* why() const { return _why; }
    bool fail(const char* why) {
        if (!_why) _why = why;
        return false;
    }

    bool byte(uint8_t& out) {
        if (!ok()) return false;
        if (_at == _end) return fail("lot tronqué");
        out = *_at++;
        return true;
    }
    bool unsigned_number(uint64_t& out) {
        out = 0;
        for (int i = 0; i < LEB_MAX_BYTES; ++i) {
            uint8_t b = 0;
            if (!byte(b)) return false;
            // Nine bytes carry 63 bits, so the tenth has room for one more: above 1 it would
            // overflow 64 bits or announce an eleventh byte.
            if (i == LEB_MAX_BYTES - 1 && b > 1) return fail("nombre trop long");
            out |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) return true;
        }
        return fail("nombre trop long");
    }
    bool bounded(uint64_t& out, uint64_t limit, const char* why) {
        if (!unsigned_number(out)) return false;
        return out <= limit || fail(why);
    }
    bool signed_number(int64_t& out) {
        uint64_t u = 0;
        if (!unsigned_number(u)) return false;
        out = static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
        if (out < -AvatarBatch::VALUE_LIMIT || out > AvatarBatch::VALUE_LIMIT) return fail("valeur hors limites");
        return true;
    }
    bool offset(int64_t& out) {
        uint8_t lo = 0, hi = 0;
        if (!byte(lo) || !byte(hi)) return false;
        out = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
        return true;
    }
    bool id(uint32_t& out) {
        uint64_t v = 0;
        if (!unsigned_number(v)) return false;
        // Checked at 64 bits before the cast, or 2^32 + 1 would pass as id 1.
        if (v == 0 || v > AvatarBatch::MAX_ID) return fail("numéro d'avatar hors limites");
        out = static_cast<uint32_t>(v);
        return true;
    }

private:
    const uint8_t* _at;
    const uint8_t* _end;
    const char* _why = nullptr;
};

}  // namespace

// Steps divided by 16 are exact in a double, so encoding a position already on the grid gives the
// same steps again.
engine::Vec2 AvatarBatch::on_grid(engine::Vec2 p) {
    return {static_cast<double>(steps_of(p.x)) / STEPS, static_cast<double>(steps_of(p.y)) / STEPS};
}

// A vitality of 0.01 rounds to 0 steps but goes out as 1 (0.0625), so an avatar with a little left
// does not read as having none.
int64_t AvatarBatch::vital_steps(double v) {
    const int64_t steps = steps_of(v);
    return steps == 0 && v > 0.0 ? 1 : steps;
}

void AvatarBatch::encode(std::vector<uint8_t>& out) const {
    put_unsigned(out, relays.size());
    put_unsigned(out, vitals.size());
    int64_t origin_x = 0, origin_y = 0;
    for (size_t i = 0; i < relays.size(); ++i) {
        const Relay& r = relays[i];
        const int64_t x = steps_of(r.position.x), y = steps_of(r.position.y);
        // Both axes share one form: if either offset does not fit, the relay is written in full.
        // Offsets count from the first relay, not the previous one, so a distant relay leaves
        // those after it unchanged. With the first at x = 160 steps and another at 200, the offset
        // is 40.
        const bool absolute = i == 0 || !fits_offset(x - origin_x) || !fits_offset(y - origin_y);
        put_unsigned(out, r.id);
        out.push_back(static_cast<uint8_t>((r.facing & FACING_BITS) | (r.walking ? WALKING_BIT : 0) |
                                           (absolute ? ABSOLUTE_BIT : 0)));
        if (i == 0) {
            origin_x = x;
            origin_y = y;
        }
        if (absolute) {
            put_signed(out, x);
            put_signed(out, y);
        } else {
            put_offset(out, x - origin_x);
            put_offset(out, y - origin_y);
        }
    }
    for (const Vitals& v : vitals) {
        put_unsigned(out, v.id);
        put_signed(out, vital_steps(v.vitality));
        put_signed(out, vital_steps(v.max_vitality));
        put_signed(out, vital_steps(v.mana));
        put_signed(out, vital_steps(v.max_mana));
        // decode refuses the whole batch over one value past the limit, so the level is clamped
        // here; the vitals already are, in steps_of.
        put_signed(out, std::clamp<int64_t>(v.level, -VALUE_LIMIT, VALUE_LIMIT));
    }
}

bool AvatarBatch::decode(const uint8_t* bytes, size_t size, std::string& why) {
    clear();
    Reader in(bytes, size);
    uint64_t relay_count = 0, vitals_count = 0;
    in.bounded(relay_count, MAX_ENTRIES, "trop de déplacements");
    in.bounded(vitals_count, MAX_ENTRIES, "trop d'états vitaux");
    // Every entry takes at least four bytes: a count the bytes cannot hold is a lie.
    if (in.ok() && (relay_count + vitals_count) * 4 > size) in.fail("lot tronqué");
    int64_t origin_x = 0, origin_y = 0;
    for (uint64_t i = 0; in.ok() && i < relay_count; ++i) {
        Relay r;
        uint8_t flags = 0;
        if (!in.id(r.id) || !in.byte(flags)) break;
        if (flags & ~(FACING_BITS | WALKING_BIT | ABSOLUTE_BIT)) {
            in.fail("drapeaux de déplacement inconnus");
            break;
        }
        const bool absolute = flags & ABSOLUTE_BIT;
        if (i == 0 && !absolute) {
            in.fail("premier déplacement sans position entière");
            break;
        }
        int64_t x = 0, y = 0;
        if (absolute) {
            if (!in.signed_number(x) || !in.signed_number(y)) break;
        } else {
            if (!in.offset(x) || !in.offset(y)) break;
            x += origin_x;
            y += origin_y;
        }
        if (i == 0) {
            origin_x = x;
            origin_y = y;
        }
        // Three bits give 0 to 7, which the static_assert above ties to the eight directions, so
        // no range check is needed.
        r.facing = flags & FACING_BITS;
        r.walking = flags & WALKING_BIT;
        r.position = {static_cast<double>(x) / STEPS, static_cast<double>(y) / STEPS};
        relays.push_back(r);
    }
    for (uint64_t i = 0; in.ok() && i < vitals_count; ++i) {
        Vitals v;
        int64_t values[5] = {};
        if (!in.id(v.id)) break;
        // A failed read makes the later ones fail too, so one check after the five is enough.
        for (int64_t& value : values) in.signed_number(value);
        if (!in.ok()) break;
        v.vitality = static_cast<double>(values[0]) / STEPS;
        v.max_vitality = static_cast<double>(values[1]) / STEPS;
        v.mana = static_cast<double>(values[2]) / STEPS;
        v.max_mana = static_cast<double>(values[3]) / STEPS;
        v.level = values[4];
        vitals.push_back(v);
    }
    if (in.ok() && !in.done()) in.fail("octets en trop après le lot");
    if (in.ok()) return true;
    why = in.why();
    clear();
    return false;
}

}  // namespace velmora::game
