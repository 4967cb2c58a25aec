#pragma once
// Base64 decoding for the browser build's map reader, as OpenSSL's EVP_DecodeBlock does it
// (output padded to whole 3-byte groups, -1 on a character outside the alphabet). The
// message digests and key derivation are the server's: in the browser they report failure,
// so no check can pass by mistake.
#include <cstddef>

#include "openssl/crypto.h"

struct EVP_MD_CTX;
struct EVP_MD;

inline int EVP_DecodeBlock(unsigned char* out, const unsigned char* in, int len) {
    auto value = [](unsigned char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        if (c == '=') return 0;
        return -1;
    };
    while (len > 0 && (in[0] == ' ' || in[0] == '\t' || in[0] == '\r' || in[0] == '\n')) ++in, --len;
    while (len > 0 && (in[len - 1] == ' ' || in[len - 1] == '\t' || in[len - 1] == '\r' || in[len - 1] == '\n')) --len;
    if (len % 4 != 0) return -1;
    int n = 0;
    for (int i = 0; i < len; i += 4) {
        int v[4];
        for (int k = 0; k < 4; ++k)
            if ((v[k] = value(in[i + k])) < 0) return -1;
        const unsigned long group = (static_cast<unsigned long>(v[0]) << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out[n++] = static_cast<unsigned char>(group >> 16);
        out[n++] = static_cast<unsigned char>(group >> 8);
        out[n++] = static_cast<unsigned char>(group);
    }
    return n;
}

inline EVP_MD_CTX* EVP_MD_CTX_new() { return nullptr; }
inline void EVP_MD_CTX_free(EVP_MD_CTX*) {}
inline const EVP_MD* EVP_sha256() { return nullptr; }
inline int EVP_DigestInit_ex(EVP_MD_CTX*, const EVP_MD*, void*) { return 0; }
inline int EVP_DigestUpdate(EVP_MD_CTX*, const void*, size_t) { return 0; }
inline int EVP_DigestFinal_ex(EVP_MD_CTX*, unsigned char*, unsigned int*) { return 0; }
inline int PKCS5_PBKDF2_HMAC(const char*, int, const unsigned char*, int, int, const EVP_MD*, int, unsigned char*) {
    return 0;
}
