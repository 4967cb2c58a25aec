/*
 * Drives a zone change as a state machine: `update` measures the frame, then runs the step of the
 * current phase, and a step moves on through `set_phase`, which restarts `_elapsed`. The zone
 * wanted is `_path`; it goes to the resource cache, comes back as a map, is built into nodes and
 * handed to ZoneLoader as the current scene. Decor blocks take a detour through `_staged`, owned
 * there until their layer is in the tree. Success and failure both end in `begin_fade` and
 * `finish`, where a request held in `_queued` starts the next change. `start` can run before the
 * screen is attached, but the phase steps need a tree.
 */
#include "game/zone/zone_loading_screen.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/tween.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/zone_map.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_center_box.hpp"
#include "engine/ui/ui_color_block.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_progress_bar.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/zone/decor_batch.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::format_text;

namespace {

// Journal durations are whole and never negative: 12.6 gives 13, and -3.0 gives 0.
int whole_ms(double ms) { return static_cast<int>(std::lround(std::max(0.0, ms))); }

}  // namespace

// The match is exact and case-sensitive: "olvaris" gives "Olvaris", while a name without a row
// comes back unchanged, so the label still shows something.
std::string ZoneLoadingScreen::zone_display_name(std::string_view file_name) {
    for (const ZoneName& row : ZONE_NAMES)
        if (row.key == file_name) return std::string(row.name);
    return std::string(file_name);
}

// The widgets are built here and not on entering the tree, because `start` writes to the zone name
// label before the screen is attached.
ZoneLoadingScreen::ZoneLoadingScreen(engine::NodeTree* home) : engine::DrawLayer("ZoneLoadingScreen"), _home(home) {
    set_layer(DRAW_LAYER);
    build_widgets();
}

// Covers a screen destroyed without reaching `finish`. After a normal end this second release
// changes nothing, since ZoneLoader forgets the screen only when it is still the remembered one.
ZoneLoadingScreen::~ZoneLoadingScreen() { ZoneLoader::release_screen(this); }

void ZoneLoadingScreen::build_widgets() {
    using engine::UiControl;
    // The root alone consumes the pointer; everything under it ignores it. `begin_fade` can
    // therefore let clicks through by changing this one control.
    auto root = std::make_unique<UiControl>("Racine");
    root->place_at(UiControl::AnchorPreset::Whole);
    root->set_anchors(0, 0, 1, 1);
    root->set_offsets(0, 0, 0, 0);
    root->set_pointer_mode(UiControl::PointerMode::Consume);
    _root_panel = add_child(std::move(root));

    auto background = std::make_unique<engine::UiColorBlock>(engine::Color(0.05, 0.05, 0.08, 1.0), "Fond");
    background->set_anchors(0, 0, 1, 1);
    background->set_offsets(0, 0, 0, 0);
    background->set_pointer_mode(UiControl::PointerMode::Ignore);
    _root_panel->add_child(std::move(background));

    auto center = std::make_unique<engine::UiCenterBox>("Centre");
    center->set_anchors(0, 0, 1, 1);
    center->set_offsets(0, 0, 0, 0);
    center->set_pointer_mode(UiControl::PointerMode::Ignore);
    auto* center_box = _root_panel->add_child(std::move(center));

    auto column = std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Colonne");
    column->set_spacing(14);
    column->set_pointer_mode(UiControl::PointerMode::Ignore);
    auto* column_box = center_box->add_child(std::move(column));

    auto title = std::make_unique<engine::UiLabel>(TITLE, "Titre");
    title->set_h_align(engine::UiLabel::HAlign::Center);
    title->set_font_size(34);
    title->set_pointer_mode(UiControl::PointerMode::Ignore);
    _title = column_box->add_child(std::move(title));

    auto name = std::make_unique<engine::UiLabel>("", "NomZone");
    name->set_h_align(engine::UiLabel::HAlign::Center);
    name->set_font_size(22);
    name->set_pointer_mode(UiControl::PointerMode::Ignore);
    _zone_name = column_box->add_child(std::move(name));

    auto bar = std::make_unique<engine::UiProgressBar>("Barre");
    bar->set_range(0.0, 1.0);
    bar->set_shows_percent(false);
    bar->set_requested_minimum(engine::Vec2(420, 18));
    bar->set_pointer_mode(UiControl::PointerMode::Ignore);
    _bar = column_box->add_child(std::move(bar));
}

