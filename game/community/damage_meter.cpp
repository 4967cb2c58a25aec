/*
 * Measures the player's damage per second over a chosen length. The command arms a measure, the
 * first damage starts its timer, later hits and heals add to the counters, and the end of the
 * timer prints the report and disarms. A length of 0 means that nothing is armed and hits are
 * ignored. The run number rises at each arming or cancelling, which tells a live timer from a
 * stale one.
 */
#include "game/community/damage_meter.hpp"

#include <charconv>
#include <cmath>

#include "engine/core/log.hpp"
#include "game/text/chat_text.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::format_text;

namespace {

// Nearest whole number, halves away from zero.
int64_t rounded(double value) { return static_cast<int64_t>(std::llround(value)); }

}  // namespace

std::string DamageMeter::group_digits(int64_t value) {
    const bool negative = value < 0;
    // The magnitude as unsigned, so the smallest value has one too.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A space goes before a digit when the digits left, that one included, are a multiple of
        // three: 1234567 gets one at index 1 (6 left) and at index 4 (3 left). The test on i keeps
        // 123 from starting with a space.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

void DamageMeter::line(const char* color, const std::string& text) {
    if (write) write(format_text("[color=%s]%s[/color]", color, text.c_str()));
}

void DamageMeter::command(std::string_view argument) {
    const std::string arg = ChatText::strip(argument);
    if (arg == "stop") {
        if (_seconds <= 0) return;
        _seconds = 0;
        ++_run;
        if (write) write(format_text(Loc::t("[color=%s]Mesure de DPS annulée.[/color]").c_str(), COLOR_SYSTEM));
        return;
    }
    // Digits with an optional sign, parsed with a range check: anything else is no length.
    long long length = DPS_DEFAULT_SECONDS;
    bool valid = true;
    if (!arg.empty()) {
        const char* first = arg.data();
        const char* last = arg.data() + arg.size();
        // from_chars accepts a minus but no plus, so "+15" loses its sign first. A lone "+" then
        // leaves nothing to parse and is refused, as is "10s", where parsing stops before the end.
        if (*first == '+') ++first;
        const auto parsed = std::from_chars(first, last, length);
        valid = first != last && parsed.ec == std::errc() && parsed.ptr == last;
    }
    if (!valid || length < DPS_MIN_SECONDS || length > DPS_MAX_SECONDS) {
        if (write)
            write(format_text(Loc::t("[color=%s]Utilisation : /dps 10 (durée en secondes, de %d à %d) — /dps stop "
                                     "pour annuler.[/color]")
                                  .c_str(),
                              COLOR_ERROR, DPS_MIN_SECONDS, DPS_MAX_SECONDS));
        return;
    }
    ++_run;
    _seconds = static_cast<int>(length);
    _started = false;
    _counters = {};
    if (write)
        write(
            format_text(Loc::t("[color=%s]Mesure du DPS sur %d s : elle démarre à ton prochain coup.[/color]").c_str(),
                        COLOR_SYSTEM, _seconds));
}

void DamageMeter::record(std::string_view kind, std::string_view label, int64_t amount) {
    if (_seconds <= 0) return;
    // Kinds that begin with this prefix are heals; whatever else arrives is added as damage, so
    // the caller must filter other kinds out.
    const bool heal = kind.substr(0, 10) == "heal_dealt";
    if (!_started) {
        if (heal) return;
        _started = true;
        if (start_timer) start_timer(static_cast<double>(_seconds), _run);
    }
    if (heal) {
        _counters.heal += amount;
        return;
    }
    _counters.total += amount;
    _counters.hits += 1;
    // Summon damage is a share of the total, not an addition to it: 100 of the player's own and 50
    // summoned give a total of 150 with 50 from summons.
    if (!label.empty()) _counters.summons += amount;
    if (kind == "damage_dealt_crit") _counters.crits += 1;
    _counters.max_hit = std::max(_counters.max_hit, amount);
}

void DamageMeter::finish(int run) {
    if (run != _run || _seconds <= 0) return;
    const int n = _seconds;
    // Disarmed before the first line is written, so a second call with the same number prints
    // nothing.
    _seconds = 0;
    const Counters c = _counters;
    const double seconds = static_cast<double>(n);
    // An armed length is at least 1, so the division holds. 12345 damage over 10 s is 1234.5,
    // shown as "1 235".
    line(COLOR_CRIT, format_text(Loc::t("[b]DPS sur %d s : %s dégâts/s[/b]").c_str(), n,
                                 group_digits(rounded(static_cast<double>(c.total) / seconds)).c_str()));
    std::string totals = format_text(Loc::t("Total %s dégâts en %d coups").c_str(), group_digits(c.total).c_str(),
                                     static_cast<int>(c.hits));
    // Without a hit the percentage would divide by zero. 2 critical hits out of 3 show as 67 %.
    if (c.hits > 0)
        totals +=
            format_text(Loc::t(", %d critiques (%d %%), plus gros coup %s").c_str(), static_cast<int>(c.crits),
                        static_cast<int>(rounded(100.0 * static_cast<double>(c.crits) / static_cast<double>(c.hits))),
                        group_digits(c.max_hit).c_str());
    line(COLOR_CRIT, totals);
    if (c.summons > 0)
        line(COLOR_CRIT,
             format_text(Loc::t("Dont invocations : %s dégâts (%s/s)").c_str(), group_digits(c.summons).c_str(),
                         group_digits(rounded(static_cast<double>(c.summons) / seconds)).c_str()));
    if (c.heal > 0)
        line(COLOR_CRIT, format_text(Loc::t("Soins : %s PV (%s PV/s)").c_str(), group_digits(c.heal).c_str(),
                                     group_digits(rounded(static_cast<double>(c.heal) / seconds)).c_str()));
}

}  // namespace velmora::game
