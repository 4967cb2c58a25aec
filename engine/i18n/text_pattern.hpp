#pragma once
// A compiled regular expression (PCRE2, compiled to machine code when the platform allows)
// for matching texts that may hold outside input: chat lines, names, server sentences with
// values a player typed. Every match runs under a step limit and on a bounded stack, and a
// match that hits a limit counts as no match, so a long hostile text can cost time only up
// to the limit and never the stack. Patterns and subjects are UTF-8; a subject with invalid
// UTF-8 is matched where it is valid. A pattern may be shared by threads; each call uses its
// own match state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::engine {

// How much work one match may take. The step limit bounds backtracking; the depth limit
// bounds the interpreter's nesting when machine code is not available.
struct TextPatternLimits {
    uint32_t match_steps = 100'000;
    uint32_t depth = 2'000;
};

class TextPattern {
public:
    using Limits = TextPatternLimits;

    // One match: byte offsets into the subject; a group that took no part is {npos, npos}.
    struct Match {
        size_t begin = 0;
        size_t end = 0;
        std::vector<std::pair<size_t, size_t>> groups;
    };

    TextPattern();
    ~TextPattern();
    TextPattern(TextPattern&&) noexcept;
    TextPattern& operator=(TextPattern&&) noexcept;
    TextPattern(const TextPattern&) = delete;
    TextPattern& operator=(const TextPattern&) = delete;

    // Nothing when the pattern does not compile; `error` then says why (English, from the
    // library: for developers, not players).
    static std::optional<TextPattern> compile(std::string_view pattern, Limits limits = Limits(),
                                              std::string* error = nullptr);

    bool uses_machine_code() const;
    int group_count() const;

    // The whole subject must match, first to last byte. The texts of the capture groups in
    // order (an unset group gives empty text); nothing on no match or a limit reached.
    std::optional<std::vector<std::string>> match_whole(std::string_view subject) const;

    // The first match at or after `offset`; nothing on no match or a limit reached.
    std::optional<Match> search(std::string_view subject, size_t offset = 0) const;

    // Every non-overlapping match from the left (an empty match advances one byte).
    std::vector<Match> search_all(std::string_view subject) const;

private:
    struct Impl;
    std::optional<Match> run(std::string_view subject, size_t offset, uint32_t options) const;
    std::unique_ptr<Impl> _impl;
};

}  // namespace velmora::engine
