#pragma once
// The browser build has no OpenSSL: these few helpers, the only ones its client code
// calls, are written here in plain C++. Included instead of OpenSSL's header by the web
// CMake project alone.
#include <cstddef>

inline void OPENSSL_cleanse(void* ptr, size_t len) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(ptr);
    while (len--) *p++ = 0;
}

inline int CRYPTO_memcmp(const void* a, const void* b, size_t len) {
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    unsigned char diff = 0;
    for (size_t i = 0; i < len; ++i) diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff;
}
