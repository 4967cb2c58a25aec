// The storyteller: its story told page by page in the dialogue box, the thanks that ask for
// its leaf once, the full bag that refuses it, and, online, the server that gives each
// storyteller's own leaf only when that storyteller stands by the avatar.
#include <map>

#include "engine/scene/class_registry.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/hud/conteur_foret.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "tests/game/hud/npc_fixture.hpp"
#include "tests/game/player/player_world.hpp"

using namespace velmora;
using engine::Vec2;
using game::ConteurForet;
using game::DialogueManager;
using game::PlayerInventory;

namespace {

constexpr const char* LEAF = "Items/feuille_conte";
constexpr const char* TOKEN = "Items/jeton_arene";

struct ForestWorld : npc_test::ZoneWorld {
    DialogueManager* box = nullptr;
    ConteurForet* teller = nullptr;

    void SetUp() override {
        open("Scenes/zone/olvaris");
        box = DialogueManager::install(game->tree);
        teller = dynamic_cast<ConteurForet*>(placed("ConteurForet"));
        ASSERT_NE(teller, nullptr);
    }
    PlayerInventory& bag() { return avatar->inventory(); }
    std::string title() const { return box->title_label()->text(); }
    std::vector<std::string> options() const {
        std::vector<std::string> out;
        for (auto* button : box->option_buttons()) out.push_back(button->text());
        return out;
    }
    // Talks to it and presses the first option until the last page shows.
    void read_to_the_end() {
        teller->interact(*avatar);
        for (size_t i = 1; i < teller->pages.size(); ++i) box->choose(0);
    }
};

}  // namespace

TEST_F(ForestWorld, TheForestMapPlacesTheStorytellerWithItsStoryAndNoMinimapMarker) {
    EXPECT_EQ(teller->npc_name, "Ysolde la conteuse");
    ASSERT_TRUE(teller->leaf);
    EXPECT_EQ(teller->leaf->record_path(), LEAF);
    EXPECT_EQ(teller->pages.size(), 3u);
    EXPECT_TRUE(teller->is_in_group("npcs"));
    EXPECT_TRUE(teller->is_in_group("minimap_hidden"));
    EXPECT_EQ(teller->get_interact_point(), teller->global_position() + teller->offset());
    EXPECT_EQ(engine::ClassRegistry::shared().class_of(*teller)->name(), "ConteurForet");
}

TEST_F(ForestWorld, TheStoryPagesThroughAndTheThanksAskForTheLeafOnce) {
    teller->interact(*avatar);
    EXPECT_TRUE(box->is_shown());
    EXPECT_EQ(title(), "Ysolde la conteuse (1/3)");
    EXPECT_EQ(box->message_label()->text(), teller->pages[0]);
    EXPECT_EQ(options(), (std::vector<std::string>{"Suivant", "Fermer"}));
    box->choose(0);
    EXPECT_EQ(title(), "Ysolde la conteuse (2/3)");
    box->choose(0);
    EXPECT_EQ(title(), "Ysolde la conteuse (3/3)");
    EXPECT_EQ(options(), (std::vector<std::string>{"Merci !", "Fermer"}));
    // Closing on the last page asks for nothing.
    box->choose(1);
    EXPECT_FALSE(box->is_shown());
    EXPECT_EQ(bag().count_of(LEAF), 0);

    read_to_the_end();
    box->choose(0);
    EXPECT_FALSE(box->is_shown());
    EXPECT_EQ(bag().count_of(LEAF), 1);
    // With the leaf in the bag the last page says goodbye and gives nothing more.
    read_to_the_end();
    EXPECT_EQ(options(), (std::vector<std::string>{"Au revoir", "Fermer"}));
    box->choose(0);
    EXPECT_EQ(bag().count_of(LEAF), 1);
    // A player who parted with it may come back for another.
    bag().consume_of(LEAF, 1);
    read_to_the_end();
    EXPECT_EQ(options()[0], "Merci !");
    box->choose(0);
    EXPECT_EQ(bag().count_of(LEAF), 1);
}

TEST_F(ForestWorld, AFullBagRefusesTheLeafAndAStoryWithoutPagesShowsNothing) {
    while (bag().items.size() < PlayerInventory::MAX_BAG_SLOTS)
        bag().add_item_unchecked(test::make_item(test::APPRENTICE_HAT));
    std::vector<std::string> warnings;
    bag().bag_full_warning.connect(avatar, [&](std::string line) { warnings.push_back(std::move(line)); });
    read_to_the_end();
    box->choose(0);
    EXPECT_EQ(bag().count_of(LEAF), 0);
    EXPECT_EQ(warnings.size(), 1u);

    box->choose(1);
    teller->pages.clear();
    teller->interact(*avatar);
    EXPECT_FALSE(box->is_shown());
}

namespace {

class OnlineStoryLeaf : public test::OnlinePlayerWorld {
protected:
    ConteurForet* place(velmora::testing::GamePeer& on, const std::string& name, const char* leaf, Vec2 at) {
        auto made = std::make_unique<ConteurForet>();
        made->set_name(name);
        made->npc_name = name;
        made->leaf = game::ItemData::load_template(leaf);
        made->pages = {"Une page."};
        made->set_position(at);
        return on.tree.root()->add_child(std::move(made));
    }
};

}  // namespace

TEST_F(OnlineStoryLeaf, TheServerGivesTheLeafOfTheStorytellerNamedAndStandingByTheAvatar) {
    // Each side loads the same storytellers; only the server's places count.
    const struct {
        const char* name;
        const char* leaf;
        Vec2 at;
    } tellers[] = {{"ConteurA", LEAF, {600, 500}}, {"ConteurB", TOKEN, {500, 650}}, {"ConteurLoin", LEAF, {900, 500}}};
    std::map<std::string, ConteurForet*> asked;
    for (const auto& t : tellers) {
        place(*server, t.name, t.leaf, t.at);
        asked[t.name] = place(*owner, t.name, t.leaf, {0, 0});
    }
    std::vector<std::string> lines;
    owner->manager->chat_message_received.connect(
        owner->manager, [&](std::string, std::string, std::string text) { lines.push_back(std::move(text)); });
    PlayerInventory& server_bag = on_server->inventory();

    // 400 px away: the server finds nobody and nothing happens.
    mirror->inventory().request_story_leaf(asked["ConteurLoin"]);
    step(12);
    EXPECT_EQ(server_bag.count_of(LEAF), 0);
    EXPECT_TRUE(lines.empty());

    // The second storyteller gives its own leaf, and says so.
    mirror->inventory().request_story_leaf(asked["ConteurB"]);
    step(12);
    EXPECT_EQ(server_bag.count_of(TOKEN), 1);
    EXPECT_EQ(server_bag.count_of(LEAF), 0);
    EXPECT_EQ(mirror->inventory().count_of(TOKEN), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ConteurB te remet : Jeton d'arène.");

    // Again: the bag holds one already.
    mirror->inventory().request_story_leaf(asked["ConteurB"]);
    step(12);
    EXPECT_EQ(server_bag.count_of(TOKEN), 1);
    mirror->inventory().request_story_leaf(asked["ConteurA"]);
    step(12);
    EXPECT_EQ(server_bag.count_of(LEAF), 1);
    EXPECT_EQ(lines.size(), 2u);
}