void ZoneLoadingScreen::start(const std::string& zone_path) {
    _path = zone_path;
    refresh_zone_name();
    // `tree()` is still null when the screen has not been attached yet, hence the fallback on
    // `_home`.
    ZoneLoader::mark(tree() ? tree() : _home, format_text("[ZONE] écran affiché (vers %s)", file_name().c_str()));
}

void ZoneLoadingScreen::retarget(const std::string& zone_path) {
    if (zone_path.empty() || _finished) return;
    // Asking again for the zone being loaded changes nothing, unless another zone is queued: then
    // the newer request must still replace the queued one.
    if (ZoneLoader::same_zone(zone_path, _path) && _queued.empty()) return;
    switch (_phase) {
        case Phase::UNLOADING:
            // Nothing has been requested from the cache yet in this phase, so changing the path is
            // enough; `step_unloading` will load the new one.
            _path = zone_path;
            refresh_zone_name();
            break;
        case Phase::LOADING:
            // The earlier load finishes on its own; the minimum showing time starts again.
            _path = zone_path;
            _elapsed = 0.0;
            start_background_load();
            refresh_zone_name();
            break;
        case Phase::ARRIVING:
        // The new zone is already in place or the screen is leaving, so the request waits for
        // `finish`. Only the latest one is kept.
        case Phase::FADING: _queued = zone_path; break;
    }
}

double ZoneLoadingScreen::progress() const { return _bar->value(); }

std::string ZoneLoadingScreen::shown_zone_name() const { return _zone_name->text(); }

std::string ZoneLoadingScreen::file_name() const { return ZoneLoader::zone_file_name(_path); }

void ZoneLoadingScreen::refresh_zone_name() { _zone_name->set_text(zone_display_name(file_name())); }

double ZoneLoadingScreen::now_ms() const {
    // Reads 0 outside a tree, so durations are only meaningful while the screen is attached.
    return tree() ? static_cast<double>(tree()->clock().ticks_usec()) / 1000.0 : 0.0;
}

bool ZoneLoadingScreen::on_input_before_ui(const engine::PlayerInput& event) {
    (void)event;
    return _phase != Phase::FADING && !_finished;
}

void ZoneLoadingScreen::on_enter_tree() { set_update_enabled(true); }

void ZoneLoadingScreen::on_exit_tree() {
    // Decor still waiting must not be lost with the screen.
    place_all_decor();
}

void ZoneLoadingScreen::set_phase(Phase phase) {
    _phase = phase;
    _elapsed = 0.0;
}

void ZoneLoadingScreen::update(double delta) {
    if (_finished) return;
    _elapsed += delta;
    const double now = now_ms();
    // The first update has no earlier frame to compare with and counts as 0 ms.
    _last_frame_ms = _previous_frame_ms ? now - *_previous_frame_ms : 0.0;
    _previous_frame_ms = now;
    switch (_phase) {
        case Phase::UNLOADING: step_unloading(); break;
        case Phase::LOADING: step_loading(); break;
        case Phase::ARRIVING: step_arriving(); break;
        case Phase::FADING: break;  // the fade's tween finishes the screen
    }
}

