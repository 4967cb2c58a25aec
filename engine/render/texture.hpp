#pragma once
// A picture the renderer can draw: decoded pixels (from a packaged PNG, or made by an
// image operation) or, for off-screen views, a drawing target that lives only on the GPU.
// Textures are shared read-only (std::shared_ptr<const Texture>); the Renderer uploads each
// one the first time it is drawn and keeps the upload while the texture lives. Loading
// runs through the ResourceCache (so on its workers too); drawing on the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/resource_cache.hpp"
#include "engine/math/vec2.hpp"
#include "engine/render/image.hpp"

namespace velmora::engine {

class Texture final : public Resource {
public:
    static std::shared_ptr<const Texture> from_image(Image image, std::string name = {});
    // A GPU-only drawing target of that size (an off-screen view's output).
    static std::shared_ptr<const Texture> render_target(int width, int height, std::string name = {});

    // The texture at a packaged path ("Art/ui/sivres.png" or without extension), loaded once
    // through `cache`. A missing or unreadable file logs one French error naming the path
    // and gives the placeholder, so a scene still shows where the picture should be.
    static std::shared_ptr<const Texture> load(std::string_view packaged_path,
                                               ResourceCache& cache = ResourceCache::shared());
    // The same without the placeholder: nullptr on failure (still logged once).
    static std::shared_ptr<const Texture> try_load(std::string_view packaged_path,
                                                   ResourceCache& cache = ResourceCache::shared());
    // Whether a texture exists at that path, without loading it.
    static bool exists(std::string_view packaged_path, ResourceCache& cache = ResourceCache::shared());
    // A 16 x 16 magenta and black checker that no real art uses.
    static const std::shared_ptr<const Texture>& placeholder();
    static void register_loader(ResourceCache& cache);

    int width() const { return _width; }
    int height() const { return _height; }
    Vec2 size() const { return Vec2(_width, _height); }
    // Pixels, or nullptr for a drawing target.
    const Image* image() const { return _image ? &*_image : nullptr; }
    bool is_render_target() const { return _target; }
    bool is_placeholder() const { return _placeholder; }
    // Unique for the life of the process, so uploads never mix up two textures that
    // happened to share an address.
    uint64_t id() const { return _id; }
    // The packaged path, or the name given when it was made.
    const std::string& name() const { return resource_path.empty() ? _name : resource_path; }

private:
    Texture();
    std::optional<Image> _image;
    std::string _name;
    uint64_t _id;
    int _width = 0;
    int _height = 0;
    bool _target = false;
    bool _placeholder = false;
};

}  // namespace velmora::engine
