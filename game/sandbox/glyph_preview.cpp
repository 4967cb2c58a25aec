/*
 * Builds a zone, places effect scenes or frame animations in it on a two-column grid, and
 * photographs the result through a camera it sets up. The run task does this in order: options,
 * zone, grid, spell listing for the in-game form, camera, picture schedule. For frame folders,
 * read_folder supplies images that become textures for a FramePlayer; for effect scenes in the
 * preview form, wardel_spell_of and area_outline supply the red outline. An unusable entry is
 * skipped and the run goes on, while a missing required option or a zone that can't be built ends
 * it with status 1.
 */
#include "game/sandbox/glyph_preview.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/render/image.hpp"
#include "engine/render/painter.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/scene/view_camera.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/sandbox/sandbox_marks.hpp"
#include "game/sandbox/sandbox_window.hpp"
#include "game/sandbox/screenshot_schedule.hpp"
#include "game/sandbox/spawn_check.hpp"

namespace velmora::game {

using engine::Vec2;

namespace {

// A frame folder's animation: each picture in turn at 15 a second, stopping on the last.
class FramePlayer : public engine::WorldNode {
public:
    explicit FramePlayer(std::vector<std::shared_ptr<const engine::Texture>> frames)
        : engine::WorldNode("Glyphe"), _frames(std::move(frames)) {
        set_update_enabled(true);
    }

protected:
    // Age grows without limit here; draw does the clamping, so the last picture stays up for as
    // long as the node lives.
    void update(double delta) override {
        _age += delta;
        queue_redraw();
    }
    void draw(engine::Painter& painter) override {
        if (_frames.empty()) return;
        // The age times the rate, cut to a whole number, is the picture index: 0.35 s gives 5.25,
        // so index 5, the sixth picture. The empty check must come first, because size() - 1 on an
        // empty list wraps to a huge number.
        const size_t i = std::min(_frames.size() - 1, static_cast<size_t>(_age * GlyphPreview::FRAME_RATE));
        const Vec2 size = _frames[i]->size();
        // The picture is centred on the node's origin; run relies on this when it works out the
        // offset for the anchor.
        painter.draw_texture(_frames[i], engine::Rect(size * -0.5, size));
    }

private:
    std::vector<std::shared_ptr<const engine::Texture>> _frames;
    double _age = 0.0;
};

// Gives two spellings of one scene path the same form, so that they can be compared as text. A
// path that can't be normalized is kept as written, and a final ".json" is dropped either way.
std::string normal_scene(const std::string& path) {
    std::string n = engine::normalize_packaged_path(path).value_or(path);
    if (n.ends_with(".json")) n.resize(n.size() - 5);
    return n;
}

}  // namespace

std::optional<GlyphPreview::FrameFolder> GlyphPreview::read_folder(const std::filesystem::path& folder) {
    const auto meta = engine::read_json(folder / "meta.json");
    if (!meta || !meta->is_object()) {
        report("meta.json absent ou illisible : " + folder.string());
        return std::nullopt;
    }
    // Returns the figure if it is a finite number from 0 to `high`; a missing key, a value that is
    // no number and one out of range all come back empty.
    auto number = [&](const char* key, double high) -> std::optional<double> {
        if (!meta->contains(key) || !(*meta)[key].is_number()) return std::nullopt;
        const double v = (*meta)[key].get<double>();
        return std::isfinite(v) && v >= 0.0 && v <= high ? std::optional<double>(v) : std::nullopt;
    };
    const auto frames = number("frames", MAX_FRAMES);
    const auto width = number("width", 8192.0);
    const auto height = number("height", 8192.0);
    // A missing anchor becomes a default Variant, which the array test below refuses. The
    // conditional yields a temporary, and the const reference keeps it alive until the function
    // ends.
    const auto& anchor = meta->contains("anchor") ? (*meta)["anchor"] : engine::Variant();
    if (!frames || !width || !height || !anchor.is_array() || anchor.size() != 2 || !anchor[0].is_number() ||
        !anchor[1].is_number()) {
        report("meta.json incomplet (frames, width, height, anchor) : " + folder.string());
        return std::nullopt;
    }
    FrameFolder out;
    out.width = *width;
    out.height = *height;
    out.anchor = {anchor[0].get<double>(), anchor[1].get<double>()};
    // Pictures are numbered from 1, and the cast drops any fraction of the count.
    for (int i = 1; i <= static_cast<int>(*frames); ++i) {
        auto image = engine::Image::load(folder / (std::to_string(i) + ".png"));
        if (!image) {
            report(engine::format_text("image %d.png absente : %d image(s) gardée(s) sur %d", i, i - 1,
                                       static_cast<int>(*frames)));
            // Stops at the gap instead of skipping it, since playback goes by index and a hole
            // would shift the timing of later pictures. With 20 announced and 7.png missing, 6 are
            // kept.
            break;
        }
        out.images.push_back(std::move(*image));
    }
    // Counted from what was really read, so that `frames` and `images` agree; if 1.png is missing
    // the count is 0 and the folder is refused.
    out.frames = static_cast<int>(out.images.size());
    if (out.frames == 0) return std::nullopt;
    return out;
}

SpellRef GlyphPreview::wardel_spell_of(const std::string& scene) {
    const std::string wanted = normal_scene(scene);
    // With an error code, a missing folder gives an empty list, and so a null result, where the
    // other overload would throw.
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(engine::data_root() / WARDEL_FOLDER, error))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the first file by path win when several spells
    // share a scene.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        SpellRef spell = SpellData::load(std::string(WARDEL_FOLDER) + "/" + file.stem().string());
        if (spell && !spell->effect_scene.empty() && normal_scene(spell->effect_scene) == wanted) return spell;
    }
    return nullptr;
}

