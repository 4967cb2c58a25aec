/*
 * Computes the corners of the two rosters from their sizes and the chat's rectangle. The reading
 * of the HUD is kept apart from the arithmetic, so the placement can be worked out without any
 * nodes.
 */
#include "game/community/roster_layout.hpp"

#include <algorithm>

#include "engine/core/node.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/community/chat_panel.hpp"
#include "game/community/party_roster.hpp"

namespace velmora::game {

using engine::Rect;
using engine::Vec2;

// The party is placed first and the heroes continue from its cursor. A party of 200 by 300 stands
// at (16, 40) and moves the cursor to y = 348; heroes that would touch a chat ending at x = 416 go
// to (424, 40). If the party itself had to move, the heroes follow below it in the new column.
RosterLayout::Places RosterLayout::place(std::optional<Vec2> party, std::optional<Vec2> heroes,
                                         std::optional<Rect> chat) {
    Places out{Vec2(LEFT, TOP), Vec2(LEFT, TOP)};
    Vec2 cursor(LEFT, TOP);
    double column_right = LEFT;
    // Only the column above the chat is bounded; right of it the rosters run down freely.
    auto place_one = [&](Vec2 size) {
        const Rect here(cursor, size);
        // Growing by half the gap keeps a margin yet stays below the full gap used for the new
        // column, so a moved roster does not collide again.
        if (chat && here.intersects(chat->grown(GAP / 2))) {
            cursor = Vec2(std::max(column_right, chat->end().x) + GAP, TOP);
        }
        const Vec2 at = cursor;
        column_right = std::max(column_right, at.x + size.x);
        cursor.y = at.y + size.y + GAP;
        return at;
    };
    if (party) out.party = place_one(*party);
    if (heroes) out.heroes = place_one(*heroes);
    return out;
}

RosterLayout::Places RosterLayout::place_in(const engine::Node& hud) {
    // A missing child, one that is not a control and a hidden one all give null, and so take no
    // space.
    auto shown = [&hud](std::string_view name) -> const engine::UiControl* {
        auto* control = dynamic_cast<const engine::UiControl*>(hud.find_child(name));
        return control && control->is_visible() ? control : nullptr;
    };
    std::optional<Vec2> party, heroes;
    std::optional<Rect> chat;
    if (const auto* p = shown(PartyRoster::NODE_NAME)) party = p->size();
    if (const auto* h = shown(HERO_ROSTER)) heroes = h->size();
    if (const auto* c = shown(ChatPanel::NODE_NAME)) chat = Rect(c->position(), c->size());
    return place(party, heroes, chat);
}

}  // namespace velmora::game
