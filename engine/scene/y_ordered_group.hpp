#pragma once
// A world node whose direct children are drawn by their global y (lower on screen drawn
// later, so in front), ties kept in tree order; each child's subtree is drawn with it.
// Zones put their avatars, monsters and tall decor under one so that standing in front of
// a tree hides its trunk. Only the drawing order changes: the tree order of the children
// (and so their update order) stays as it is. Main thread, clients (the server has it but
// never draws).
#include <vector>

#include "engine/scene/world_node.hpp"

namespace velmora::engine {

class YOrderedGroup : public WorldNode {
public:
    explicit YOrderedGroup(std::string name = "YOrderedGroup");

    void set_y_ordering(bool on) { _enabled = on; }
    bool is_y_ordering() const { return _enabled; }

    // The visual children in draw order (tree order when ordering is off). Plain children
    // are left out: they draw nothing of their own.
    std::vector<VisualNode*> children_in_draw_order() const;

private:
    bool _enabled = true;
};

}  // namespace velmora::engine
