/*
 * Finds statistics by field name or by bonus key, and reads, caps and writes unit fields through
 * the row found. Two hash maps, one for each kind of key, are built on first use and point into
 * the constant STAT_ROWS. An unknown key gives a null row, which the callers turn into -1, an
 * empty optional, false or the unchanged value.
 */
#include "game/data/stat_table.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace velmora::game {

namespace {

using Index = std::unordered_map<std::string_view, const StatRow*>;

const Index& by_name() {
    static const Index index = [] {
        Index m;
        for (const StatRow& r : STAT_ROWS) m.emplace(r.name, &r);
        return m;
    }();
    return index;
}

const Index& by_bonus() {
    static const Index index = [] {
        Index m;
        for (const StatRow& r : STAT_ROWS)
            if (!r.bonus.empty()) m.emplace(r.bonus, &r);
        return m;
    }();
    return index;
}

const StatRow* look_up(const Index& index, std::string_view key) {
    auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace

int bonus_stat_index(std::string_view stat) {
    const StatRow* r = look_up(by_bonus(), stat);
    // Item rows lead the table, so the offset is the bonus index: "vitality_bonus" gives 1, while
    // "invisibility" has a row but is not on items and gives -1.
    return r && r->on_items ? static_cast<int>(r - STAT_ROWS.data()) : -1;
}

const StatRow* StatTable::find(std::string_view name) { return look_up(by_name(), name); }

const StatRow* StatTable::find_bonus(std::string_view key) { return look_up(by_bonus(), key); }

double StatTable::capped(std::string_view name, double value) {
    const StatRow* r = find(name);
    return r && value > r->cap ? r->cap : value;
}

std::optional<double> StatTable::read(const UnitStatFields& fields, std::string_view name) {
    const StatRow* r = find(name);
    if (!r) return std::nullopt;
    return r->whole ? static_cast<double>(fields.*(r->whole)) : fields.*(r->real);
}

bool StatTable::write(UnitStatFields& fields, std::string_view name, double value) {
    const StatRow* r = find(name);
    if (!r || !std::isfinite(value)) return false;
    if (r->real) {
        fields.*(r->real) = value;
        return true;
    }
    // Past 9e18 a real no longer names a whole number that fits: the top of the range.
    const double v = std::clamp(value, static_cast<double>(r->low), std::min(static_cast<double>(r->high), 9.0e18));
    // The default high, as a double, rounds up to 2^63, which int64_t cannot hold, so large values
    // skip llround.
    fields.*(r->whole) = v >= 9.0e18 ? r->high : std::clamp<int64_t>(std::llround(v), r->low, r->high);
    return true;
}

}  // namespace velmora::game
