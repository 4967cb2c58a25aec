#pragma once
// StoryLeafSource: what the inventory's story-leaf gift asks of the storyteller who gives it:
// the leaf (none: it gives nothing) and the French name that the gift line names. The
// storyteller implements it beside its node class (the hud folder stands above this one);
// the server finds the storyteller by class and node name and reads it through
// dynamic_cast. Main thread, the authority.
#include <memory>
#include <string>

namespace velmora::game {

class ItemData;

class StoryLeafSource {
public:
    static constexpr const char* CLASS_NAME = "ConteurForet";

    virtual ~StoryLeafSource() = default;
    virtual std::shared_ptr<const ItemData> story_leaf() const = 0;
    virtual const std::string& teller_name() const = 0;
};

}  // namespace velmora::game