void ZoneLoadingScreen::step_unloading() {
    ++_unload_frames;
    if (_unload_frames == 1) {
        // The old zone's path has to be read before the placeholder replaces it; `fail_load` needs
        // it to bring the player back.
        if (engine::Node* old = ZoneLoader::current_scene(tree()))
            if (auto path = engine::SceneFile::scene_path_of(*old)) _previous_path = *path;
        ZoneLoader::set_current_scene(tree(), std::make_unique<engine::Node>(PLACEHOLDER_NAME));
    }
    // The old zone is freed at the end of the first frame. With UNLOAD_FRAMES at 3, the load is
    // requested on the third update, once that memory has been given back.
    if (_unload_frames < UNLOAD_FRAMES) return;
    set_phase(Phase::LOADING);
    // Set once per screen: a retarget during the load does not reset it, so the journal durations
    // then include the abandoned load.
    _load_started_ms = now_ms();
    ZoneLoader::mark(tree(), format_text("[ZONE] chargement de %s (%s)", file_name().c_str(),
                                         ZoneLoader::memory_text(tree()).c_str()));
    start_background_load();
}

void ZoneLoadingScreen::start_background_load() { ZoneLoader::zone_cache().request_background<engine::ZoneMap>(_path); }

void ZoneLoadingScreen::step_loading() {
    auto& cache = ZoneLoader::zone_cache();
    const double fraction = cache.background_progress<engine::ZoneMap>(_path);
    if (fraction < 1.0) {
        // A load at 0.5 shows 0.5 * 0.8 = 0.4 on the bar.
        _bar->set_value(fraction * LOAD_SHARE);
        return;
    }
    // Progress at 1 only says that the load has ended. Without a map in the cache it ended badly.
    auto map = cache.cached<engine::ZoneMap>(_path);
    if (!map) {
        fail_load("scène illisible");
        return;
    }
    // A map that is ready early waits here, for instance 0.2 s more when it arrives after 0.1 s.
    // This avoids a screen that merely flashes.
    if (_elapsed < MIN_SHOW_SECONDS) return;
    switch_to_loaded_zone(*map);
}

void ZoneLoadingScreen::switch_to_loaded_zone(const engine::ZoneMap& map) {
    _bar->set_value(LOAD_SHARE);
    // The phase changes before the zone enters the tree and `zone_entered` is emitted, so a
    // listener that asks for another zone is queued instead of restarting the load.
    set_phase(Phase::ARRIVING);
    const double build_start = now_ms();
    std::unique_ptr<engine::Node> zone = map.build_tree();
    const double build_ms = now_ms() - build_start;
    if (!zone) {
        fail_load("scène impossible à construire");
        return;
    }
    // Must come before `set_current_scene`: the zone then enters the tree without its heavy
    // blocks, whose cost is spread over later frames.
    detach_decor(*zone);
    if (ZoneLoader::hooks().zone_built) ZoneLoader::hooks().zone_built(*zone);
    ZoneLoader::mark(tree(), format_text("[ZONE] %s chargée en %d ms, instanciée en %d ms, %d blocs de décor à poser",
                                         file_name().c_str(), whole_ms(now_ms() - _load_started_ms), whole_ms(build_ms),
                                         _staged_total));
    ZoneLoader::set_current_scene(tree(), std::move(zone));
    ZoneLoader::zone_entered().emit(tree(), _path);
}

void ZoneLoadingScreen::fail_load(const std::string& reason) {
    engine::NodeTree* t = tree();
    // The placeholder goes whatever happens: an empty scene must not pass for the new zone.
    if (engine::Node* placeholder = ZoneLoader::current_scene(t);
        placeholder && placeholder->name() == PLACEHOLDER_NAME) {
        // Removing the mark at once matters because the deletion is deferred: if the earlier zone
        // cannot be rebuilt either, `current_scene` must not find the placeholder.
        placeholder->remove_meta(ZoneLoader::CURRENT_SCENE_META);
        placeholder->delete_later();
    }
    // Built afresh rather than kept aside: a zone's nodes set themselves up once, on entry.
    bool zone_kept = false;
    // When the zone that failed is the one the player came from, building it again is not tried.
    if (!_previous_path.empty() && !ZoneLoader::same_zone(_previous_path, _path))
        zone_kept = ZoneLoader::change_scene_plainly(t, _previous_path);
    // Fading first: a listener that asks for another zone is queued behind this screen.
    begin_fade();
    ZoneLoader::report_load_failure(t, _path, reason, zone_kept);
}

