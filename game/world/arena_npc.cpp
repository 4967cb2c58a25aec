/*
 * Turns a talk with one of the arena's two characters into a dialogue, and the player's answer
 * into a call on the arena or dungeon manager. `interact` branches on `mode`: the entrance looks
 * for a token in the bag before offering a pass, while the master picks its dialogue from the
 * phase of the run. Answers come back through callbacks, so these hold the character by NodeRef
 * and look the managers up again. Nothing here removes the token or judges a request;
 * `enter_arena` is a separate step that `interact` does not call.
 */
#include "game/world/arena_npc.hpp"

#include <algorithm>

#include "engine/scene/class_registry.hpp"
#include "game/data/item_data.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/text/loc.hpp"
#include "game/world/arena_manager.hpp"

namespace velmora::game {

ArenaNpc::ArenaNpc() {
    set_name(CLASS_NAME);
    set_texture(FIGURE);
    set_centred(true);
    // Y grows downwards, so the centred figure is drawn 24 units above the node's position, which
    // stays near the feet.
    set_offset({0, -24});
}

void ArenaNpc::on_enter_tree() { add_to_group(GROUP); }

ArenaManager* ArenaNpc::arena() const {
    DungeonManager* dungeons = DungeonManager::of(this);
    // The cast gives null both for a missing child and for a child of another type, so callers
    // have a single case to test.
    return dungeons ? dynamic_cast<ArenaManager*>(dungeons->find_child(DungeonManager::ARENA_NODE)) : nullptr;
}

std::string ArenaNpc::rules_text() {
    // The text is translated while its placeholders are still in it, then filled in order: 60000 /
    // 1000 gives 60 seconds, 10000 / 1000 gives 10. The division is whole, so a bonus of 2500 ms
    // would read as 2.
    return Loc::fill(
        Loc::t("Des vagues de monstres de plus en plus forts t'attendent. Tu as %d secondes, et chaque vague vaincue "
               "en ajoute %d. Plus tu en abats, plus la récompense est belle : sivres, une gemme et des clés de "
               "donjon. Les monstres de l'arène rapportent de l'expérience, mais aucun butin."),
        {std::to_string(ArenaManager::START_TIME_MS / 1000), std::to_string(ArenaManager::WAVE_BONUS_MS / 1000)});
}

bool ArenaNpc::holds_token(const PlayerCharacter& avatar) {
    const PlayerInventory* bag = PlayerInventory::of(&avatar);
    // An item counts when either of its two paths is the token's. An avatar without a bag holds
    // none.
    return bag && std::any_of(bag->items.begin(), bag->items.end(), [](const ItemData& item) {
               return item.template_path == ArenaManager::TOKEN_PATH || item.resource_path == ArenaManager::TOKEN_PATH;
           });
}

void ArenaNpc::interact(PlayerCharacter& avatar) {
    DialogueManager* box = DialogueManager::current();
    if (!box) return;
    const std::string title = Loc::t(npc_name);
    engine::NodeRef<ArenaNpc> self(this);
    if (mode == Mode::ENTRANCE) {
        const auto token = ItemData::load_template(ArenaManager::TOKEN_PATH);
        // If the template does not load, its path stands in for the name and the dialogue still
        // opens.
        const std::string token_name = token ? Loc::t(token->item_name) : ArenaManager::TOKEN_PATH;
        if (!holds_token(avatar)) {
            box->ask(title,
                     Loc::fill(Loc::t("Bienvenue, aventurier ! %s\nIl te faut un %s pour entrer. On en trouve parfois "
                                      "sur les monstres."),
                               {rules_text(), token_name}),
                     {Loc::t("Fermer")});
            return;
        }
        box->ask(title,
                 Loc::fill(Loc::t("Bienvenue, aventurier ! %s\nTon groupe entrera avec toi dans sa propre arène. Me "
                                  "donner un %s pour entrer ?"),
                           {rules_text(), token_name}),
                 {Loc::t("Entrer dans l'arène"), Loc::t("Plus tard")}, [self](int chosen) {
                     ArenaNpc* npc = self.get();
                     ArenaManager* arena = npc ? npc->arena() : nullptr;
                     // `chosen` is the index of the label, so 0 is the first one, and other values
                     // leave things as they are.
                     if (chosen == 0 && arena) arena->request_pass(*npc);
                 });
        return;
    }
    // Captures the reference by value and is itself copied into the callbacks below, so it
    // outlives this call.
    auto leave = [self] {
        if (ArenaNpc* npc = self.get())
            if (DungeonManager* dungeons = DungeonManager::of(npc)) dungeons->exit_dungeon();
    };
    const ArenaManager* arena = this->arena();
    // Phases run from 0 to 3, so -1 matches none: without an arena the last dialogue opens, as it
    // does for WAITING and FINISHED.
    const int phase = arena ? arena->local_phase() : -1;
    if (phase == static_cast<int>(ArenaManager::Phase::INTERMISSION) ||
        phase == static_cast<int>(ArenaManager::Phase::RUNNING)) {
        box->ask(title,
                 Loc::t("Le combat fait rage ! Si tu sors maintenant, tu repars à Morbel avec la récompense des vagues "
                        "déjà vaincues."),
                 {Loc::t("Sortir de l'arène"), Loc::t("Retourner au combat")}, [leave](int chosen) {
                     if (chosen == 0) leave();
                 });
        return;
    }
    box->ask(title,
             Loc::fill(Loc::t("%s\nQuand tout ton groupe est prêt, je lance la première vague."), {rules_text()}),
             {Loc::t("Lancer les vagues"), Loc::t("Sortir de l'arène"), Loc::t("Fermer")}, [self, leave](int chosen) {
                 ArenaNpc* npc = self.get();
                 if (!npc) return;
                 if (chosen == 0) {
                     if (ArenaManager* a = npc->arena()) a->request_start();
                 } else if (chosen == 1) {
                     leave();
                 }
             });
}

void ArenaNpc::enter_arena() {
    DungeonManager* dungeons = DungeonManager::of(this);
    if (!dungeons) return;
    // Set before entering, while this character's zone is still the current one. A character at
    // (400, 300) gives a return point of (400, 350).
    dungeons->set_return_position(global_position() + RETURN_OFFSET);
    dungeons->enter_dungeon(ArenaManager::arena_zone());
}

void ArenaNpc::register_class(engine::ClassRegistry& registry) {
    if (registry.has(CLASS_NAME)) return;
    registry.add_class<ArenaNpc>(CLASS_NAME, "SpriteNode")
        .field(
            "mode", [](const ArenaNpc& n) { return static_cast<int64_t>(n.mode); },
            [](ArenaNpc& n, int64_t value, std::string& error) {
                // Checked before the conversion below, which would otherwise turn a value such as
                // 7 into MASTER. A refused value leaves the field unchanged.
                if (value != 0 && value != 1) {
                    error = "mode du personnage de l'arène inconnu";
                    return false;
                }
                n.mode = value == 0 ? Mode::ENTRANCE : Mode::MASTER;
                return true;
            })
        .field(
            "npc_name", [](const ArenaNpc& n) { return n.npc_name; },
            [](ArenaNpc& n, std::string text, std::string& error) {
                // The limit counts bytes, not letters: in UTF-8 the default name has 17 characters
                // but takes 19 bytes.
                if (text.size() > MAX_NAME_BYTES) {
                    error = "nom trop long";
                    return false;
                }
                n.npc_name = std::move(text);
                return true;
            });
}

}  // namespace velmora::game
