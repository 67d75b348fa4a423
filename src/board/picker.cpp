/*
 * Hands out a node's moves one per call, generating each group only when the one before it has run
 * out. The stage is advanced before a move is returned, so the next call resumes behind it, and an
 * empty stage falls through to the next. The generated lists share one buffer and one cursor, so a
 * list must be used up before the next is written. Between calls the board must be back at the
 * node's position, since generators, killers and exchange tests read it.
 */
#include "board/picker.hpp"

#include "board/evasions.hpp"
#include "board/movegen.hpp"
#include "board/see.hpp"

namespace zephalin {

namespace {

// Takes the greatest word left after the cursor, skipping the hash move; 0 at the end of the list.
inline Move select_best(MovePicker &p) {
    for (;;) {
        const uint32_t at = p.cursor;
        Move w = p.moves[at];
        if (w == 0) return 0;
        p.cursor = at + 1;
        // The greatest word so far travels in w and each word it beats drops into the slot where
        // the greater one stood: 5, 9, 7 becomes 9, 5, 7. Only as much is sorted as the node asks
        // for.
        for (uint32_t j = at + 1; p.moves[j] != 0; ++j) {
            if (p.moves[j] > w) {
                Move t = p.moves[j];
                p.moves[j] = w;
                w = t;
            }
        }
        p.moves[at] = w;
        // The hash move has its own earlier stage; generated words carry ordering bits, so only
        // the low 15 bits are compared.
        if (static_cast<int32_t>(w & MOVE_MASK) != p.hash_move) return w;
    }
}

inline Move next_in_list(MovePicker &p) {
    Move w = p.moves[p.cursor];
    // The cursor stays on the closing 0, so an exhausted list keeps answering 0.
    if (w != 0) ++p.cursor;
    return w;
}

template <Colour Us> inline bool killer_playable(BoardThread &t, uint32_t killer, const MovePicker &p) {
    return killer != 0 && static_cast<int32_t>(killer) != p.hash_move &&
           t.board.mailbox[move_to(killer)] == EMPTY && move_valid<Us>(t, killer);
}

template <Colour Us> inline bool hash_playable(BoardThread &t, const MovePicker &p) {
    return p.hash_move != 0 && move_valid<Us>(t, static_cast<uint32_t>(p.hash_move));
}

} // namespace

template <Colour Us> ZEPHALIN_NODE_CALL Move next_move(BoardThread &t, MovePicker &p) {
    const uint64_t enemies = t.board.piece_bb[Side<Us>::enemy_all];
    switch (p.stage) {
    case STAGE_HASH:
        p.stage = STAGE_GEN_CAPTURES;
        if (hash_playable<Us>(t, p)) return static_cast<Move>(p.hash_move);
        [[fallthrough]];
    case STAGE_GEN_CAPTURES:
        p.cursor = 0;
        gen_captures<Us>(t, p.moves, enemies);
        p.stage = STAGE_CAPTURES;
        [[fallthrough]];
    case STAGE_CAPTURES:
        while (Move w = select_best(p)) {
            // The exchange test runs only for captures without the trade mark. A queen taking a
            // pawn that an unpinned pawn guards risks 975 - 100 = 875, more than a pawn, so it
            // fails and is deferred.
            if (capture_not_losing(w) || see_ok<Us>(t, w)) return w;
            p.bad_captures[p.bad_count++] = w;
        }
        p.stage = STAGE_KILLER2;
        if (killer_playable<Us>(t, t.board.state->killer1, p)) return t.board.state->killer1;
        [[fallthrough]];
    case STAGE_KILLER2:
        p.stage = STAGE_GEN_QUIET;
        if (killer_playable<Us>(t, t.board.state->killer2, p)) return t.board.state->killer2;
        [[fallthrough]];
    case STAGE_GEN_QUIET: {
        p.cursor = 0;
        Move *end = gen_quiet<Us>(t, p.moves);
        sort_quiet_moves(p.moves, end, static_cast<uint32_t>(p.hash_move), t.board.state->killer1,
                         t.board.state->killer2);
        p.stage = STAGE_QUIET;
    }
        [[fallthrough]];
    case STAGE_QUIET:
        if (Move w = next_in_list(p)) return w;
        p.stage = STAGE_BAD_CAPTURES;
        // Nothing has closed this list yet. It is read in the order of deferral, which is by
        // decreasing word.
        p.bad_captures[p.bad_count] = 0;
        p.cursor = 0;
        [[fallthrough]];
    case STAGE_BAD_CAPTURES: {
        Move w = p.bad_captures[p.cursor];
        if (w != 0) ++p.cursor;
        return w;
    }

    case STAGE_TACTICAL_HASH:
        p.stage = STAGE_TACTICAL_GEN_CAPTURES;
        if (hash_playable<Us>(t, p)) return static_cast<Move>(p.hash_move);
        [[fallthrough]];
    case STAGE_TACTICAL_GEN_CAPTURES:
        p.cursor = 0;
        // The caller must have set targets, which picker_init leaves at 0. Losing captures are not
        // held back in this sequence.
        gen_captures<Us>(t, p.moves, p.targets);
        p.stage = STAGE_TACTICAL_CAPTURES;
        [[fallthrough]];
    case STAGE_TACTICAL_CAPTURES:
        if (Move w = select_best(p)) return w;
        p.cursor = 0;
        gen_checks<Us>(t, p.moves, p.targets);
        p.stage = STAGE_TACTICAL_CHECKS;
        [[fallthrough]];
    case STAGE_TACTICAL_CHECKS:
    // No stage leads here: the caller enters at STAGE_LIST with its own 0-terminated list, written
    // after picker_init, which clears the first entry.
    case STAGE_LIST:
        return next_in_list(p);

    case STAGE_GAIN_HASH:
        p.stage = STAGE_GAIN_GEN_CAPTURES;
        if (hash_playable<Us>(t, p)) return static_cast<Move>(p.hash_move);
        [[fallthrough]];
    case STAGE_GAIN_GEN_CAPTURES:
        p.cursor = 0;
        gen_captures<Us>(t, p.moves, enemies);
        p.stage = STAGE_GAIN_CAPTURES;
        [[fallthrough]];
    case STAGE_GAIN_CAPTURES:
        if (Move w = select_best(p)) return w;
        p.cursor = 0;
        gen_checks<Us>(t, p.moves, enemies);
        p.stage = STAGE_GAIN_CHECKS;
        [[fallthrough]];
    case STAGE_GAIN_CHECKS:
        if (Move w = next_in_list(p)) return w;
        p.cursor = 0;
        gen_gain_moves<Us>(t, p.moves, p.gain_threshold);
        p.stage = STAGE_GAIN_MOVES;
        [[fallthrough]];
    case STAGE_GAIN_MOVES:
        return next_in_list(p);
    }
    return 0;
}

template Move next_move<White>(BoardThread &t, MovePicker &);
template Move next_move<Black>(BoardThread &t, MovePicker &);

Move *sort_quiet_moves(Move *begin, Move *end, uint32_t a, uint32_t b, uint32_t c) {
    auto excluded = [=](Move m) {
        const uint32_t x = m & MOVE_MASK;
        return x == a || x == b || x == c;
    };
    while (end > begin && excluded(end[-1])) *--end = 0;
    // Going from back to front keeps everything behind i sorted and free of excluded moves. With X
    // excluded, 3, X, 8, 5 first closes up to 3, 8, 5 and then becomes 8, 5, 3.
    for (std::ptrdiff_t i = (end - begin) - 1; i >= 0; --i) {
        Move *at = begin + i;
        const Move w = *at;
        if (excluded(w)) {
            for (Move *q = at; q + 1 < end; ++q) q[0] = q[1];
            *--end = 0;
            continue;
        }
        // Straight insertion into the sorted tail: greater words move one slot towards the front.
        Move *q = at;
        while (q + 1 < end && q[1] > w) {
            q[0] = q[1];
            ++q;
        }
        *q = w;
    }
    return end;
}

} // namespace zephalin
