/*
 * Gives code the SHA-256 digest size in bytes: 256 bits / 8 = 32.
 */
#pragma once
#define SHA256_DIGEST_LENGTH 32
