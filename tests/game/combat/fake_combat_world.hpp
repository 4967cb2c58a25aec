/*
 * Questions about units and peers are answered from public maps or from the node's metadata, and a
 * missing entry gives a neutral answer: null, zero or an empty value. Calls that would change the
 * game append to `drops` and `feedings` or raise a counter, so a test fills the tables, triggers a
 * kill and reads the records. The maps hold plain node pointers and keep no node alive.
 */
#pragma once
// A CombatWorld for the tests: owners, characters, parties, avatars and summoners are
// tables the test fills; zones, families and packs are read from the metadata
// "current_zone", "family" and "pack_id" of the bodies; drops and pet feedings are recorded.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/combat/combat_world.hpp"
#include "game/data/gem_system.hpp"

namespace velmora::test {

struct RecordedDrop {
    std::string what;  // template path, or "sivres"
    int64_t amount = 1;
    engine::Vec2 position;
    std::string zone;
    std::vector<int64_t> owners;
};

class FakeCombatWorld : public game::CombatWorld {
public:
    bool is_host() const override { return host; }
    engine::Node* summoner_of(engine::Node* unit) override {
        auto it = summoners.find(unit);
        return it == summoners.end() ? nullptr : it->second;
    }
    // An owner of 0 means that no peer was registered for the unit.
    int64_t owner_peer_of(engine::Node* unit) override {
        auto it = owners.find(unit);
        return it == owners.end() ? 0 : it->second;
    }
    // Indexing adds an empty list for an unknown peer, so the size of `characters` can grow by
    // merely asking; `party_members` does the same to `parties`.
    std::vector<engine::Node*> characters_of(int64_t peer) override { return characters[peer]; }
    std::vector<int64_t> party_members(int64_t peer) override { return parties[peer]; }
    engine::Node* player_avatar(int64_t peer) override {
        // The avatar is the first entry of the list that `characters_of` returns, so the filling
        // order matters: {hero, pet} makes hero the avatar.
        auto& list = characters[peer];
        return list.empty() ? nullptr : list.front();
    }
    std::string zone_of(engine::Node* unit) override { return text_meta(unit, "current_zone"); }
    std::string family_of(engine::Node* unit) override { return text_meta(unit, "family"); }
    void feed_pet(engine::Node* character, const std::string& family) override {
        // Reads the character's name, so it must not be null; a record looks like "Name:family".
        feedings.push_back(character->name() + ":" + family);
    }
    void note_hero_interaction(engine::Node*, engine::Node*) override { ++hero_notes; }
    std::string pack_id(engine::Node* monster) override { return text_meta(monster, "pack_id"); }
    int64_t instance_character_count(const std::string& zone) override {
        auto it = instance_counts.find(zone);
        return it == instance_counts.end() ? 0 : it->second;
    }
    // Finds nothing until the test adds templates itself or calls `stock_drop_templates`.
    std::shared_ptr<const game::ItemData> item_template(const std::string& path) override {
        auto it = templates.find(path);
        return it == templates.end() ? nullptr : it->second;
    }
    std::shared_ptr<const game::ItemData> arena_token_template() override { return token; }
    void drop_item(game::ItemData item, engine::Vec2 position, const std::string& zone,
                   const std::vector<int64_t>& owner_set) override {
        // Keeps only the item's path, with an amount of 1 per call: three copies dropped one by
        // one leave three records.
        drops.push_back({item.record_path(), 1, position, zone, owner_set});
    }
    void drop_sivres(int64_t amount, engine::Vec2 position, const std::string& zone,
                     const std::vector<int64_t>& owner_set) override {
        // Currency shares the list with items and is told apart by this word; here the amount is
        // the sum dropped, in a single record.
        drops.push_back({"sivres", amount, position, zone, owner_set});
    }

    static std::shared_ptr<game::ItemData> make_template(const std::string& path) {
        auto item = std::make_shared<game::ItemData>();
        item->resource_path = path;
        return item;
    }
    // Every gem template a kill can name, and the arena token.
    void stock_drop_templates() {
        // Ranks start at 1 and include `MAX_RANK`, so each type gets `MAX_RANK` templates, keyed
        // by the same path that they carry.
        for (auto type : game::GemSystem::TYPE_ORDER)
            for (int64_t rank = 1; rank <= game::GemSystem::MAX_RANK; ++rank) {
                const std::string path = game::GemSystem::gem_path(type, rank);
                templates[path] = make_template(path);
            }
        token = make_template("Items/arene/jeton_arene");
    }

    // True by default; a test clears it to see how the rules behave away from the host.
    bool host = true;
    std::map<engine::Node*, engine::Node*> summoners;
    std::map<engine::Node*, int64_t> owners;
    std::map<int64_t, std::vector<engine::Node*>> characters;
    std::map<int64_t, std::vector<int64_t>> parties;
    std::map<std::string, int64_t> instance_counts;
    std::map<std::string, std::shared_ptr<const game::ItemData>> templates;
    std::shared_ptr<const game::ItemData> token;
    std::vector<std::string> feedings;
    std::vector<RecordedDrop> drops;
    int hero_notes = 0;

private:
    // A null unit, a missing key and a value that is not a string all read as empty text: a
    // "pack_id" stored as the number 12 counts as no pack, so tests must store strings.
    static std::string text_meta(engine::Node* unit, std::string_view key) {
        if (!unit) return {};
        engine::Variant v = unit->get_meta(key, "");
        return v.is_string() ? v.get<std::string>() : std::string{};
    }
};

}  // namespace velmora::test
