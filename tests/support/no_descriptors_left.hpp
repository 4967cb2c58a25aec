#pragma once
// For as long as it lives, this process can open no further file: every open fails with
// EMFILE, as on a server whose connections took every descriptor. Files already open
// (the standard streams among them) keep working.
#include <sys/resource.h>

namespace velmora::test {

class NoDescriptorsLeft {
public:
    NoDescriptorsLeft() {
        getrlimit(RLIMIT_NOFILE, &_saved);
        rlimit none = _saved;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_NOFILE, &none);
    }
    ~NoDescriptorsLeft() { setrlimit(RLIMIT_NOFILE, &_saved); }
    NoDescriptorsLeft(const NoDescriptorsLeft&) = delete;
    NoDescriptorsLeft& operator=(const NoDescriptorsLeft&) = delete;

private:
    rlimit _saved{};
};

}  // namespace velmora::test
