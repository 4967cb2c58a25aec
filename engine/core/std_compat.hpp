#pragma once
// The few standard library pieces the game's compilers do not all ship yet, behind one name
// each. The browser build's libc++ 14 has coroutines only as <experimental/coroutine>, no
// floating-point std::to_chars and no std::source_location (nor has clang 14 over the
// desktop's library); the desktop's own compiler has all three and uses them directly.
// Header-only, no state: included wherever coroutine types or shortest number text appear,
// on every peer.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if __has_include(<source_location>)
#include <source_location>
#endif

#if __has_include(<coroutine>)
#include <coroutine>
#define VELMORA_STD_COROUTINE_NS std
#else
#include <experimental/coroutine>
#define VELMORA_STD_COROUTINE_NS std::experimental
#endif

#if defined(__cpp_lib_to_chars)
#define VELMORA_HAS_FLOAT_TO_CHARS 1
#else
#define VELMORA_HAS_FLOAT_TO_CHARS 0
#endif

namespace velmora::engine {

// False on builds without threads (the browser build without pthreads): the classes that
// would start one (file writer, resource loader, navigation) work on the main thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool HAS_THREADS = false;
#else
inline constexpr bool HAS_THREADS = true;
#endif

// Where a call is written. The stand-in asks the compiler's own built-ins, which name the
// function without its scope.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                            const char* function = __builtin_FUNCTION()) noexcept {
        SourceLocation here;
        here._file = file;
        here._line = line;
        here._function = function;
        return here;
    }
    constexpr const char* file_name() const noexcept { return _file; }
    constexpr unsigned line() const noexcept { return _line; }
    constexpr unsigned column() const noexcept { return 0; }
    constexpr const char* function_name() const noexcept { return _function; }

private:
    const char* _file = "";
    unsigned _line = 0;
    const char* _function = "";
};
#endif

template <class Promise = void>
using CoroutineHandle = VELMORA_STD_COROUTINE_NS::coroutine_handle<Promise>;
using SuspendAlways = VELMORA_STD_COROUTINE_NS::suspend_always;
using SuspendNever = VELMORA_STD_COROUTINE_NS::suspend_never;

namespace detail {
// The text std::to_chars(first, last, value) writes: the fewest significant digits that
// read back as `value`, in fixed notation unless scientific is strictly shorter.
inline std::to_chars_result shortest_text_fallback(char* first, char* last, double value) {
    char out[64];
    size_t n = 0;
    if (value != value) {
        std::memcpy(out, std::signbit(value) ? "-nan" : "nan", n = std::signbit(value) ? 4 : 3);
    } else if (value == 0.0 || value - value != 0.0) {
        const bool neg = std::signbit(value);
        const char* body = value == 0.0 ? "0" : "inf";
        if (neg) out[n++] = '-';
        std::memcpy(out + n, body, std::strlen(body));
        n += std::strlen(body);
    } else {
        // Shortest round-trip digits and their decimal exponent.
        char sci[40];
        for (int precision = 0; precision < 17; ++precision) {
            std::snprintf(sci, sizeof sci, "%.*e", precision, value);
            if (std::strtod(sci, nullptr) == value) break;
        }
        const char* p = sci;
        const bool neg = *p == '-';
        if (neg) ++p;
        char digits[24];
        int count = 0;
        for (; *p && *p != 'e'; ++p)
            if (*p != '.') digits[count++] = *p;
        const int exponent = std::atoi(p + 1);  // value = 0.digits * 10^(exponent + 1)
        while (count > 1 && digits[count - 1] == '0') --count;

        char fixed[400];
        size_t f = 0;
        if (exponent + 1 >= count) {
            // A whole number: fixed notation writes its exact digits, past the shortest ones.
            f = static_cast<size_t>(std::snprintf(fixed, sizeof fixed, "%.0f", std::fabs(value)));
        } else if (exponent >= 0) {
            for (int i = 0; i < count; ++i) {
                if (i == exponent + 1) fixed[f++] = '.';
                fixed[f++] = digits[i];
            }
        } else {
            fixed[f++] = '0';
            fixed[f++] = '.';
            for (int i = 0; i < -exponent - 1; ++i) fixed[f++] = '0';
            for (int i = 0; i < count; ++i) fixed[f++] = digits[i];
        }
        char scientific[40];
        size_t s = 0;
        scientific[s++] = digits[0];
        if (count > 1) {
            scientific[s++] = '.';
            for (int i = 1; i < count; ++i) scientific[s++] = digits[i];
        }
        s += static_cast<size_t>(std::snprintf(scientific + s, sizeof scientific - s, "e%c%02d",
                                               exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent));
        if (neg) out[n++] = '-';
        const char* chosen = s < f ? scientific : fixed;
        const size_t len = s < f ? s : f;
        std::memcpy(out + n, chosen, len);
        n += len;
    }
    if (static_cast<size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, out, n);
    return {first + n, std::errc{}};
}
}  // namespace detail

// std::to_chars(first, last, value) for a double: the shortest text that reads back exactly,
// the same characters on every build, so that text derived from numbers (seeds, records)
// agrees between the desktop and the browser.
inline std::to_chars_result shortest_text(char* first, char* last, double value) {
#if VELMORA_HAS_FLOAT_TO_CHARS
    return std::to_chars(first, last, value);
#else
    return detail::shortest_text_fallback(first, last, value);
#endif
}

}  // namespace velmora::engine