std::vector<Vec2> GlyphPreview::area_outline(const SpellData& spell, Vec2 at) {
    const double r = spell.aoe_radius;
    if (spell.aoe_shape == AoeShape::CROSS) {
        // Half the width goes to either side of the centre line: radius 100 and width 40 give
        // corners from (-100, -20) to (100, 20). The fifth point repeats the first to close the
        // line.
        const double w = spell.aoe_width / 2.0;
        return {at + Vec2{-r, -w}, at + Vec2{r, -w}, at + Vec2{r, w}, at + Vec2{-r, w}, at + Vec2{-r, -w}};
    }
    std::vector<Vec2> ring;
    // The bound is inclusive, so the last point, at a full turn, meets the first and closes the
    // circle.
    for (int i = 0; i <= 64; ++i) {
        const double a = 2.0 * std::numbers::pi * i / 64.0;
        ring.push_back(at + Vec2{std::cos(a), std::sin(a)} * r);
    }
    return ring;
}

void GlyphPreview::add_figure(engine::Node* holder, Vec2 at, int z) {
    auto figure = std::make_unique<engine::SpriteNode>("Rootwen");
    figure->set_texture(FIGURE);
    figure->set_scale(FIGURE_SCALE);
    figure->set_position(at + FIGURE_SHIFT);
    figure->set_z_index(z);
    holder->add_child(std::move(figure));
}

void GlyphPreview::on_ready() { engine::start_task(this, run(this)); }

