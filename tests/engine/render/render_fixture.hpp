#pragma once
// Shared by the render tests and the render benchmark: pictures written as packaged art
// into a temporary generated-data folder (so the real loaders read real PNG files), and a
// small world node that draws one line of text (the label of these scenes).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/render/image.hpp"
#include "engine/render/painter.hpp"
#include "engine/scene/texture_info.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine::test {

// A temporary art folder standing in for the generated data while alive.
class TempArt {
public:
    TempArt() {
        _previous = generated_data_root();
        _dir = std::filesystem::temp_directory_path() /
               ("velmora-art-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(_dir);
        set_generated_data_root(_dir);
        reset_caches();
    }
    ~TempArt() {
        set_generated_data_root(_previous);
        reset_caches();
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }
    TempArt(const TempArt&) = delete;
    TempArt& operator=(const TempArt&) = delete;

    // Writes `image` as the packaged picture `packaged_path` (without extension).
    void add(const std::string& packaged_path, const Image& image) {
        auto file = _dir / (packaged_path + ".png");
        std::filesystem::create_directories(file.parent_path());
        image.save_png(file);
    }
    const std::filesystem::path& dir() const { return _dir; }

    static void reset_caches() {
        ResourceCache::shared().clear();
        TextureInfo::clear();
    }

private:
    std::filesystem::path _previous;
    std::filesystem::path _dir;
};

inline Image solid(int w, int h, Color c) { return Image(w, h, c); }

// One line of text with its top-left corner on the node.
class TextNode : public WorldNode {
public:
    explicit TextNode(std::string line, TextStyle line_style = {})
        : WorldNode("TextNode"), text(std::move(line)), style(line_style) {}
    void draw(Painter& painter) override { painter.draw_text(text, Vec2(), style); }
    std::string text;
    TextStyle style;
};

inline bool has_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

}  // namespace velmora::engine::test
