#pragma once
// bot_say: one line of a bot's account on its standard output, flushed at once so that a
// test waiting on the line sees it as it happens. The bot's watches call it. Headless client.
#include <cstdio>
#include <string>

namespace velmora::game {

inline void bot_say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace velmora::game