// Takes from each direct child of the zone root its first DecorBatch and every sibling after it,
// whatever their type. With children A, B, decor 1, C, decor 2, the last three are detached.
// Putting them back in the same order at the end restores the original child order, which taking
// only the decor would break.
void ZoneLoadingScreen::detach_decor(engine::Node& zone_root) {
    for (int i = 0; i < zone_root.child_count(); ++i) {
        engine::Node* layer = zone_root.child(i);
        int first = -1;
        for (int j = 0; j < layer->child_count(); ++j)
            if (dynamic_cast<DecorBatch*>(layer->child(j))) {
                first = j;
                break;
            }
        if (first < 0) continue;
        StagedLayer entry;
        // A weak reference, since the layer may be freed while its blocks wait.
        entry.layer = engine::NodeRef<engine::Node>(layer);
        while (layer->child_count() > first) entry.blocks.push_back(layer->remove_child(layer->child(first)));
        _staged_total += static_cast<int>(entry.blocks.size());
        _staged.push_back(std::move(entry));
    }
}

void ZoneLoadingScreen::place_some_decor() {
    const double start = now_ms();
    bool placed_one = false;
    // The first block goes back whatever the clock says, so every frame makes progress.
    while (!_staged.empty() && (!placed_one || now_ms() - start < STAGE_BUDGET_MS)) {
        StagedLayer& entry = _staged.front();
        engine::Node* layer = entry.layer.get();
        if (!layer || !layer->is_inside_tree()) {
            _staged.erase(_staged.begin());  // frees the blocks its layer can no longer take
            continue;
        }
        // `next` moves forward instead of erasing from the front of the vector; the emptied slots
        // go with the entry.
        layer->add_child(std::move(entry.blocks[entry.next++]));
        ++_staged_placed;
        placed_one = true;
        if (entry.next >= entry.blocks.size()) _staged.erase(_staged.begin());
    }
    // With 30 of 120 blocks placed the bar shows 0.8 + 0.2 * 30 / 120 = 0.85. The product is a
    // double before the division, so no fraction is lost.
    _bar->set_value(LOAD_SHARE + (1.0 - LOAD_SHARE) * _staged_placed / std::max(_staged_total, 1));
    if (_staged.empty())
        ZoneLoader::mark(tree(), format_text("[ZONE] %s : décor en place en %d ms (%d blocs)", file_name().c_str(),
                                             whole_ms(now_ms() - _load_started_ms), _staged_total));
}

void ZoneLoadingScreen::place_all_decor() {
    // The list is moved out first, so `_staged` is already empty while nodes are being added.
    // Blocks whose layer is gone are freed with the local list.
    auto staged = std::move(_staged);
    _staged.clear();
    for (StagedLayer& entry : staged) {
        engine::Node* layer = entry.layer.get();
        if (!layer || !layer->is_inside_tree()) continue;
        for (; entry.next < entry.blocks.size(); ++entry.next) {
            layer->add_child(std::move(entry.blocks[entry.next]));
            ++_staged_placed;
        }
    }
}

