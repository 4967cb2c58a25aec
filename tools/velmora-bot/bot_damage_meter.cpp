/*
 * Runs the chat panel's damage meter inside the bot, feeding it the combat reports and printing
 * its lines without tags. The meter asks for a timer through a callback; `frame` keeps the clock
 * and tells the meter when that time has come.
 */
#include "tools/velmora-bot/bot_damage_meter.hpp"

#include <cstdio>

#include "game/net/network_manager.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

namespace {
// "[color=#x]text[/color]" as "text": the bot's lines are read by scripts.
std::string without_tags(const std::string& line) {
    std::string out;
    bool in_tag = false;
    for (char c : line) {
        // '[' is tested before the append and ']' after it, so both brackets go with the tag.
        if (c == '[') in_tag = true;
        if (!in_tag) out += c;
        if (c == ']') in_tag = false;
    }
    return out;
}
}  // namespace

BotDamageMeter::BotDamageMeter(NetworkManager& network, const engine::CommandLine& args)
    : _length(args.last_value("--dps")) {
    if (!_length) return;
    _meter.write = [](const std::string& line) { bot_say("dps : " + without_tags(line)); };
    _meter.start_timer = [this](double seconds, int run) { _timer = {_now + seconds, run}; };
    network.combat_dealt.connect([this](std::string kind, std::string label, int amount, std::string) {
        if (_armed) _meter.record(kind, label, amount);
    });
}

void BotDamageMeter::frame(double seconds) {
    if (!_length) return;
    // Set before the command below, since `start_timer` adds its seconds to it.
    _now = seconds;
    if (!_armed) {
        _armed = true;
        _meter.command(*_length);
    }
    if (_timer && _now >= _timer->first) {
        const int run = _timer->second;
        // Emptied before `finish`, so a timer started from there would be kept.
        _timer.reset();
        _meter.finish(run);
    }
}

}  // namespace velmora::game
