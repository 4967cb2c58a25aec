/*
 * Lists the visual children by the y of their draw transform, so a child at y 40 comes before one
 * at y 60.
 */
#include "engine/scene/y_ordered_group.hpp"

#include <algorithm>

namespace velmora::engine {

YOrderedGroup::YOrderedGroup(std::string name) : WorldNode(std::move(name)) {}

std::vector<VisualNode*> YOrderedGroup::children_in_draw_order() const {
    struct Entry {
        VisualNode* node;
        double y;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(child_count()));
    for (int i = 0; i < child_count(); ++i) {
        auto* v = dynamic_cast<VisualNode*>(child(i));
        if (!v) continue;
        // The y is read once per child, because a WorldNode composes its transform through its
        // ancestors at every call.
        entries.push_back({v, v->draw_transform().origin.y});
    }
    if (_enabled)
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.y < b.y; });
    std::vector<VisualNode*> out;
    out.reserve(entries.size());
    for (auto& e : entries) out.push_back(e.node);
    return out;
}

}  // namespace velmora::engine
