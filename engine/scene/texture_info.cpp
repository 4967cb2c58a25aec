/*
 * Finds image sizes from the first 24 bytes of PNG files and remembers them in one map shared by
 * the whole process. size_of looks in the map, reads the file on a miss and stores the answer; the
 * mutex guards each access to the map.
 */
#include "engine/scene/texture_info.hpp"

#include <array>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/core/paths.hpp"

namespace velmora::engine {

namespace {

std::mutex g_mutex;
// Keyed by the path as given, so the same image asked for with and without ".png" takes two
// entries.
std::unordered_map<std::string, Vec2> g_sizes;

// PNG stores integers high byte first: 00 00 01 40 gives 320.
uint32_t read_be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Signature (8 bytes), then the IHDR chunk: length (4), "IHDR" (4), width (4), height (4).
Vec2 read_png_size(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 24> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return {};
    static constexpr unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (head[i] != SIGNATURE[i]) return {};
    if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R') return {};
    const uint32_t w = read_be32(&head[16]), h = read_be32(&head[20]);
    if (w == 0 || h == 0 || w > (1u << 24) || h > (1u << 24)) return {};
    return {static_cast<double>(w), static_cast<double>(h)};
}

}  // namespace

Vec2 TextureInfo::size_of(std::string_view packaged_path) {
    if (packaged_path.empty()) return {};
    std::string key(packaged_path);
    {
        // The lock is dropped before the file is read, so a slow disk does not hold up other
        // lookups.
        std::lock_guard lock(g_mutex);
        if (auto it = g_sizes.find(key); it != g_sizes.end()) return it->second;
    }
    Vec2 size;
    if (auto file = packaged_file(packaged_path, ".png")) size = read_png_size(*file);
    std::lock_guard lock(g_mutex);
    // Failures are stored as zero too, so a file added later is not noticed until clear.
    g_sizes[key] = size;
    return size;
}

void TextureInfo::clear() {
    std::lock_guard lock(g_mutex);
    g_sizes.clear();
}

}  // namespace velmora::engine
