#pragma once
// DES on single 8-byte blocks (electronic code book, no chaining), the cipher
// that protects user passwords in the login request, in address.dat and in the
// password settings. Built from MSB-first bit-array operations; every permutation
// is a PermuteBits with the standard's table.
//
// The round keys of the last key given are kept between calls (shared, behind a
// lock), so a call may pass no key to reuse them.

#include <array>
#include <cstdint>
#include <span>

using DesBlock = std::array<uint8_t, 8>;

// Runs DES on one block. With a key, the round keys are rebuilt from it first;
// with nullptr the round keys of the previous call are used. decipher 0
// enciphers (round keys 1 to 16), 1 deciphers (16 to 1). The least significant
// bit of each key byte plays no part. Returns 0, or -1 (output zeroed) when no
// key has ever been given.
int DesCrypt(DesBlock& out, const DesBlock& in, const DesBlock* key, int decipher);

// DesCrypt with decipher 0 and 1.
int DesEncrypt(const DesBlock& in, DesBlock& out, const DesBlock& key);
int DesDecrypt(const DesBlock& in, DesBlock& out, const DesBlock& key);

// MSB-first bit arrays: bit n is bit 7 - n % 8 of byte n / 8, counted from 0.
// Bit numbers must lie inside the arrays given.
bool TestBit(std::span<const uint8_t> bits, int n);
void SetBit(std::span<uint8_t> bits, int n, bool value);
// out = a XOR b for the first n bits; out may be a or b.
void XorBits(std::span<const uint8_t> a, std::span<const uint8_t> b, std::span<uint8_t> out, int n);
// Rotates the first `length` bits (at most 64) left by `count` places.
void RotateBitsLeft(std::span<uint8_t> bits, int length, int count);
// Builds n bits where output bit i is input bit table[i] (1-based) and writes them
// over the array (at most 8 bytes; the table must not name a bit beyond it).
void PermuteBits(std::span<uint8_t> bits, std::span<const uint8_t> table, int n);
