/*
 * Makes textures from an image in memory, as a drawing target without pixels, from a PNG through
 * the resource cache, or as the checker shown when a load fails. Each route fills a still mutable
 * object and then hands it out shared. Loads register the PNG loader themselves, so no set-up call
 * has to come first.
 */
#include "engine/render/texture.hpp"

#include <atomic>

#include "engine/core/paths.hpp"

namespace velmora::engine {

namespace {
std::atomic<uint64_t> next_texture_id{1};
}

// fetch_add returns the value before the step, so the first texture gets 1; being atomic, it gives
// textures made on different threads different ids.
Texture::Texture() : _id(next_texture_id.fetch_add(1)) {}

std::shared_ptr<const Texture> Texture::from_image(Image image, std::string name) {
    std::shared_ptr<Texture> t(new Texture());
    // The size must be read before the image is moved from.
    t->_width = image.width();
    t->_height = image.height();
    t->_image = std::move(image);
    t->_name = std::move(name);
    return t;
}

// Sides below 1 become 1, so (0, -5) gives a 1 x 1 target. _image stays empty, which makes image()
// return nullptr.
std::shared_ptr<const Texture> Texture::render_target(int width, int height, std::string name) {
    std::shared_ptr<Texture> t(new Texture());
    t->_width = width < 1 ? 1 : width;
    t->_height = height < 1 ? 1 : height;
    t->_target = true;
    t->_name = std::move(name);
    return t;
}

void Texture::register_loader(ResourceCache& cache) {
    if (cache.has_loader(typeid(Texture))) return;
    cache.register_loader<Texture>(".png",
                                   [](const std::filesystem::path& file, const std::string& path,
                                      std::string& error) -> std::shared_ptr<Resource> {
                                       auto image = Image::load(file, &error);
                                       if (!image) return nullptr;
                                       std::shared_ptr<Texture> t(new Texture());
                                       t->_width = image->width();
                                       t->_height = image->height();
                                       t->_image = std::move(*image);
                                       t->_name = path;
                                       return t;
                                   });
}

std::shared_ptr<const Texture> Texture::try_load(std::string_view packaged_path, ResourceCache& cache) {
    register_loader(cache);
    return cache.load<Texture>(packaged_path);
}

std::shared_ptr<const Texture> Texture::load(std::string_view packaged_path, ResourceCache& cache) {
    auto t = try_load(packaged_path, cache);
    return t ? t : placeholder();
}

bool Texture::exists(std::string_view packaged_path, ResourceCache& cache) {
    register_loader(cache);
    return cache.exists<Texture>(packaged_path);
}

const std::shared_ptr<const Texture>& Texture::placeholder() {
    // Built on the first call; C++ makes this initialisation thread-safe.
    static const std::shared_ptr<const Texture> checker = [] {
        Image image(16, 16);
        // Cells are 4 pixels wide: (5, 0) sums to 1 + 0, odd, so black; (5, 6) sums to 2, so
        // magenta.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image.set_pixel(x, y, ((x / 4) + (y / 4)) % 2 ? Color(0, 0, 0, 1) : Color(1, 0, 1, 1));
        std::shared_ptr<Texture> t(new Texture());
        t->_width = 16;
        t->_height = 16;
        t->_image = std::move(image);
        t->_name = "<texture manquante>";
        t->_placeholder = true;
        return std::shared_ptr<const Texture>(t);
    }();
    return checker;
}

}  // namespace velmora::engine
