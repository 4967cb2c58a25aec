#pragma once
// ScreenshotSchedule: the timed screenshots of a developer scene. Given a folder, a list
// of times in seconds and a file name pattern, it creates the folder with its parents,
// waits each time in turn (the gap since the previous one), then saves the next drawn
// frame as "<folder>/<name>" where the name is the pattern filled with the time times the
// pattern's factor cut to a whole number. A save that fails is logged and the schedule
// goes on. `finished` follows the last time. A child of its scene; main thread.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/task.hpp"

namespace velmora::game {

class ScreenshotSchedule : public engine::Node {
public:
    ScreenshotSchedule() : engine::Node("ScreenshotSchedule") {}

    // `pattern` holds one "%d"-style conversion ("arena_%03d.png"); `factor` is 10 for
    // tenths, 100 for hundredths. Call once the node is in the tree.
    void start(const std::filesystem::path& folder, std::vector<double> times, std::string pattern, double factor);
    // The file of time `t`.
    static std::string file_name(const std::string& pattern, double t, double factor);

    int saved() const { return _saved; }
    engine::Signal<> finished;
    engine::Signal<bool> shot_taken;

private:
    static engine::Task run(ScreenshotSchedule* self, std::filesystem::path folder, std::vector<double> times,
                            std::string pattern, double factor);
    int _saved = 0;
};

}  // namespace velmora::game
