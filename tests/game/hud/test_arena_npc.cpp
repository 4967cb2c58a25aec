// The arena's characters as the maps place them: Morbel's entrance asks for a token before it
// offers the way in, and offline lets the player in without taking one (no run exists there);
// the arena's master offers to start the waves or to leave.
#include "engine/scene/class_registry.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/world/arena_manager.hpp"
#include "game/world/arena_npc.hpp"
#include "tests/game/hud/npc_fixture.hpp"

using namespace velmora;
using game::ArenaNpc;
using game::DialogueManager;

namespace {

// Opens a real zone map offline, talks to the arena character placed in it and reads the dialogue
// box to see what was offered. The box must be installed before the talk starts, because both the
// message and the options are read from it. Choices are made by index, so the expected option
// lists also fix what each index does.
struct ArenaNpcWorld : npc_test::ZoneWorld {
    DialogueManager* box = nullptr;

    void talk_in(const std::string& zone_path, const std::string& npc_name) {
        open(zone_path);
        box = DialogueManager::install(game->tree);
        // The cast gives null both when no character has that name and when it is of another type,
        // so one check covers both.
        npc = dynamic_cast<ArenaNpc*>(placed(npc_name));
        ASSERT_NE(npc, nullptr) << npc_name;
        npc->interact(*avatar);
    }
    std::vector<std::string> options() const {
        std::vector<std::string> out;
        for (auto* button : box->option_buttons()) out.push_back(button->text());
        return out;
    }
    std::string message() const { return box->message_label()->text(); }
    ArenaNpc* npc = nullptr;
};

}  // namespace

TEST_F(ArenaNpcWorld, TheEntranceWantsATokenAndOfflineTakesNone) {
    talk_in("Scenes/zone/Zone_Morbel", "Orsinel_arene");
    EXPECT_EQ(npc->mode, ArenaNpc::Mode::ENTRANCE);
    EXPECT_EQ(npc->get_interact_point(), npc->global_position() + engine::Vec2(0, -70));
    EXPECT_EQ(box->title_label()->text(), "Maître de l'arène");
    EXPECT_NE(message().find("Il te faut un Jeton d'arène pour entrer."), std::string::npos) << message();
    EXPECT_NE(message().find("Tu as 60 secondes, et chaque vague vaincue en ajoute 10."), std::string::npos);
    // Without a token, closing is the sole option, so there is no index that could lead inside.
    EXPECT_EQ(options(), std::vector<std::string>{"Fermer"});
    box->choose(0);

    ASSERT_TRUE(avatar->inventory().grant_of(game::ArenaManager::TOKEN_PATH, 1));
    // The second talk must look at the bag afresh, since the token was granted after the first.
    npc->interact(*avatar);
    EXPECT_NE(message().find("Me donner un Jeton d'arène pour entrer ?"), std::string::npos) << message();
    EXPECT_EQ(options(), (std::vector<std::string>{"Entrer dans l'arène", "Plus tard"}));
    box->choose(0);
    // Still one token after entering: offline, it is required but not taken.
    EXPECT_EQ(avatar->inventory().count_of(game::ArenaManager::TOKEN_PATH), 1);
    game::DungeonManager* dungeons = game::DungeonManager::of(npc);
    ASSERT_NE(dungeons, nullptr);
    // The way back is set when entering, as an offset from the character, so the player returns
    // beside it.
    EXPECT_EQ(dungeons->return_position(), npc->global_position() + ArenaNpc::RETURN_OFFSET);
}

// Leaving is offered next to starting, so a player can go before any wave has begun.
TEST_F(ArenaNpcWorld, TheMasterOffersTheWavesAndTheWayOut) {
    talk_in("Scenes/zone/arene", "MaitreArene");
    EXPECT_EQ(npc->mode, ArenaNpc::Mode::MASTER);
    EXPECT_NE(message().find("Quand tout ton groupe est prêt, je lance la première vague."), std::string::npos);
    EXPECT_EQ(options(), (std::vector<std::string>{"Lancer les vagues", "Sortir de l'arène", "Fermer"}));
}
