/*
 * Only fixes the kind; all behaviour comes from CollisionObject.
 */
#include "engine/physics/static_body.hpp"

namespace velmora::engine {

StaticBody::StaticBody(std::string name) : CollisionObject(Kind::Static, std::move(name)) {}

}  // namespace velmora::engine
