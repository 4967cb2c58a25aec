// Compiles and runs regular expressions through PCRE2. compile fills an Impl with the code, the
// limits and the group count; match_whole, search and search_all all go through run, which turns
// the library's offsets into a Match. A default-constructed or moved-from pattern has no Impl and
// matches nothing. The width must be defined before pcre2.h is included, since it maps the
// unsuffixed names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "engine/i18n/text_pattern.hpp"

#include <pcre2.h>

namespace velmora::engine {

// Owns both PCRE2 objects. Moving a TextPattern moves only the pointer to this, so they are freed
// once.
struct TextPattern::Impl {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    bool jit = false;
    int groups = 0;

    ~Impl() {
        if (context) pcre2_match_context_free(context);
        if (code) pcre2_code_free(code);
    }
};

// Defaulted here rather than in the header because unique_ptr needs the complete Impl to delete
// it.
TextPattern::TextPattern() = default;
TextPattern::~TextPattern() = default;
TextPattern::TextPattern(TextPattern&&) noexcept = default;
TextPattern& TextPattern::operator=(TextPattern&&) noexcept = default;

std::optional<TextPattern> TextPattern::compile(std::string_view pattern, Limits limits, std::string* error) {
    int code_error = 0;
    PCRE2_SIZE error_offset = 0;
    // PCRE2_UTF makes a dot take a whole code point instead of a byte; PCRE2_MATCH_INVALID_UTF
    // keeps a malformed subject from failing the match outright.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &code_error, &error_offset, nullptr);
    if (!code) {
        if (error) {
            PCRE2_UCHAR buffer[256];
            pcre2_get_error_message(code_error, buffer, sizeof(buffer));
            *error = std::string(reinterpret_cast<const char*>(buffer)) + " at offset " + std::to_string(error_offset);
        }
        return std::nullopt;
    }
    TextPattern out;
    out._impl = std::make_unique<Impl>();
    out._impl->code = code;
    // A failure here is not an error: pcre2_match then uses the interpreter on the same code.
    out._impl->jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    uint32_t captures = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
    out._impl->groups = static_cast<int>(captures);
    out._impl->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(out._impl->context, limits.match_steps);
    pcre2_set_depth_limit(out._impl->context, limits.depth);
    // Machine code without an assigned stack runs on a small fixed one (32 KiB) and reports
    // running out of it as an error, which we read as no match.
    return out;
}

bool TextPattern::uses_machine_code() const { return _impl && _impl->jit; }
int TextPattern::group_count() const { return _impl ? _impl->groups : 0; }

std::optional<TextPattern::Match> TextPattern::run(std::string_view subject, size_t offset, uint32_t options) const {
    // An offset equal to the size is allowed, since an empty match can still be found at the end.
    if (!_impl || offset > subject.size()) return std::nullopt;
    // Created for each call because matching writes into it; sharing one would let concurrent
    // calls overwrite each other's offsets.
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(_impl->code, nullptr);
    if (!data) return std::nullopt;
    // An empty view may have a null data pointer; PCRE2 wants a valid one.
    PCRE2_SPTR bytes = reinterpret_cast<PCRE2_SPTR>(subject.data() ? subject.data() : "");
    int rc = pcre2_match(_impl->code, bytes, subject.size(), offset, options, data, _impl->context);
    std::optional<Match> result;
    // On a match, rc is the highest group that took part plus one. Zero would mean too few offset
    // slots, which cannot happen with match data sized from the pattern.
    if (rc > 0) {
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
        Match m;
        m.begin = ov[0];
        m.end = ov[1];
        // Goes up to the pattern's group count, not rc, so groups keeps a fixed length. For
        // (a)|(b)|(c) on "b", rc is 3: group 1 is unset, group 3 lies beyond rc, and both become
        // npos pairs.
        for (int g = 1; g <= _impl->groups; ++g) {
            if (g < rc && ov[2 * g] != PCRE2_UNSET)
                m.groups.emplace_back(ov[2 * g], ov[2 * g + 1]);
            else
                m.groups.emplace_back(std::string_view::npos, std::string_view::npos);
        }
        result = std::move(m);
    }
    // Every negative code (no match, step or stack limit, bad offset) is "no match".
    pcre2_match_data_free(data);
    return result;
}

std::optional<std::vector<std::string>> TextPattern::match_whole(std::string_view subject) const {
    // The end anchor acts during matching, so a|ab on "ab" backtracks into the second alternative
    // instead of stopping at "a".
    auto m = run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
    if (!m) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(m->groups.size());
    for (auto [b, e] : m->groups)
        out.emplace_back(b == std::string_view::npos ? std::string_view() : subject.substr(b, e - b));
    return out;
}

std::optional<TextPattern::Match> TextPattern::search(std::string_view subject, size_t offset) const {
    return run(subject, offset, 0);
}

std::vector<TextPattern::Match> TextPattern::search_all(std::string_view subject) const {
    std::vector<Match> out;
    size_t offset = 0;
    while (offset <= subject.size()) {
        auto m = run(subject, offset, 0);
        // A limit reached here also ends the scan, and the matches found so far are returned.
        if (!m) break;
        // Stepping past an empty match keeps the loop from finding it forever. For a* on "baa" the
        // matches are {0, 0}, {1, 3} and {3, 3}; the offset then becomes 4, beyond the size, and
        // the loop ends.
        offset = m->end > m->begin ? m->end : m->end + 1;
        out.push_back(std::move(*m));
    }
    return out;
}

}  // namespace velmora::engine
