// The level-100 podium: its three places built from the server's podium (statues in their
// metal on the steps, name plaques above the heads, "?" for an empty place), and its life
// on a client: it listens to the podium pushes only while it exists.
#include "game/net/ladder_service.hpp"
#include "game/net/network_manager.hpp"
#include "game/world/podium_niveau_100.hpp"
#include "tests/game/player/player_world.hpp"

using namespace velmora;
using engine::Variant;
using game::PodiumNiveau100;

namespace {

Variant entry(const char* name, const char* class_id) {
    Variant e = {{"class_id", class_id}, {"gender", "female"}, {"equipped", Variant::object()}};
    if (name) e["name"] = name;
    return e;
}

}  // namespace

TEST(PodiumNiveau100Rules, TwoEntriesLeaveTheThirdStepEmptyAndRaiseTheWinnersPlaque) {
    PodiumNiveau100 podium;
    Variant second = entry(nullptr, "brask");
    // A path outside the item templates and one that names nothing are left off the statue.
    second["equipped"] = {{"chapeau", "../../etc/passwd"}, {"cape", "Items/aucun_objet"}};
    podium.show_podium(Variant::array({entry("Aldric", "brask"), second}));

    const auto& tops = podium.tops();
    ASSERT_TRUE(podium.statue(0).has_value());
    ASSERT_TRUE(podium.statue(1).has_value());
    EXPECT_FALSE(podium.statue(2).has_value());
    EXPECT_EQ(podium.plaque(0).text, "Aldric");
    EXPECT_EQ(podium.plaque(1).text, "?");  // no name: "?" on a name plaque
    EXPECT_EQ(podium.plaque(1).size, PodiumNiveau100::NAME_PLAQUE_SIZE);
    EXPECT_EQ(podium.plaque(2).text, "?");
    EXPECT_EQ(podium.plaque(2).size, PodiumNiveau100::EMPTY_PLAQUE_SIZE);
    EXPECT_NEAR(podium.plaque(2).color.a, 0.8, 1e-9);
    EXPECT_EQ(podium.plaque(2).top_left, tops[2] + engine::Vec2(-70, -30));
    EXPECT_LE(podium.plaque(0).top_left.y, podium.plaque(1).top_left.y - PodiumNiveau100::PLAQUE_GAP);

    for (int place : {0, 1}) {
        const auto& statue = *podium.statue(place);
        const engine::Vec2 t = tops[static_cast<size_t>(place)];
        // The figure stands over its step, scaled up, with the plaque centred above its head.
        EXPECT_LT(statue.rect.position.x, t.x);
        EXPECT_GT(statue.rect.position.x + statue.rect.size.x, t.x);
        EXPECT_LT(statue.rect.position.y, t.y - 60);
        EXPECT_LE(podium.plaque(place).top_left.y + PodiumNiveau100::PLAQUE_SIZE.y, statue.rect.position.y + 60)
            << place;
        EXPECT_EQ(podium.plaque(place).top_left.x, t.x - 70);
        ASSERT_TRUE(statue.picture && statue.picture->image());
    }
    // Gold and silver: the same figure in two metals, gold warmer than silver.
    auto warmth = [](const engine::Image& image) {
        double red = 0, blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const engine::Color p = image.pixel(x, y);
                red += p.r * p.a;
                blue += p.b * p.a;
            }
        return red - blue;
    };
    EXPECT_GT(warmth(*podium.statue(0)->picture->image()), warmth(*podium.statue(1)->picture->image()) + 1.0);

    // A new push rebuilds every place: an empty podium has no statue left.
    podium.show_podium(Variant::array());
    for (int place = 0; place < PodiumNiveau100::PLACES; ++place) {
        EXPECT_FALSE(podium.statue(place).has_value());
        EXPECT_EQ(podium.plaque(place).text, "?");
    }
}

TEST(PodiumNiveau100Rules, AClassWithoutPictureGetsItsNamePlaqueButNoStatue) {
    PodiumNiveau100 podium;
    podium.show_podium(Variant::array({entry("Inconnu", "classe_sans_image"), Variant("pas un objet")}));
    EXPECT_FALSE(podium.statue(0).has_value());
    EXPECT_EQ(podium.plaque(0).text, "Inconnu");
    const engine::Vec2 t = podium.tops()[0];
    // No head to stand over: the plaque takes the statue's top line.
    EXPECT_LE(podium.plaque(0).top_left.y, t.y - 224 - 20);
    EXPECT_FALSE(podium.statue(1).has_value());
    EXPECT_EQ(podium.plaque(1).text, "?");
}

namespace {

class PodiumOnline : public test::OnlinePlayerWorld {};

}  // namespace

TEST_F(PodiumOnline, APodiumListensToPushesOnlyWhileItExists) {
    auto* podium = owner->tree.root()->add_child(std::make_unique<PodiumNiveau100>());
    step(2);
    game::NetworkManager* nm = game::NetworkManager::of(podium);
    ASSERT_NE(nm, nullptr);
    nm->ladder().podium_received.emit(Variant::array({entry("Aldric", "brask")}));
    EXPECT_EQ(podium->plaque(0).text, "Aldric");
    EXPECT_TRUE(podium->statue(0).has_value());
    // Freed, it is gone from the signal: a later push reaches nothing (the sanitizer watches).
    owner->tree.root()->remove_child(podium).reset();
    nm->ladder().podium_received.emit(Variant::array({entry("Bertille", "brask")}));
}
