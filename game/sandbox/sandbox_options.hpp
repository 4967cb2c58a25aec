#pragma once
// SandboxOptions: the words a developer scene takes after a lone "--". Flags (`--auto`)
// are matched whole, the other options by their prefix up to and including "=", and a
// later option of the same kind replaces an earlier one; other words are ignored. Numbers
// and lists are read with range checks: a bad value is reported in French and left out,
// never taken half-read. Plain value type, main thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vec2.hpp"

namespace velmora::game {

class SandboxOptions {
public:
    // Longest wait or time a scene takes from its options: an hour.
    static constexpr double MAX_SECONDS = 3600.0;
    // Zone points farther out than this are typing slips.
    static constexpr double MAX_COORDINATE = 1.0e6;

    SandboxOptions() = default;
    explicit SandboxOptions(std::vector<std::string> words) : _words(std::move(words)) {}

    const std::vector<std::string>& words() const { return _words; }
    bool flag(std::string_view word) const;
    // The text after "--name=" of the last such word.
    std::optional<std::string> value(std::string_view name) const;

    // A finite decimal number within [low, high], the whole text read.
    static std::optional<double> number(std::string_view text, double low, double high);
    // Decimal seconds in (0, MAX_SECONDS], "," between them, in increasing order once
    // read; a bad entry drops the whole list (the caller keeps its default).
    static std::optional<std::vector<double>> times(std::string_view text);
    // "x,y".
    static std::optional<engine::Vec2> point(std::string_view text);
    // Points separated by ";"; each bad entry is skipped and named in `skipped`.
    static std::vector<engine::Vec2> points(std::string_view text, std::vector<std::string>* skipped = nullptr);
    // The pieces between separators, empty ones dropped.
    static std::vector<std::string> split(std::string_view text, char separator);

private:
    std::vector<std::string> _words;
};

}  // namespace velmora::game
