// The rename of the C library, interposed so that a test can make it fail on demand; see
// rename_fault.hpp. Atomic writes and the setting aside of damaged files both rename.
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "rename_fault.hpp"

namespace {
std::atomic<int> g_failing{0};
}

namespace velmora::test {
void fail_next_renames(int count) { g_failing.store(count); }
}  // namespace velmora::test

extern "C" int rename(const char* from, const char* to) noexcept {
    for (int left = g_failing.load(); left > 0;) {
        if (g_failing.compare_exchange_weak(left, left - 1)) {
            errno = EACCES;
            return -1;
        }
    }
    using RenameFn = int (*)(const char*, const char*);
    static const RenameFn real = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}
