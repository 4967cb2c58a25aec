#pragma once
// ZonePreview: a zone photographed for a developer: an overview that fits the painted
// ground into the window, then one close-up at zoom 1 per `--closeups=` point. The
// shoreline form (`littoral`) first colours the zone's coast from the image set named by
// `--tag=` (depth, palette and grain read as plain images and combined on the processor)
// and draws it where the zone's `Littoral` sprite stands, or over the whole ground when the
// zone has none. `--zone=` and `--shots=` are required (status 1 without them); the scene
// always quits after its last picture. Main thread.
#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/core/task.hpp"
#include "engine/math/rect.hpp"
#include "game/sandbox/sandbox_scene.hpp"

namespace velmora::engine {
class Node;
class Texture;
}  // namespace velmora::engine

namespace velmora::game {

class ZonePreview : public SandboxScene {
public:
    static constexpr const char* COAST_FOLDER = "Art/Environment/maps import/ovaline/";

    ZonePreview() : SandboxScene("ZonePreview") {}

    bool littoral = false;

    // The ground's content rectangle in the world, grown by `margin`; empty without ground.
    static engine::Rect content_rect(engine::Node* zone, double margin);

protected:
    void on_ready() override;

private:
    static engine::Task run(ZonePreview* self);
    // Colours the coast; false (with a line) when an image of the set is missing.
    bool lay_coast(engine::Node* zone, const std::string& tag, const engine::Rect& ground);
    engine::Signal<bool> _shot;
};

}  // namespace velmora::game
