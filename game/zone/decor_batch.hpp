#pragma once
// DecorBatch: many decor pictures of a zone (plants, rocks, props) drawn by one node from
// one packed list of numbers, instead of one sprite node per picture. Zone authors place
// batches inside a zone's layer nodes; the zone loading screen takes a layer's children
// from its first batch onward as that layer's decor blocks and puts them back a few per
// frame.
//
// `textures` lists packaged image paths; `items` packs ITEM_STRIDE numbers per picture:
// position x, y (batch coordinates), texture index, offset x, y, centred flag (not 0: the
// offset is first reduced by half the picture), scale x, y. Later items are drawn over
// earlier ones; a trailing group shorter than ITEM_STRIDE is ignored. An item whose
// texture index is negative, not a number or past the end of `textures` (or whose other
// numbers are not finite) is an authoring error: it is skipped, and the batch writes one
// French error line naming itself and the count each time its lists change.
//
// Built by the zone scene on every peer; draws on clients only (the server never draws).
// Main thread.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine {
class ClassRegistry;
class Texture;
class Painter;
}  // namespace velmora::engine

namespace velmora::game {

class DecorBatch : public engine::WorldNode {
public:
    static constexpr size_t ITEM_STRIDE = 8;

    explicit DecorBatch(std::string name = "DecorBatch");

    // Packaged image paths. Assigning redraws the batch.
    void set_textures(std::vector<std::string> paths);
    const std::vector<std::string>& textures() const { return _textures; }
    // ITEM_STRIDE numbers per item. Assigning redraws the batch.
    void set_items(std::vector<float> items);
    const std::vector<float>& items() const { return _items; }

    // Complete items in the list.
    size_t item_count() const { return _items.size() / ITEM_STRIDE; }
    // The texture index of an item when it names one of `textures` and the item's numbers
    // are finite; nothing otherwise (or when `item` is past the last item).
    std::optional<size_t> texture_index(size_t item) const;
    // Items that name no texture of the list (what the error line counts).
    size_t invalid_item_count() const;

    void draw(engine::Painter& painter) override;

    // Declares "DecorBatch" (a WorldNode) with the fields `textures` (a list of texts) and
    // `items` (a list of numbers), for zone scenes.
    static void register_class(engine::ClassRegistry& registry);

private:
    void lists_changed();

    std::vector<std::string> _textures;
    std::vector<float> _items;
    // Resolved on the first draw after a change of `textures` (emptied by the change); null
    // where the picture cannot be loaded.
    std::vector<std::shared_ptr<const engine::Texture>> _loaded;
    bool _reported = false;
};

}  // namespace velmora::game
