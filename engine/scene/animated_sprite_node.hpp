#pragma once
// A world node that plays one animation of a SpriteFrameSet at a time: it owns the playing
// state (animation, frame, time into the frame, speed) and advances it in its per-frame
// update while playing. Units show their bodies with it and spell effects play once and
// report the end. The renderer draws the current frame like a SpriteNode (offset, centring,
// flips). Main thread, every peer (the server runs the same timing so that effect scenes
// end when they should, and never draws).
#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/math/rect.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine {

class AnimatedSpriteNode : public WorldNode {
public:
    explicit AnimatedSpriteNode(std::string name = "AnimatedSpriteNode");

    // The frame set; changing it keeps the animation name when the new set has it, else
    // stops on the first animation.
    void set_frames(std::shared_ptr<const SpriteFrameSet> frames);
    // Loads through the shared resource cache; an unknown path leaves no set (logged once by
    // the cache).
    void set_frames_path(std::string_view packaged_path);
    const std::shared_ptr<const SpriteFrameSet>& frames() const { return _frames; }

    // Selects an animation without starting it (frame 0); unknown names are ignored.
    void set_animation(const std::string& name);
    const std::string& animation() const { return _animation; }
    // Starts `name` (or the current animation when empty) from frame 0, or resumes it when
    // it is already the one playing. A negative speed plays backwards from the last frame.
    void play(const std::string& name = {}, double speed = 1.0);
    // Stops and rewinds to frame 0.
    void stop();
    // Stops where it is.
    void pause();
    bool is_playing() const { return _playing; }

    void set_frame(int index);
    int frame() const { return _frame; }
    int frame_count() const;
    // Seconds into the current frame, scaled by speed.
    double frame_progress() const { return _frame_time; }

    void set_speed_scale(double s);
    double speed_scale() const { return _speed_scale; }
    // The animation to start when the node enters the tree; empty = none.
    void set_autoplay(std::string name) { _autoplay = std::move(name); }
    const std::string& autoplay() const { return _autoplay; }

    void set_offset(Vec2 offset) {
        _offset = offset;
        queue_redraw();
    }
    Vec2 offset() const { return _offset; }
    void set_centred(bool on) {
        _centred = on;
        queue_redraw();
    }
    bool is_centred() const { return _centred; }
    void set_flip_h(bool on) {
        _flip_h = on;
        queue_redraw();
    }
    bool flip_h() const { return _flip_h; }
    void set_flip_v(bool on) {
        _flip_v = on;
        queue_redraw();
    }
    bool flip_v() const { return _flip_v; }

    // The frame to draw now, or nullptr when there is none.
    const SpriteFrameSet::Frame* current_frame() const;
    // Size of the current frame (region, else image); zero when there is none.
    Vec2 frame_size() const;
    // The drawn rectangle of the current frame in local coordinates.
    Rect local_rect() const;

    // Advances the animation by `seconds` (what update does; tests and the renderer's
    // previews call it directly).
    void advance(double seconds);

    Signal<> frame_changed;
    // Emitted once when a non-looping animation reaches its end (the node then stops on its
    // last frame, or its first when playing backwards).
    Signal<> animation_finished;
    Signal<> animation_changed;

protected:
    void on_ready() override;
    void update(double delta) override;

private:
    const SpriteFrameSet::Animation* current_animation() const;
    void set_playing(bool on);

    std::shared_ptr<const SpriteFrameSet> _frames;
    std::string _animation;
    std::string _autoplay;
    Vec2 _offset;
    double _frame_time = 0.0;
    double _speed_scale = 1.0;
    double _play_speed = 1.0;
    int _frame = 0;
    bool _playing = false;
    bool _centred = true;
    bool _flip_h = false;
    bool _flip_v = false;
};

}  // namespace velmora::engine
