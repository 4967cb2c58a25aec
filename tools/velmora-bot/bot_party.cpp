/*
 * Signal handlers connected once in the constructor print what the party manager reports, and the
 * per-frame call sends the requests that depend on time. An invitation takes both halves: frame
 * asks for the social list every three seconds while the bot has no group, and the list's handler
 * finds the peer id by name and invites it. The mark and the point signal are held back until one
 * and two seconds after the first grouped frame. Without a party manager no handler is connected
 * and frame does nothing.
 */
#include "tools/velmora-bot/bot_party.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "game/community/party_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

BotParty::BotParty(NetworkManager& network, const engine::CommandLine& args)
    : _network(network),
      _invite(args.last_value("--invite")),
      _mark(args.last_value("--mark")),
      _signal(args.last_value("--signal")),
      _accept(args.has("--accept-invites")) {
    _parties = PartyManager::of(&network);
    if (!_parties) return;
    _parties->invite_received.connect([this](int inviter, std::string name) {
        bot_say("invitation de groupe : " + name);
        if (_accept) _parties->answer_invite(inviter, true);
    });
    _parties->notice.connect([](std::string text) { bot_say("groupe (avis) : " + text); });
    _parties->party_changed.connect([this] {
        std::string names;
        for (const auto& [peer, name] : _parties->my_members) names += (names.empty() ? "" : ", ") + name;
        bot_say(engine::format_text("groupe : %d, chef %s, membres %s", _parties->my_group_id,
                                    name_of(_parties->my_leader).c_str(), names.c_str()));
        // A peer not told yet starts with an empty string here, so its first non-empty mark counts
        // as a change. The party signal can then fire again for other reasons without the mark
        // being repeated.
        for (const auto& [peer, mark] : _parties->my_marks)
            if (_marks_told[peer] != mark) {
                _marks_told[peer] = mark;
                bot_say("marque : " + name_of(peer) + " " + mark + " (" + PartyManager::mark_image(mark) + ")");
            }
    });
    _parties->member_stats_changed.connect([this](int peer) {
        const engine::Variant& record = _parties->member_stats[peer];
        const double vitality = record.value("vitality", 0.0);
        const double max_vitality = record.value("max_vitality", 0.0);
        // A non-finite value would have no meaningful rounding, so it becomes 0, and the clamp
        // keeps the result within what a long holds.
        const long shown = std::isfinite(vitality) ? std::lround(std::clamp(vitality, 0.0, 1e9)) : 0;
        // The count test comes first because a new map entry reads as 0, and a member first seen
        // at 0 would go untold. Comparing rounded values drops small changes: 99.6 then 100.2 both
        // show 100, so the second is silent.
        if (_vitality_told.count(peer) && _vitality_told[peer] == shown) return;
        _vitality_told[peer] = shown;
        bot_say(engine::format_text("vitalité de %s : %ld / %ld", name_of(peer).c_str(), shown,
                                    std::isfinite(max_vitality) ? std::lround(std::clamp(max_vitality, 0.0, 1e9)) : 0));
    });
    _parties->signal_received.connect([this](int sender, std::string id, engine::Vec2 pos) {
        const PartyManager::SignalRow* row = PartyManager::signal_info(id);
        bot_say(engine::format_text("signal reçu : %s de %s à (%.0f, %.0f)", id.c_str(), name_of(sender).c_str(), pos.x,
                                    pos.y));
        if (row && row->at_point) bot_say("son : " + PartyManager::ping_sound(id));
    });
    network.social_list_received.connect([this](engine::Variant list) {
        // A list may arrive after the group has formed; it is then ignored, so a late answer sends
        // no further invitation.
        if (!_invite || !_parties || _parties->my_group_id >= 0 || !list.is_array()) return;
        for (const engine::Variant& entry : list)
            if (entry.is_object() && entry.value("name", std::string()) == *_invite) {
                _parties->request_invite(entry.value("pid", 0));
                bot_say("invitation envoyée : " + *_invite);
            }
    });
}

std::string BotParty::name_of(int peer) const {
    for (const auto& [member, name] : _parties->my_members)
        if (member == peer) return name;
    // Reached for a peer that is not in the member list, such as a signal's sender who is no
    // longer in it.
    return "?";
}

void BotParty::frame(PlayerCharacter& avatar, double seconds) {
    if (!_parties) return;
    if (_invite && _parties->my_group_id < 0 && seconds >= _next_ask) {
        _next_ask = seconds + 3.0;
        _network.request_social_list();
    }
    if (_parties->my_group_id < 0) return;
    // Negative means never grouped. It is set once and not reset, so the delays below count from
    // the first group.
    if (_grouped_at < 0.0) _grouped_at = seconds;
    // The minimap draws what the party door lists; told once per new entry.
    const size_t live = _network.parties().live_signals().size();
    // The count follows drops too: going from 2 to 0 is silent, and the next 1 is told again.
    if (live > _glyphs_told) bot_say(engine::format_text("glyphes sur la carte : %zu", live));
    _glyphs_told = live;
    // "skull:Ana" splits into mark "skull" and target "Ana". The flag is set when a member
    // matches, so a target who joins later is still found by a later frame.
    if (_mark && !_marked && seconds - _grouped_at >= 1.0) {
        const size_t colon = _mark->find(':');
        const std::string mark = _mark->substr(0, colon);
        const std::string target = colon == std::string::npos ? std::string() : _mark->substr(colon + 1);
        for (const auto& [peer, name] : _parties->my_members)
            if (name == target) {
                _parties->request_set_mark(peer, mark);
                bot_say("marque posée : " + mark + " sur " + target);
                _marked = true;
            }
    }
    if (_signal && !_signalled && seconds - _grouped_at >= 2.0) {
        _parties->request_signal(*_signal, avatar.global_position() + engine::Vec2(100.0, 0.0));
        bot_say("signal envoyé : " + *_signal);
        _signalled = true;
    }
}

}  // namespace velmora::game
