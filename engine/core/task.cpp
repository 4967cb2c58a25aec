/*
 * Runs coroutines on behalf of an owner node. Starting one ties its control block to the owner and
 * its tree, then runs it to its first suspension; resume carries it on from there. A frame is
 * destroyed when it completes or is cancelled, but not while it is running.
 */
#include "engine/core/task.hpp"

#include <algorithm>
#include <exception>

#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"

namespace velmora::engine {

namespace detail {

void TaskControl::destroy_frame() {
    // The handle is emptied and finished set before the destroy, because destructors of the
    // frame's locals may call back into cancel, which must then find nothing left to do.
    CoroutineHandle<> h = std::exchange(handle, {});
    finished = true;
    owner = nullptr;
    if (h) h.destroy();
}

void TaskControl::resume(const std::shared_ptr<TaskControl>& c, uint64_t serial) {
    // The frame's promise holds a reference too; keep ours until we are done here.
    std::shared_ptr<TaskControl> keep = c;
    if (!keep->can_resume(serial)) return;
    keep->running = true;
    keep->handle.resume();
    keep->running = false;
    if (keep->cancelled) {
        // Cancelled while it ran (its owner left or was freed): the owner already let go.
        keep->destroy_frame();
    } else if (keep->handle.done()) {
        // Reached only when not cancelled, so the owner pointer may still be used. A task that
        // merely suspended again takes neither branch and keeps its frame.
        if (Node* owner = keep->owner; owner && owner->_extras) {
            auto& list = owner->_extras->tasks;
            std::erase_if(list, [&](const std::shared_ptr<TaskControl>& t) { return t.get() == keep.get(); });
        }
        keep->destroy_frame();
    }
}

void TaskControl::cancel(const std::shared_ptr<TaskControl>& c) {
    std::shared_ptr<TaskControl> keep = c;
    if (keep->finished || keep->cancelled) return;
    keep->cancelled = true;
    // A running task is destroyed by the resume that runs it, once it suspends.
    if (!keep->running) keep->destroy_frame();
}

void TaskControl::wait_next_frame(const std::shared_ptr<TaskControl>& c, uint64_t serial) {
    c->tree->_next_frame_tasks.emplace_back(c, serial);
}

std::shared_ptr<TreeTimer> TaskControl::make_timer(const std::shared_ptr<TaskControl>& c, double seconds) {
    return c->tree->create_timer(seconds);
}

void TaskControl::attach(Node* owner, const std::shared_ptr<TaskControl>& c) { owner->extras().tasks.push_back(c); }

}  // namespace detail

// Rethrows to recover the exception's type for the log. Returning normally sends the coroutine to
// its final suspend point, so a failed task ends like a completed one.
void Task::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        log_error(format_text("Tâche interrompue par une exception : %s", e.what()));
    } catch (...) {
        log_error("Tâche interrompue par une exception inconnue");
    }
}

void start_task(Node* owner, Task task) {
    // Takes the frame out of `task`; from here it must be either destroyed or handed to the
    // control block.
    Task::Handle h = std::exchange(task._handle, {});
    if (!h) return;
    std::shared_ptr<detail::TaskControl> c = h.promise().control;
    if (!owner || !owner->is_inside_tree()) {
        log_warn("Tâche ignorée : son nœud propriétaire n'est pas dans l'arbre");
        h.destroy();
        return;
    }
    c->handle = h;
    c->owner = owner;
    c->tree = owner->tree();
    detail::TaskControl::attach(owner, c);
    // Comes last because the task's first stretch runs inside this call: it may need the tree for
    // a wait, or complete at once and be removed from the owner's list.
    detail::TaskControl::resume(c, c->wait_serial);
}

}  // namespace velmora::engine