engine::Task GlyphPreview::run(GlyphPreview* self) {
    const SandboxOptions& o = self->options();
    const bool ingame = self->mode == "ingame";
    const auto zone_path = o.value("zone");
    const auto shots = o.value("shots");
    if (!zone_path || zone_path->empty() || !shots || shots->empty()) {
        report("--zone= (scène de zone) et --shots= (dossier) sont obligatoires");
        self->quit(1);
        co_return;
    }
    std::vector<double> times = ingame ? std::vector<double>{1.5} : std::vector<double>{0.35, 1.0, 1.5, 3.0};
    // A readable list replaces the default times as a whole.
    if (auto t = o.value("times")) {
        if (auto list = SandboxOptions::times(*t))
            times = *list;
        else
            report("--times= illisible : horaires par défaut gardés");
    }
    const Vec2 at = SandboxOptions::point(o.value("at").value_or("0,0")).value_or(Vec2{});
    std::unique_ptr<engine::Node> built = SpawnCheck::build_zone(*zone_path);
    if (!built) {
        self->quit(1);
        co_return;
    }
    engine::Node* zone = self->add_child(std::move(built));
    auto* zone_body = dynamic_cast<engine::WorldNode*>(zone);
    // In the preview form `--at=` is read in the zone's own coordinates and converted; in-game it
    // is taken as it stands, as it is when the zone root is no WorldNode.
    const Vec2 origin = ingame || !zone_body ? at : zone_body->to_global(at);
    auto holder_node = std::make_unique<engine::WorldNode>("Players");
    holder_node->set_z_index(1);
    engine::Node* holder = self->add_child(std::move(holder_node));

    std::vector<std::string> scenes = SandboxOptions::split(o.value("scenes").value_or(""), ';');
    std::vector<std::filesystem::path> folders;
    // Frame folders are looked for only in the preview form and only when no scene is given, so
    // `--scenes=` wins over `--dir=`.
    if (!ingame && scenes.empty())
        if (auto dir = o.value("dir")) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(*dir, error))
                if (entry.is_directory()) folders.push_back(entry.path());
            std::sort(folders.begin(), folders.end());
        }
    const size_t count = scenes.empty() ? folders.size() : scenes.size();
    for (size_t i = 0; i < count; ++i) {
        // The first four entries surround the origin. In-game, entry 0 lies at (-190, -130) and
        // entry 3 at (190, 130); entry 4 starts a third row at y 390. A skipped entry leaves its
        // cell empty, so the others keep their places.
        const double col = static_cast<double>(i % 2) - 0.5;
        const double row = static_cast<double>(i / 2) - 0.5;
        const Vec2 point = origin + (ingame ? Vec2{col * 380.0, row * 260.0} : Vec2{col * 379.5, row * 264.0});
        if (!scenes.empty()) {
            std::string path = scenes[i];
            double degrees = 0.0;
            // "path@90" means the scene turned by 90 degrees; an unreadable angle counts as 0. The
            // suffix must be cut off before the path is used to build the scene or find its spell.
            if (const size_t sign = path.find('@'); sign != std::string::npos) {
                degrees = SandboxOptions::number(path.substr(sign + 1), -36000.0, 36000.0).value_or(0.0);
                path.resize(sign);
            }
            std::unique_ptr<engine::Node> effect = engine::SceneFile::build_path(path);
            // `body` only observes: `effect` owns the node until add_child takes it over, and
            // frees it on the skip below if the cast fails.
            auto* body = dynamic_cast<engine::WorldNode*>(effect.get());
            if (!body) {
                report("scène d'effet introuvable : " + path);
                continue;
            }
            body->set_position(point);
            body->set_rotation(degrees * std::numbers::pi / 180.0);
            (ingame ? holder : zone)->add_child(std::move(effect));
            self->add_figure(holder, point, 0);
            // A scene that no Wardel spell uses simply gets no outline.
            if (!ingame && o.flag("--show_area"))
                if (SpellRef spell = wardel_spell_of(path))
                    self->marks().polyline(area_outline(*spell, point), {1.0, 0.0, 0.0}, 2.0);
        } else {
            auto folder = read_folder(folders[i]);
            if (!folder) continue;
            std::vector<std::shared_ptr<const engine::Texture>> textures;
            for (engine::Image& image : folder->images)
                textures.push_back(engine::Texture::from_image(std::move(image)));
            auto player = std::make_unique<FramePlayer>(std::move(textures));
            // Shifts the centred picture so that its anchor falls on the grid point: width 200
            // with anchor x 60 moves the centre 40 to the right, putting the left edge at -60 and
            // the anchor at 0.
            player->set_position(point +
                                 Vec2{folder->width / 2.0 - folder->anchor.x, folder->height / 2.0 - folder->anchor.y});
            player->set_z_index(1);
            holder->add_child(std::move(player));
            self->add_figure(holder, point, 5);
        }
    }
    if (ingame)
        for (const std::string& book_path : SandboxOptions::split(o.value("books").value_or(""), ';')) {
            auto book = ClassSpellbook::load(book_path);
            if (!book) {
                report("LIVRE INTROUVABLE : " + book_path);
                continue;
            }
            for (const SpellRef& spell : book->spells) {
                if (!spell) continue;
                std::string effect = "-";
                if (!spell->effect_scene.empty())
                    effect = std::filesystem::path(spell->effect_scene).filename().string();
                report(engine::format_text("SORT %s | niv %d | icone=%s | effet=%s", spell->spell_name.c_str(),
                                           spell->level_required, spell->icon.empty() ? "false" : "true",
                                           effect.c_str()));
            }
        }
    auto* camera = self->add_child(std::make_unique<engine::ViewCamera>("Camera"));
    camera->set_position(origin + (ingame ? Vec2{0.0, -20.0} : Vec2{0.0, -30.0}));
    camera->make_current();
    auto* schedule = self->add_child(std::make_unique<ScreenshotSchedule>());
    schedule->start(*shots, times, ingame ? "ingame_%03d.png" : "glyphs_%03d.png", 100.0);
    // The scene must stay alive until the schedule reports its end; the status is then 0 even if
    // some entries were skipped.
    co_await engine::until(schedule->finished);
    self->quit(0);
}

}  // namespace velmora::game
