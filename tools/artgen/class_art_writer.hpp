#pragma once
// ClassArtWriter: draws the placeholder art of one class and gender at the paths the class
// table names, into the generated data folder: the still idle picture, one sheet per
// animation (kind and drawn direction) for the bare head and, when the table asks for one,
// for the hat variant, the two sprite-frame sets that cut those sheets into animations, and
// the accessory anchors of every frame. Regions are painted flat in the class's recolour
// reference colours (the recolouring's defaults for a class without one), so recolouring
// finds them. Run by tools/artgen at build time; nothing in the game runs it.
//
// Anchor file format: {"tracks": {"<kind>_<dir>": {"hat"|"cape"|"shield": [entry per frame]}}},
// each entry {"t": [xx, xy, yx, yy, ox, oy], "dir": facing key, "front": bool}, the
// transform in the pixel space of the body frame, origin at its top-left corner.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "tools/artgen/pixel_canvas.hpp"

namespace velmora::tools {

class ClassArtWriter {
public:
    static constexpr int FRAME_WIDTH = 128;
    static constexpr int FRAME_HEIGHT = 160;

    ClassArtWriter(std::string class_id, std::string gender, std::filesystem::path out_root);

    // Writes every file; false when one could not be written (the message is on stderr).
    bool write_all();
    // Packaged paths (without "data://") of everything write_all makes.
    const std::vector<std::string>& written() const { return _written; }

    static int frame_count(std::string_view kind);

    // The accessory drawings every class shares (hat, cape, shield: one drawing per drawn
    // direction and the record that names them, at ACCESSORY_VISUALS), written once per
    // run; false when a file could not be written. The anchors above pin them on the body.
    static bool write_accessory_visuals(const std::filesystem::path& out_root, std::vector<std::string>& written);
    struct AccessoryVisual {
        std::string_view slot;
        std::string_view record;  // packaged path of the drawing record
    };
    static constexpr std::array<AccessoryVisual, 3> ACCESSORY_VISUALS = {{
        {"hat", "Art/Accessories/chapeau_apprenti/visual.json"},
        {"cape", "Art/Accessories/cape_apprenti/visual.json"},
        {"shield", "Art/Accessories/bouclier_apprenti/visual.json"},
    }};

private:
    struct Pose;
    void paint_frame(PixelCanvas& canvas, int ox, std::string_view kind, size_t dir, int frame, bool hat) const;
    engine::Variant sprite_frames(bool hat) const;
    engine::Variant anchors() const;
    std::string sheet_path(std::string_view kind, std::string_view dir, bool hat) const;
    bool write_png(const std::string& packaged, const PixelCanvas& canvas);
    bool write_json(const std::string& packaged, const engine::Variant& data);
    std::vector<std::string> kinds() const;

    std::string _class_id;
    std::string _gender;
    std::filesystem::path _root;
    std::string _folder;
    engine::Color _outfit, _hair, _accent, _skin;
    int _prop;  // what the class holds: 0 blade, 1 staff, 2 shield
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
