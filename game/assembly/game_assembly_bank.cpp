// GameAssembly: the account bank and the auction house, and what they ask of the world.
#include "game/account/account_store.hpp"
#include "game/account/guest_accounts.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/assembly/game_assembly.hpp"
#include "game/community/chat_service.hpp"
#include "game/hud/hud.hpp"
#include "game/net/entity_spawning.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_host.hpp"
#include "game/player/player_character.hpp"
#include "game/save/save_manager.hpp"
#include "game/trade/auction_house.hpp"
#include "game/trade/bank_manager.hpp"
#include "game/trade/bank_menu.hpp"
#include "game/trade/hdv_menu.hpp"

namespace velmora::game {

using engine::Variant;

void GameAssembly::install_bank_and_auction(engine::Node& root) {
    NetworkManager* network = _network;
    auto* bank = root.add_child(std::make_unique<BankManager>());
    auto* auction = network->add_child(std::make_unique<AuctionHouse>());

    auto avatar_of = [network](int peer) { return dynamic_cast<PlayerCharacter*>(network->player_of(peer)); };
    auto bag_of = [avatar_of](int peer) -> PlayerInventory* {
        PlayerCharacter* avatar = avatar_of(peer);
        return avatar && avatar->server_state_ready ? &avatar->inventory() : nullptr;
    };
    auto account_of = [network](int peer) { return network->peer_username(peer); };
    auto near = [network, avatar_of](const char* script_class) {
        return [network, avatar_of, script_class](int peer) {
            PlayerCharacter* avatar = avatar_of(peer);
            // Outside a hosted zone the search would cover every zone, and a banker of
            // another zone standing at the same spot would serve.
            if (!avatar || !network->zones().hosted_zone_root(avatar->current_zone)) return false;
            return network->server_find_npc(avatar, script_class) != nullptr;
        };
    };
    auto mark_active = [network](int peer) { network->mark_active(peer); };
    auto character_file = [network](int peer) { return network->characters().replica_file(peer); };
    CommitJournal& journal = _saves->journal();

    BankManager::ServerHooks& b = bank->server_hooks();
    b.bag_of = bag_of;
    b.account_of = account_of;
    b.near_banker = near(BankManager::BANKER_CLASS);
    b.mark_active = mark_active;
    b.character_file = character_file;
    b.former_name_of = [network](const std::string& account) {
        const Variant* record = network->account_store().record(account);
        return record ? engine::variant_string(*record, "former_guest") : std::string();
    };
    bank->set_journal(&journal);

    AuctionHouse::ServerHooks& a = auction->server_hooks();
    a.bag_of = bag_of;
    a.account_of = account_of;
    a.name_of = [avatar_of](int peer) {
        PlayerCharacter* avatar = avatar_of(peer);
        return avatar ? avatar->character_name : std::string();
    };
    a.near_trader = near(AuctionHouse::TRADER_CLASS);
    a.mark_active = mark_active;
    a.character_file = character_file;
    // A seller counts as online only with a character in the world.
    a.online_peer = [network, avatar_of](const std::string& account) {
        for (int peer : network->peers_of_account(account))
            if (avatar_of(peer)) return peer;
        return 0;
    };
    a.system_message = [network](int peer, const std::string& text) {
        if (auto* chat = dynamic_cast<ChatService*>(network->find_child("ChatService")))
            chat->deliver_system_message(peer, text);
    };
    a.push_bank = [bank = engine::NodeRef<BankManager>(bank)](int peer, const Variant& state) {
        if (BankManager* manager = bank.get()) manager->reply_bank_state(peer, state);
    };
    a.read_bank = [ref = engine::NodeRef<BankManager>(bank)](const std::string& account) -> std::optional<Variant> {
        BankManager* manager = ref.get();
        return manager ? manager->read_bank(account) : std::nullopt;
    };
    a.renamed_to = [network](const std::string& old_name) {
        for (const auto& [name, record] : network->account_store().table().items())
            if (record.is_object() && engine::variant_string(record, "former_guest") == old_name) return name;
        return std::string();
    };
    auction->set_journal(&journal);

    // A character entering the world hears what sold while it was away; a converted guest's
    // listings follow its new name (after the steps set before, the IP log's among them).
    network->spawning().hooks().deliver_notices = [ref = engine::NodeRef<AuctionHouse>(auction)](int peer) {
        if (AuctionHouse* house = ref.get()) house->deliver_notices(peer);
    };
    GuestAccounts& guests = network->guests();
    guests.rename_elsewhere = [before = guests.rename_elsewhere, ref = engine::NodeRef<AuctionHouse>(auction)](
                                  const std::string& old_name, const std::string& new_name) {
        if (before) before(old_name, new_name);
        if (AuctionHouse* house = ref.get()) house->rename_account(old_name, new_name);
    };
    // The banker opens the zone HUD's bank window, made the first time it is asked for.
    if (_role != Role::dedicated_server)
        HUD::install_window(BankMenu::NODE_NAME, [](HUD& hud, const HUD::WindowRequest& request) {
            PlayerCharacter* avatar = request.avatar.get();
            if (!avatar) return;
            auto* menu = dynamic_cast<BankMenu*>(hud.find_child(BankMenu::NODE_NAME));
            if (!menu) menu = hud.add_child(std::make_unique<BankMenu>());
            menu->open(avatar);
        });
    // The auction-house character opens the auction window the same way.
    if (_role != Role::dedicated_server)
        HUD::install_window(HdvMenu::NODE_NAME, [](HUD& hud, const HUD::WindowRequest& request) {
            PlayerCharacter* avatar = request.avatar.get();
            if (!avatar) return;
            auto* menu = dynamic_cast<HdvMenu*>(hud.find_child(HdvMenu::NODE_NAME));
            if (!menu) menu = hud.add_child(std::make_unique<HdvMenu>());
            menu->open(avatar);
        });
    // Read (and an old single file split) at the start, after the journal's replay.
    if (_role == Role::dedicated_server) auction->load();
    network->peer_forgotten.connect(bank, [bank, ref = engine::NodeRef<AuctionHouse>(auction)](int peer) {
        bank->handle_peer_disconnected(peer);
        if (AuctionHouse* house = ref.get()) house->handle_peer_disconnected(peer);
    });
}

}  // namespace velmora::game
