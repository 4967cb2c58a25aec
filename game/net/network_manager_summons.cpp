// The network manager's summon requests and the combat-report relay: the requests check
// the role and hand over to the summon service the monster folder installs; the client
// end of the relay checks its sender and what it carries.
#include "game/net/network_manager.hpp"

#include <string>

#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

constexpr std::string_view LABEL_SUFFIX = " (invocation)";

// At most `max` bytes, never cutting a code point in two.
std::string cut_text(std::string text, size_t max) {
    if (text.size() <= max) return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

}  // namespace

engine::Node* NetworkManager::request_summon(const std::string& scene_path, engine::Vec2 position,
                                             const std::string& zone, engine::Node* summoner, const SpellRef& spell,
                                             int count_bonus, double power_percent) {
    if (!is_state_authority() || !_hooks.summon) return nullptr;
    return _hooks.summon(scene_path, position, zone, summoner, spell, count_bonus, power_percent);
}

void NetworkManager::despawn_summons_of(engine::Node* summoner) {
    if (is_state_authority() && _hooks.despawn_summons_of) _hooks.despawn_summons_of(summoner);
}

void NetworkManager::report_combat_dealt(engine::Node* source, const std::string& kind, double amount,
                                         const std::string& spell_name) {
    if (is_state_authority() && _hooks.report_combat_dealt)
        _hooks.report_combat_dealt(source, kind, amount, spell_name);
}

std::string NetworkManager::shown_combat_label(const std::string& label) {
    if (label.size() < LABEL_SUFFIX.size() ||
        label.compare(label.size() - LABEL_SUFFIX.size(), LABEL_SUFFIX.size(), LABEL_SUFFIX) != 0)
        return label;
    return label.substr(0, label.size() - LABEL_SUFFIX.size()) + " " + Loc::t("(invocation)");
}

void NetworkManager::_receive_combat_dealt(const engine::Variant& entries) {
    // Only the server's reports count; the own process (sender 0) reports directly.
    if (sender() > 1 || is_state_authority() || !entries.is_array()) return;
    size_t taken = 0;
    for (const auto& entry : entries) {
        if (++taken > COMBAT_REPORTS_MAX) break;
        if (!entry.is_array() || entry.size() != 4 || !entry[0].is_string() || !entry[1].is_string() ||
            !entry[2].is_number_integer() || !entry[3].is_string())
            continue;
        const int64_t amount = entry[2].get<int64_t>();
        if (amount <= 0 || amount > INT32_MAX) continue;
        combat_dealt.emit(cut_text(entry[0].get<std::string>(), COMBAT_REPORT_TEXT_MAX),
                          shown_combat_label(cut_text(entry[1].get<std::string>(), COMBAT_REPORT_TEXT_MAX)),
                          static_cast<int>(amount), cut_text(entry[3].get<std::string>(), COMBAT_REPORT_TEXT_MAX));
    }
}

}  // namespace velmora::game
