// Zobrist keys, drawn at start-up from the engine's own pseudo-random generator.
#pragma once

#include <cstdint>

namespace zephalin {

extern uint64_t key_generator_state;
extern uint64_t side_key;
extern uint64_t castle_keys[16];
extern uint64_t piece_square_keys[16][64];
extern uint64_t en_passant_keys[8];

// Advances the generator four times and packs bits 32-47 of each state, first piece highest.
uint64_t random_key64();

// Restarts the generator and draws the keys in their fixed order, so every run has the same keys.
void init_hash_keys();

} // namespace zephalin
