/*
 * Takes a scene's screenshots one after another from a single task. `start` makes the folder and
 * launches `run`, which sleeps until each time, asks SandboxWindow for the next frame and waits on
 * `shot_taken` before moving on, so that its requests do not overlap.
 */
#include "game/sandbox/screenshot_schedule.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "game/sandbox/sandbox_window.hpp"

namespace velmora::game {

std::string ScreenshotSchedule::file_name(const std::string& pattern, double t, double factor) {
    // Within a hair of a whole number counts as it: 0.9 × 10 is 9, not 8.
    const int number = static_cast<int>(std::floor(t * factor + 1e-6));
    // Names are cut at 255 characters plus the terminator.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern.c_str(), number);
    return buffer;
}

void ScreenshotSchedule::start(const std::filesystem::path& folder, std::vector<double> times, std::string pattern,
                               double factor) {
    if (!engine::ensure_directory(folder))
        engine::log_error("Captures : dossier " + folder.string() + " impossible à créer.");
    engine::start_task(this, run(this, folder, std::move(times), std::move(pattern), factor));
}

engine::Task ScreenshotSchedule::run(ScreenshotSchedule* self, std::filesystem::path folder, std::vector<double> times,
                                     std::string pattern, double factor) {
    double previous = 0.0;
    for (double t : times) {
        // Times 0.5 and 2.0 wait 0.5 s, then 1.5 s; an equal or earlier time is shot without a
        // wait.
        if (t > previous) co_await engine::wait_seconds(t - previous);
        previous = t;
        SandboxWindow::screenshot(self, folder / file_name(pattern, t, factor),
                                  [self](bool written) { self->shot_taken.emit(written); });
        if (co_await engine::until(self->shot_taken)) ++self->_saved;
    }
    self->finished.emit();
}

}  // namespace velmora::game