// True when there is nothing left to wait for: the current scene is the requested zone and, on a
// network, the own avatar's zone matches it. Without a network, or without an avatar that is a
// zone entity, the scene alone decides.
bool ZoneLoadingScreen::avatar_arrived() {
    engine::NodeTree* t = tree();
    engine::Node* current = ZoneLoader::current_scene(t);
    if (!current) return false;
    auto scene_path = engine::SceneFile::scene_path_of(*current);
    if (!scene_path || !ZoneLoader::same_zone(*scene_path, _path)) return false;
    if (!ZoneLoader::is_networked(*t)) return true;
    engine::Node* avatar = ZoneLoader::local_player(*t);
    const ZoneEntity* entity = ZoneEntity::of(avatar);
    if (!avatar || !entity) return true;
    // An avatar in a dungeon carries an instance key in its zone, which has to be removed before
    // the comparison with a plain scene path.
    return ZoneLoader::same_zone(DungeonManager::strip_instance_key(entity->current_zone), _path);
}

void ZoneLoadingScreen::step_arriving() {
    ++_frames_since_switch;
    // The first two updates after the switch do nothing, which leaves the new zone time to settle
    // before decor is added.
    if (_frames_since_switch <= 2) return;
    if (!_staged.empty()) {
        place_some_decor();
        // Time spent placing decor does not count towards the arrival timeout, which starts once
        // the last block is in.
        _elapsed = 0.0;
        return;
    }
    const bool arrived = avatar_arrived();
    if (arrived && ZoneLoader::is_networked(*tree()) && _elapsed < ARRIVAL_TIMEOUT) {
        if (!_arrival_elapsed) _arrival_elapsed = _elapsed;
        // On a network the screen stays a little longer after the avatar is first seen in the
        // zone: seen at 0.2 s, it is held until 0.8 s. The timeout ends this hold too.
        if (_elapsed - *_arrival_elapsed < ARRIVAL_HOLD) return;
    }
    if (!arrived && _elapsed < ARRIVAL_TIMEOUT) return;
    if (!_stable_since) _stable_since = _elapsed;
    // The fast frames must be consecutive; a single frame of 50 ms or more starts the count again.
    if (_last_frame_ms < STABLE_FRAME_MS)
        ++_stable_count;
    else
        _stable_count = 0;
    const double waited = _elapsed - *_stable_since;
    // Slow machines are not kept waiting for ever: after 4 s the screen leaves anyway. With an
    // arrival timeout at 5 s, that makes about 9 s at most after the decor.
    if (_stable_count < STABLE_FRAMES && waited < STABLE_MAX_WAIT) return;
    ZoneLoader::mark(tree(), format_text("[ZONE] %s : %s en %d ms (écran gardé %d ms de plus pour un rendu stable%s)",
                                         file_name().c_str(), arrived ? "arrivé" : "délai d'arrivée dépassé",
                                         whole_ms(now_ms() - _load_started_ms), whole_ms(waited * 1000.0),
                                         _stable_count >= STABLE_FRAMES ? "" : ", plafond atteint"));
    begin_fade();
}

void ZoneLoadingScreen::begin_fade() {
    set_phase(Phase::FADING);
    // Clicks reach the game from the start of the fade, just as `on_input_before_ui` stops
    // swallowing events in this phase.
    _root_panel->set_pointer_mode(engine::UiControl::PointerMode::Ignore);
    auto tween = tree()->create_tween(this);
    tween->animate([this](double alpha) { _root_panel->set_modulate(engine::Color(1, 1, 1, alpha)); }, 1.0, 0.0,
                   FADE_SECONDS);
    tween->finished.connect(this, [this] { finish(); });
}

void ZoneLoadingScreen::finish() {
    if (_finished) return;
    _finished = true;
    ZoneLoader::mark(tree(), format_text("[ZONE] écran retiré (%s)", file_name().c_str()));
    // The tree and the queued path are copied to locals before the screen gives itself up, for use
    // in the last line.
    engine::NodeTree* t = tree();
    const std::string queued = std::move(_queued);
    _queued.clear();
    // Must precede `change_scene`: while this screen is still remembered, the queued request would
    // be sent back to it as a retarget, which a finished screen ignores.
    ZoneLoader::release_screen(this);
    delete_later();
    if (!queued.empty()) ZoneLoader::change_scene(t, queued);
}

}  // namespace velmora::game
