#pragma once
// GlyphPreview: glyph and spell effects laid out in a real zone beside the Rootwen figure
// standing (for scale), then photographed at set times. The in-game form places effect
// scenes (`--scenes=` paths, each optionally "@degrees") around `--at=` and lists the
// spells of `--books=`; the preview form shows frame folders (`--dir=`: sub-folders each
// with meta.json and 1.png..N.png) or effect scenes, and with `--show_area` outlines the
// area of the Wardel spell that uses each effect scene. `--zone=` and `--shots=` are
// required (status 1 without them); the scene quits after its last picture. Main thread.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/core/task.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/spell_data.hpp"
#include "game/sandbox/sandbox_scene.hpp"

namespace velmora::engine {
class Image;
}

namespace velmora::game {

class GlyphPreview : public SandboxScene {
public:
    static constexpr const char* FIGURE = "Art/Player/Rootwen/Male/idle/se.png";
    static constexpr engine::Vec2 FIGURE_SCALE{0.302, 0.299};
    static constexpr engine::Vec2 FIGURE_SHIFT{20.0, -5.5};
    static constexpr int MAX_FRAMES = 512;
    static constexpr double FRAME_RATE = 15.0;
    static constexpr const char* WARDEL_FOLDER = "Spells/Class/Wardel";

    GlyphPreview() : SandboxScene("GlyphPreview") {}

    // "ingame" or "preview".
    std::string mode = "preview";

    struct FrameFolder {
        int frames = 0;
        double width = 0.0, height = 0.0;
        engine::Vec2 anchor;
        std::vector<engine::Image> images;
    };
    // A frame folder read: meta.json's figures range-checked, images read in order up to
    // the first one missing (the frame count is cut there). Nothing, with a French line,
    // when meta.json is missing or wrong or no image is there.
    static std::optional<FrameFolder> read_folder(const std::filesystem::path& folder);
    // The Wardel spell whose effect scene is `scene`, or null.
    static SpellRef wardel_spell_of(const std::string& scene);
    // The outline of a spell's area around its point: the cross's horizontal arm as a
    // closed rectangle, else a circle of 65 points.
    static std::vector<engine::Vec2> area_outline(const SpellData& spell, engine::Vec2 at);

protected:
    void on_ready() override;

private:
    static engine::Task run(GlyphPreview* self);
    void add_figure(engine::Node* holder, engine::Vec2 at, int z);
    engine::Signal<bool> _shot;
};

}  // namespace velmora::game
