#pragma once
// BotBank: a playing bot at the bank (--bank=STEPS). It walks its avatar up to the nearest
// banker of its zone, opens the bank, and runs each step once the answer to the previous
// one has come, telling every bank state it receives:
//
//   "banque : E entrées, Q objets, S sivres, P parties"   a bank state (P messages)
//   "banque demandé : STEP"                              a step's request went out
//   "banque impossible : STEP"                           nothing in the bag or bank fits it
//   "banque sans réponse : STEP"                          no state came within ANSWER_WAIT
//
// Steps (comma-separated): deposit:TEMPLATE[:N] (the first bag entry of the template, N of it
// or all), withdraw:TEMPLATE[:N] (the first bank entry of the template), deposit-sivres:N,
// withdraw-sivres:N, deposit-all:TEMPLATE (every bag entry of it, in one request). It is done
// after the last step's answer. Made by the bot's main from its flags; `frame` runs once a
// frame while the bot plays. Headless client.
#include <string>
#include <vector>

#include "engine/core/command_line.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

class BankManager;
class NetworkManager;
class PlayerCharacter;
class ServiceNpc;

class BotBank {
public:
    static constexpr double TALK_DISTANCE = 90.0;
    static constexpr double ANSWER_WAIT = 4.0;
    // Past the server's interval between two changes.
    static constexpr double STEP_GAP = 1.1;

    BotBank(NetworkManager& network, const engine::CommandLine& args);

    bool active() const { return _on; }
    bool finished() const { return _on && _done; }
    void frame(PlayerCharacter& avatar, double delta);

    // Walks the avatar towards the nearest character of `class_name` in its zone: the
    // character once within TALK_DISTANCE, else null (also when there is none: `missing`).
    static ServiceNpc* walk_to(PlayerCharacter& avatar, std::string_view class_name, bool& missing);
    // The parts of a step ("deposit:T:N" by ':'), and one of them as a number (-1 for none).
    static std::vector<std::string> split(const std::string& text, char by);
    static int64_t number_at(const std::vector<std::string>& parts, size_t at);

private:
    bool send(PlayerCharacter& avatar, const std::string& step);

    NetworkManager& _network;
    BankManager* _bank = nullptr;
    std::vector<std::string> _steps;
    size_t _next = 0;
    bool _on = false;
    bool _opened = false;
    bool _waiting = false;
    bool _done = false;
    double _waited = 0.0;
    double _gap = 0.0;
    engine::Variant _items = engine::Variant::array();
};

}  // namespace velmora::game
