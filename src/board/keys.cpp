/*
 * Draws the keys that positions are hashed with from a linear congruential generator, each output
 * resting on the shared state left by the draw before; the tables must be filled before a position
 * is keyed.
 */
#include "board/keys.hpp"

namespace zephalin {

constexpr uint64_t KEY_GENERATOR_SEED = 1;
constexpr uint64_t KEY_GENERATOR_MULTIPLIER = 0x79A51220A173D66DULL;
constexpr uint64_t KEY_GENERATOR_ADDEND = 0x499602D3ULL;

uint64_t key_generator_state = KEY_GENERATOR_SEED;
uint64_t side_key;
uint64_t castle_keys[16];
uint64_t piece_square_keys[16][64];
uint64_t en_passant_keys[8];

uint64_t random_key64() {
    uint64_t key = 0;
    for (int piece = 0; piece < 4; ++piece) {
        key_generator_state = key_generator_state * KEY_GENERATOR_MULTIPLIER + KEY_GENERATOR_ADDEND;
        key = (key << 16) | ((key_generator_state >> 32) & 0xFFFF);
    }
    return key;
}

void init_hash_keys() {
    key_generator_state = KEY_GENERATOR_SEED;
    side_key = random_key64();
    // With key 0 for no rights, an unchanged set of rights leaves a position key as it is.
    castle_keys[0] = 0;
    for (int right = 1; right < 16; right <<= 1) castle_keys[right] = random_key64();
    // A change of several rights is keyed as the XOR of one key per right.
    for (int rights = 1; rights < 16; ++rights) {
        // Ascending order matters: 7 splits into 1 and 6, and entry 6 is already filled from 2 and
        // 4.
        if (rights & (rights - 1))
            castle_keys[rights] = castle_keys[rights & -rights] ^ castle_keys[rights & (rights - 1)];
    }
    for (int piece = 0; piece < 16; ++piece)
        for (int sq = 0; sq < 64; ++sq) piece_square_keys[piece][sq] = random_key64();
    for (int file = 0; file < 8; ++file) en_passant_keys[file] = random_key64();
}

} // namespace zephalin
