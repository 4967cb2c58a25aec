#pragma once
// SpellBookMenu: the spell book window ("Grimoire"), the HUD's child "SpellBookMenu" on
// clients and offline. It lists every spell of the bound avatar's class book with its
// required level, type, mana cost and the key it is equipped under, shows the selected
// spell's details (SpellDetailsView), and is where the player drags a spell from to drop
// it on the action bar, and where the player chooses passives (the "Passifs" page, a
// PassivesPage): while any drag is under way every control of the window lets the
// mouse through, so the bar beneath takes the drop. It sends no request itself; the bar's
// slot asks the avatar to equip, and any change of the equipped spells (a drop, the
// server's answer) rebuilds the list on the next frame without a drag. The status line is
// refreshed every STATUS_PERIOD seconds while the window shows. The page shown is
// remembered for the run of the client (every zone's window starts on the last one).
// Opened and closed by the HUD's spell book button (`toggle`), the Android back action and
// its own close button and backdrop. Holds the avatar by reference, checked at each use.
// Client main thread.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "game/data/spell_data.hpp"
#include "game/hud/summon_estimate_cache.hpp"
#include "game/shell/npc_window.hpp"

namespace velmora::engine {
class UiBox;
class UiButton;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class ClassSpellbook;
class HeroManager;
class PassivesPage;
class PlayerCharacter;
class PlayerSpellCaster;
class SpellListEntry;

class SpellBookMenu : public NpcWindow {
public:
    static constexpr std::string_view NODE_NAME = "SpellBookMenu";
    static constexpr std::string_view TITLE = "Grimoire";
    static constexpr std::array<std::string_view, 2> PAGE_NAMES = {"Sorts", "Passifs"};
    static constexpr int PAGE_SPELLS = 0;
    static constexpr int PAGE_PASSIVES = 1;
    static constexpr int PAGES_BUILT = 2;
    static constexpr std::string_view RIGHT_CLICK_LABEL = "Clic D";
    static constexpr int EQUIPPED_SLOTS = 6;
    static constexpr int ULTIMATE_SLOT = 5;
    static constexpr double STATUS_PERIOD = 0.5;
    static constexpr std::string_view STATUS_READY = "Glisse un sort sur la barre d'action pour l'équiper.";
    static constexpr std::string_view STATUS_TIRED =
        "Repose-toi pour changer de sorts : vitalité et mana au maximum, aucun sort en recharge.";
    static constexpr std::string_view HERO_STATUS =
        "Choisis un emplacement, un sort, puis « Équiper » : le héros doit être au repos complet.";
    static constexpr engine::Vec2 MIN_SIZE{980, 690};
    static constexpr int LIST_WIDTH = 380;

    SpellBookMenu();

    void open(PlayerCharacter* player);
    void toggle(PlayerCharacter* player);

    PlayerCharacter* player() const { return _player.get(); }
    const SpellRef& selected_spell() const { return _selected_spell; }
    // The rows of the list, in book order.
    std::vector<SpellListEntry*> rows() const;
    // The paths of the six equipped slots joined by ","; "" without an avatar or caster.
    std::string equipped_signature() const;
    // The key the spell is equipped under: the key of its slot, "Clic D" for slot 4, the
    // ultimate's key for slot 5; "" when it is in no slot.
    std::string key_label(const SpellRef& spell) const;
    std::string status_text() const;
    void show_spell_details(const SpellRef& spell);

    // The page shown (shared by every instance for the run of the client).
    static int page() { return s_page; }
    void select_page(int index);

    // The platform's name of the first key bound to an action, "?" for none.
    static std::string key_name(std::string_view action);

    engine::UiBox* details_box() const;
    PassivesPage* passives_page() const;
    const SummonEstimateCache& summon_estimates() const { return _summons; }

protected:
    void build_frame() override;
    void update(double delta) override;

private:
    std::shared_ptr<const ClassSpellbook> spell_book() const;
    int subject_level() const;
    PlayerSpellCaster* caster() const;
    std::array<SpellRef, EQUIPPED_SLOTS> equipped() const;
    void populate_list();
    void refresh_status();
    void set_mouse_passes(bool passes);
    void listen_to(PlayerCharacter* player);
    // The hero pages: the subject is the leader (-1) or an own hero's slot, for the run of
    // the client; a hero's book, level, slots and modes are its owner's mirror of it, and
    // every choice is a request of the hero manager.
    HeroManager* heroes() const;
    PlayerCharacter* hero_avatar() const;
    engine::Variant hero_mirror() const;
    std::vector<std::string> hero_list(const char* key, size_t count, const char* fallback) const;
    void choose_subject(int slot);
    void refresh_hero_tabs();
    void refresh_hero_slots();
    static std::string hero_mode_label(const std::string& mode);
    static inline int s_hero_slot = -1;
    int _hero_target = 0;
    std::vector<int> _shown_hero_tabs;
    engine::NodeRef<engine::UiBox> _hero_tabs;
    engine::NodeRef<engine::UiBox> _hero_slots;

    static inline int s_page = PAGE_SPELLS;

    engine::NodeRef<PlayerCharacter> _player;
    SpellRef _selected_spell;
    double _status_timer = 0.0;
    std::string _last_signature;
    bool _mouse_passes = false;
    // The pointer modes of the window's controls while a drag lets the mouse through.
    std::vector<std::pair<engine::NodeRef<engine::UiControl>, PointerMode>> _held_pointer_modes;
    // The avatar whose passives changes are listened to (a new avatar gets a new connection
    // even where the old one stood in memory).
    engine::NodeRef<PlayerCharacter> _listened;
    engine::Connection _passives_connection;
    // The hero manager whose mirror changes rebuild a hero subject's passives page.
    engine::Connection _mirror_connection;
    engine::NodeRef<engine::UiLabel> _subtitle;
    engine::NodeRef<engine::UiLabel> _status;
    engine::NodeRef<engine::UiBox> _list;
    engine::NodeRef<engine::UiBox> _details;
    engine::NodeRef<engine::UiControl> _spells_page;
    engine::NodeRef<PassivesPage> _passives_page;
    std::vector<engine::NodeRef<engine::UiButton>> _tabs;
    SummonEstimateCache _summons;
};

}  // namespace velmora::game
