/*
 * Tells a story as a chain of questions in the dialogue box. interact opens the first page, and
 * each answer returns to on_choice together with the index of the page it belongs to, which leads
 * to the next page or to the end. On the last page the leaf is requested only if the local player
 * lacks it. register_class exposes the name, the leaf and the pages to scenes and refuses texts or
 * lists over the limits.
 */
#include "game/hud/conteur_foret.hpp"

#include "engine/core/log.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/hud/service_npc.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Variant;

ConteurForet::ConteurForet() {
    set_name(CLASS_NAME);
    set_texture(ServiceNpc::figure_path(CLASS_NAME));
    set_centred(true);
    // A centred picture raised by half its height stands with its bottom edge on the node's
    // position.
    set_offset({0, -ServiceNpc::FIGURE_SIZE.y / 2});
}

void ConteurForet::on_enter_tree() {
    add_to_group(ServiceNpc::GROUP);
    add_to_group(MINIMAP_HIDDEN_GROUP);
}

void ConteurForet::interact(PlayerCharacter&) {
    if (!pages.empty()) show_page(0);
}

void ConteurForet::show_page(int index) {
    DialogueManager* box = DialogueManager::current();
    const int count = static_cast<int>(pages.size());
    if (!box || index < 0 || index >= count) return;
    const bool last = index == count - 1;
    // The last page thanks only when the answer will lead to a leaf request; otherwise it says
    // goodbye.
    const char* first = !last ? NEXT_TEXT : (local_player_has_leaf() ? GOODBYE_TEXT : THANKS_TEXT);
    const std::string title = engine::format_text(TITLE_FORMAT, Loc::t(npc_name).c_str(), index + 1, count);
    // The page shown, for the client's journal (and the scripted checks).
    engine::log_info("[HUD] " + title);
    // The answer comes later, when this node may no longer exist, so the callback holds a
    // reference and checks it instead of capturing a bare pointer.
    box->ask(title, pages[static_cast<size_t>(index)], {first, CLOSE_TEXT},
             [self = engine::NodeRef<ConteurForet>(this), index](int choice) {
                 if (ConteurForet* teller = self.get()) teller->on_choice(index, choice);
             });
}

// Choice 0 is the first button; another answer ends the story. With three pages, indices 0 and 1
// lead on and index 2 reaches the leaf. The leaf is checked again here because the bag may have
// changed while the page was open.
void ConteurForet::on_choice(int index, int choice) {
    if (choice != 0) return;
    if (index + 1 < static_cast<int>(pages.size())) {
        show_page(index + 1);
        return;
    }
    if (local_player_has_leaf()) return;
    if (PlayerInventory* bag = PlayerInventory::of(local_player())) bag->request_story_leaf(this);
}

// An active session names its own player, since the "player" group can hold other avatars too;
// without a session the first of the group is taken. Null outside the tree.
PlayerCharacter* ConteurForet::local_player() const {
    if (!tree()) return nullptr;
    const NetworkManager* network = NetworkManager::of(this);
    engine::Node* found =
        network && network->is_active() ? network->local_player.get() : tree()->first_in_group("player");
    return dynamic_cast<PlayerCharacter*>(found);
}

// No leaf to give or no bag to look in also answers true, so callers neither offer thanks nor send
// a request.
bool ConteurForet::local_player_has_leaf() const {
    const PlayerInventory* bag = leaf ? PlayerInventory::of(local_player()) : nullptr;
    return !bag || bag->count_of(leaf->record_path()) >= 1;
}

void ConteurForet::register_class(engine::ClassRegistry& registry) {
    // The limit counts bytes, not letters: an "é" in UTF-8 takes two. A text of exactly
    // MAX_TEXT_BYTES still passes.
    auto text_fits = [](const std::string& text, std::string& error) {
        if (text.size() <= MAX_TEXT_BYTES) return true;
        error = "texte du conteur trop long";
        return false;
    };
    registry.add_class<ConteurForet>(CLASS_NAME, "SpriteNode")
        .field(
            "npc_name", [](const ConteurForet& c) { return c.npc_name; },
            [text_fits](ConteurForet& c, std::string name, std::string& error) {
                if (!text_fits(name, error)) return false;
                c.npc_name = std::move(name);
                return true;
            })
        .field(
            "leaf", [](const ConteurForet& c) { return c.leaf ? c.leaf->record_path() : std::string(); },
            [](ConteurForet& c, std::string path) { c.leaf = path.empty() ? nullptr : ItemData::load_template(path); })
        .field(
            "pages",
            [](const ConteurForet& c) {
                Variant out = Variant::array();
                for (const std::string& page : c.pages) out.push_back(page);
                return out;
            },
            [text_fits](ConteurForet& c, Variant value, std::string& error) {
                auto list = ServiceNpc::list_field(value, error);
                if (!list) return false;
                if (list->size() > MAX_PAGES) {
                    error = "trop de pages";
                    return false;
                }
                // Pages are gathered aside and moved in only once each has passed, so a bad page
                // leaves the story as it was.
                std::vector<std::string> read;
                for (const Variant& page : *list) {
                    if (!page.is_string()) {
                        error = "une page est un texte";
                        return false;
                    }
                    if (!text_fits(page.get_ref<const std::string&>(), error)) return false;
                    read.push_back(page.get<std::string>());
                }
                c.pages = std::move(read);
                return true;
            });
}

}  // namespace velmora::game
