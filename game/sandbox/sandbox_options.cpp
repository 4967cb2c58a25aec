/*
 * Searches the option words by exact match or by prefix, and turns their text into numbers, times
 * and points. The parsers build on one another: lists are cut by the splitter, and each piece goes
 * through the same range-checked number reader. Failure is an empty optional, except for point
 * lists, which keep their good entries.
 */
#include "game/sandbox/sandbox_options.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora::game {

bool SandboxOptions::flag(std::string_view word) const {
    return std::find(_words.begin(), _words.end(), word) != _words.end();
}

// "--shots=" yields an empty string, which differs from the empty optional of an absent option.
std::optional<std::string> SandboxOptions::value(std::string_view name) const {
    const std::string prefix = "--" + std::string(name) + "=";
    std::optional<std::string> found;
    for (const std::string& w : _words)
        if (w.starts_with(prefix)) found = w.substr(prefix.size());
    return found;
}

std::optional<double> SandboxOptions::number(std::string_view text, double low, double high) {
    // strtod needs a terminated string, which a string_view does not guarantee.
    const std::string copy(text);
    if (copy.empty() || copy.size() > 64) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // The end test refuses trailing text such as "12px"; the finite test refuses "inf" and "nan",
    // which strtod accepts. Both bounds are inclusive.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value) || value < low || value > high) return std::nullopt;
    return value;
}

std::optional<std::vector<double>> SandboxOptions::times(std::string_view text) {
    std::vector<double> out;
    for (const std::string& piece : split(text, ',')) {
        auto t = number(piece, 0.0, MAX_SECONDS);
        // Zero passes the inclusive range above, so it is refused here.
        if (!t || *t <= 0.0) return std::nullopt;
        out.push_back(*t);
    }
    if (out.empty()) return std::nullopt;
    // The schedule waits the gaps in turn: a list typed out of order is still run in time order.
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<engine::Vec2> SandboxOptions::point(std::string_view text) {
    const std::vector<std::string> parts = split(text, ',');
    if (parts.size() != 2) return std::nullopt;
    auto x = number(parts[0], -MAX_COORDINATE, MAX_COORDINATE);
    auto y = number(parts[1], -MAX_COORDINATE, MAX_COORDINATE);
    if (!x || !y) return std::nullopt;
    return engine::Vec2{*x, *y};
}

std::vector<engine::Vec2> SandboxOptions::points(std::string_view text, std::vector<std::string>* skipped) {
    std::vector<engine::Vec2> out;
    for (const std::string& piece : split(text, ';')) {
        if (auto p = point(piece))
            out.push_back(*p);
        else if (skipped)
            skipped->push_back(piece);
    }
    return out;
}

std::vector<std::string> SandboxOptions::split(std::string_view text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    // With "<=", a text ending in a separator gets one last empty piece, dropped below. Once no
    // separator is left, `at` is the size and start moves past it, which ends the loop.
    while (start <= text.size()) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) at = text.size();
        std::string piece(text.substr(start, at - start));
        // Spaces around an entry are typing, not part of it.
        const auto first = piece.find_first_not_of(' ');
        const auto last = piece.find_last_not_of(' ');
        if (first != std::string::npos) out.push_back(piece.substr(first, last - first + 1));
        start = at + 1;
    }
    return out;
}

}  // namespace velmora::game
