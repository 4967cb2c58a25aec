#pragma once
// TutorialServer: the authority of the new characters' tutorial. On the dedicated server
// (and offline, where the local process is the authority) it checks four times a second
// every avatar still in tutorial and moves its step on (the guide reached, the sword worn,
// the spells on the bar, the training monster fought and its piece picked up and worn, a
// potion drunk, three monsters of the tutorial zone beaten, then the five places of Morbel
// visited), and it applies the actions the player's client sends ("start", "skip",
// "talk_guide", "finish") through the network manager's tutorial road. The state lives on
// the avatar (`tutorial_done`, `tutorial_state`) and travels to the owner as its private
// state; the runtime record of each avatar (its training monster, the loot wait, the
// experience listener) lives here. The network manager's child "TutorialServer", put in
// place of its stand-in by the assembly; main thread.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/command_line.hpp"
#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/random.hpp"
#include "engine/math/vec2.hpp"
#include "game/net/tutorial_hooks.hpp"

namespace velmora::game {

class NetworkManager;
class PlayerCharacter;

class TutorialServer : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "TutorialServer";
    static constexpr double CHECK_INTERVAL = 0.25;
    static constexpr double GUIDE_REACH = 200.0;
    static constexpr double VISIT_REACH = 170.0;
    static constexpr double LOOT_RETRY_DELAY = 20.0;
    static constexpr engine::Vec2 MONSTER_FALLBACK_OFFSET{90, 40};
    static constexpr engine::Vec2 PIECE_OFFSET{30, 20};
    static constexpr int64_t MONSTER_LIFETIME_MSEC = 900000;
    // One action a peer may send in this time; the others are dropped.
    static constexpr int64_t REQUEST_MIN_INTERVAL_MSEC = 500;
    static constexpr size_t MAX_ACTION_BYTES = 16;

    static constexpr const char* TUTORIAL_ZONE = "Scenes/zone/olvaris";
    static constexpr const char* TUTORIAL_MORBEL_ZONE = "Scenes/zone/Zone_Morbel";
    static constexpr const char* TUTORIAL_MONSTER_SCENE = "Scenes/monstre/fellox_tutoriel";
    static constexpr const char* TUTORIAL_REWARD_PATH = "Items/epee_apprenti";
    static constexpr const char* TUTORIAL_POTION_PATH = "Items/Potions/potion_vie_mineure";
    static constexpr int TUTORIAL_POTION_COUNT = 3;
    static constexpr const char* TUTORIAL_LOOT_SET_PATH = "Resources/ItemSets/PanoplieApprenti";
    static constexpr const char* OWNER_META = "tutorial_owner";
    static constexpr const char* SITE_GROUP = "tutorial_site";
    static constexpr const char* GUIDE_GROUP = "tutorial_guide";

    TutorialServer(NetworkManager& network, const engine::CommandLine& options);

    // The tutorial zone (full zone path): the first --tutorial-zone= when it names a zone the
    // server can host, else the default.
    const std::string& tutorial_zone() const { return _zone; }
    static std::string morbel_zone();
    // The tutorial server of the node's network manager, on every peer; null without one.
    static TutorialServer* of(const engine::Node& node);
    // A packaged path without its scheme and its extension, as the piece paths are kept.
    static std::string plain_path(std::string path);
    // The pieces that drop: the last --tutorial-loot= list, else the set's items; only
    // templates that exist, never the sword. A non-empty result is kept.
    std::vector<std::string> tutorial_loot_paths();
    // Whether an item of that template path is one of the pieces that drop.
    bool is_piece_path(const std::string& template_path);
    // An empty piece list is asked again only after this long (every client frame asks).
    static constexpr int64_t EMPTY_LOOT_RETRY_MSEC = 10000;

    // An action of the avatar's player; dropped unless it applies now.
    void handle_request(PlayerCharacter* avatar, const std::string& action);
    // The peer's character is released: its runtime record goes (the state stays).
    void forget_peer(int peer);

    // Spells of the class book that the level allows, not the ultimate, and not on the bar.
    static std::vector<std::string> missing_spells(const PlayerCharacter& avatar);
    // How many spells of the class book the level allows, the ultimate left out.
    static size_t available_spells(const PlayerCharacter& avatar);
    // The visit's character nearest `from` under `root`; null when none.
    static engine::Node* find_visit_npc(engine::Node* root, std::string_view key, engine::Vec2 from);

    // The door the lower folders see: the zone the tutorial sends players to, the release,
    // the action road.
    class Door : public TutorialHooks {
    public:
        explicit Door(TutorialServer& server) : _server(&server) {}
        bool sends_players_to(const std::string& zone) const override;
        void forget(int peer) override;
        void handle_request(engine::Node* avatar, const std::string& action) override;

    private:
        engine::NodeRef<TutorialServer> _server;
    };

protected:
    void update(double delta) override;

private:
    struct Record {
        engine::NodeRef<PlayerCharacter> avatar;
        engine::NodeRef<engine::Node> monster;
        int64_t monster_born_msec = 0;
        double loot_wait = 0.0;
        bool xp_hooked = false;
    };

    bool authority() const;
    int64_t now_msec() const;
    int peer_of(const PlayerCharacter& avatar) const;
    std::string zone_of(const PlayerCharacter& avatar) const;
    engine::Node* zone_root(const PlayerCharacter& avatar) const;
    engine::Node* first_in(engine::Node* root, const char* group) const;
    Record& record_of(PlayerCharacter& avatar);

    void check(PlayerCharacter& avatar);
    void set_step(PlayerCharacter& avatar, int step, int64_t n = 0, bool save_now = false);
    void push(PlayerCharacter& avatar, bool save_now);
    void ensure_monster(PlayerCharacter& avatar);
    void check_loot(PlayerCharacter& avatar);
    void drop_piece(PlayerCharacter& avatar, engine::Vec2 at);
    bool has_piece(const PlayerCharacter& avatar, bool equipped_only);
    bool piece_on_ground(const PlayerCharacter& avatar);
    void check_potion(PlayerCharacter& avatar);
    void hook_experience(PlayerCharacter& avatar);
    void check_visits(PlayerCharacter& avatar);
    void give_guide_rewards(PlayerCharacter& avatar);
    void skip(PlayerCharacter& avatar);
    void finish(PlayerCharacter& avatar);
    void forget_record(const PlayerCharacter& avatar);

    NetworkManager& _network;
    std::string _zone;
    std::vector<std::string> _loot_option;
    std::vector<std::string> _loot_paths;
    int64_t _empty_loot_msec = -1;
    std::map<const PlayerCharacter*, Record> _records;
    std::map<int, int64_t> _last_request_msec;
    double _since_check = 0.0;
    engine::Random _rng;
};

}  // namespace velmora::game
