#pragma once
// NpcWindow: the convention every in-game window follows. A window fills the HUD overlay,
// is hidden when created, and its node name ends in "Menu" (so the Android back button finds
// it). It builds its frame once, when it first enters the tree; `open` (with the window's
// own context, in the subclass) resets transient state, shows it, fades it in and rebuilds;
// `close` hides it and stops what runs only while it is open; `toggle` does one or the
// other. The connections to a context's signals are made once per context: reopening with
// another context drops those of the previous one. Base of the item and service windows;
// client main thread.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/shell/closable.hpp"

namespace velmora::game {

class NpcWindow : public engine::UiControl, public Closable {
public:
    static constexpr std::string_view NAME_SUFFIX = "Menu";

    // `name` gets "Menu" at its end when it lacks it.
    explicit NpcWindow(std::string name);
    // The context outlives the window: its signals must not reach a freed one.
    ~NpcWindow() override;

    bool is_open() const { return is_visible(); }
    void close() override;
    // close() when open, else `open` (the subclass's opening with its arguments).
    void toggle(const std::function<void()>& open);

    // The context the signals are bound to, or nullptr.
    const void* bound_context() const { return _context; }

protected:
    void on_enter_tree() override;
    // Builds the frame, once in the window's life.
    virtual void build_frame() = 0;
    // What stops with the window (a periodic request); the window is already hidden.
    virtual void on_closed() {}

    // The opening steps shared by every window: show, fade in.
    void show_opened();
    // Connects `connect`'s signals for `context` unless they are already bound to it;
    // another context first drops the previous connections.
    void bind_context(const void* context, const std::function<void(std::vector<engine::Connection>&)>& connect);

private:
    bool _built = false;
    bool _bound = false;
    const void* _context = nullptr;
    std::vector<engine::Connection> _connections;
};

}  // namespace velmora::game
