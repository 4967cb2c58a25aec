#pragma once
// Runs the image operations on textures once and keeps the results, so a recoloured
// character or a statue costs one pass over its pixels however many frames draw it. The
// game names the looks (outfit, hair, accent and skin colours; a statue; a tint); this
// cache only knows textures and parameters. Results are keyed by the source texture's id
// and the parameters; the oldest results go first past a limit. Main thread, clients.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/image_ops.hpp"
#include "engine/render/texture.hpp"

namespace velmora::engine {

class TextureEffects {
public:
    static constexpr size_t DEFAULT_LIMIT = 4096;

    explicit TextureEffects(size_t limit = DEFAULT_LIMIT) : _limit(limit ? limit : 1) {}
    static TextureEffects& shared();

    // Each returns the source itself when it has no pixels (a drawing target).
    std::shared_ptr<const Texture> recolored(const std::shared_ptr<const Texture>& source, const RecolorParams& params);
    std::shared_ptr<const Texture> tinted(const std::shared_ptr<const Texture>& source, const Color& mul,
                                          const Color& add);
    std::shared_ptr<const Texture> statue(const std::shared_ptr<const Texture>& source);
    std::shared_ptr<const Texture> outlined(const std::shared_ptr<const Texture>& source, const Color& color,
                                            int width);

    // Any other operation, named by `op` (which must name its parameters too).
    std::shared_ptr<const Texture> processed(const std::shared_ptr<const Texture>& source, const std::string& op,
                                             const std::function<Image(const Image&)>& make);

    size_t size() const { return _entries.size(); }
    void clear();

private:
    template <class Fn>
    std::shared_ptr<const Texture> cached(const std::shared_ptr<const Texture>& source, const std::string& op, Fn make);

    size_t _limit;
    std::unordered_map<std::string, std::shared_ptr<const Texture>> _entries;
    std::deque<std::string> _order;
};

}  // namespace velmora::engine
