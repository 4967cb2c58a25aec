#pragma once
// A scope that hides allocations from the leak checker of sanitized builds while it
// lives. The system libraries SDL loads on start-up (D-Bus, X11 input methods, GL and
// audio drivers) keep process-wide allocations they never free; they are not ours to
// count. Our own allocations outside these scopes are still checked. Used around SDL
// sub-system start-up by the render window and the audio server, clients. Does nothing
// in unsanitized builds.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace velmora::engine {

class SystemLibraryAllocations {
public:
#if defined(__SANITIZE_ADDRESS__)
    SystemLibraryAllocations() { __lsan_disable(); }
    ~SystemLibraryAllocations() { __lsan_enable(); }
#else
    // Written out, so a scope that holds one is not taken for an unused variable.
    SystemLibraryAllocations() {}
    ~SystemLibraryAllocations() {}
#endif
    SystemLibraryAllocations(const SystemLibraryAllocations&) = delete;
    SystemLibraryAllocations& operator=(const SystemLibraryAllocations&) = delete;
};

}  // namespace velmora::engine
