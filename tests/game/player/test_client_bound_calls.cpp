// The calls the server sends to the peers that see an avatar, its statistics and its
// caster: each is declared for the server alone, so a frame another peer forges is dropped
// by the multiplayer layer before any handler reads it, while the server's own goes through.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/remote_method_table.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/player/player_character.hpp"

namespace velmora::avatar_test {
namespace {

using engine::Variant;

// Sends one frame per server call twice through a live session, first as peer 7 and then as the
// server, and watches the count of dropped frames. Each row names the node, the method and its
// arguments; the test looks the method up in that node's own table, checks its access, then
// encodes the row into the frame. The bytes are the same both times, so only the sender can
// decide.
struct ClientBoundCall {
    std::string_view child;  // empty for the avatar itself
    const char* method;
    Variant args;
};

TEST(ClientBoundCalls, OnlyTheServerIsHeard) {
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    engine::MultiplayerSession session(tree);
    auto* avatar = tree.root()->add_child(std::make_unique<game::PlayerCharacter>("Player_5"));
    const Variant at = Variant::array({10.0, 20.0});
    const ClientBoundCall calls[] = {
        {game::CharacterStats::NODE_NAME, "_broadcast_damage_result", Variant::array({5.0, 1.0, true, 100.0})},
        {game::CharacterStats::NODE_NAME, "_broadcast_heal_result", Variant::array({5.0, 90.0, 100.0})},
        {game::CharacterStats::NODE_NAME, "_broadcast_restore_mana_result", Variant::array({5.0, 90.0})},
        {game::CharacterStats::NODE_NAME, "_broadcast_party_scale", Variant::array({50.0, 50.0, 1.0})},
        {game::PlayerSpellCaster::NODE_NAME, "_network_cast", Variant::array({0, at, at, ""})},
        {game::PlayerSpellCaster::NODE_NAME, "_network_echo", Variant::array({"", "", at, at})},
        {game::PlayerSpellCaster::NODE_NAME, "_network_tirage", Variant::array({"", Variant::array({1, 2}), at, at})},
        {game::PlayerSpellCaster::NODE_NAME, "_network_trap_placed", Variant::array({3, "", at, "Scenes/zone/a"})},
        {game::PlayerSpellCaster::NODE_NAME, "_network_trap_gone", Variant::array({3, true})},
        {game::PlayerSpellCaster::NODE_NAME, "_network_aura", Variant::array({"", ""})},
        {"", "_network_zone", Variant::array({"Scenes/zone/a"})},
        {"", "_forced_move", Variant::array({at})},
        {"", "_forced_zone", Variant::array({""})},
    };
    for (const ClientBoundCall& call : calls) {
        SCOPED_TRACE(call.method);
        // The caster and the statistics are children the avatar makes itself, and find_child gets
        // them by name; a row without a child aims at the avatar.
        engine::Node* target = call.child.empty() ? avatar : avatar->find_child(call.child);
        ASSERT_NE(target, nullptr);
        const auto* callable = dynamic_cast<engine::RemoteCallable*>(target);
        ASSERT_NE(callable, nullptr);
        const engine::RemoteMethod* entry = callable->remote_methods().find(call.method);
        // The assertion stops the whole test at the first row whose method is not in the table,
        // since the next line reads through the pointer.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->access, engine::RemoteAccess::server_only);

        const std::string frame =
            engine::FrameCodec::encode(engine::MultiplayerSession::frame_path(target), call.method, call.args);
        // The count belongs to the session and grows with each row, so it is read again here and
        // compared as a difference of one.
        const uint64_t before = session.dropped_frames();
        session.deliver_packet(7, frame);
        EXPECT_EQ(session.dropped_frames(), before + 1) << "a forger's call was let in";
        // The total must stay at before + 1: the forged frame is still counted, and a second drop
        // would make it before + 2.
        session.deliver_packet(engine::Transport::SERVER_PEER, frame);
        EXPECT_EQ(session.dropped_frames(), before + 1) << "the server's call was dropped";
    }
}

}  // namespace
}  // namespace velmora::avatar_test
