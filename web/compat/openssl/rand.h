#pragma once
// Random bytes in the browser build: the page's crypto.getRandomValues, through getentropy.
#include <unistd.h>

#include <cstddef>

inline int RAND_bytes(unsigned char* out, int len) {
    for (int done = 0; done < len;) {
        const int chunk = len - done > 256 ? 256 : len - done;
        if (getentropy(out + done, static_cast<size_t>(chunk)) != 0) return 0;
        done += chunk;
    }
    return 1;
}
