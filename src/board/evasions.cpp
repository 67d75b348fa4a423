/*
 * Writes three special move lists for the side Us: answers to a check, moves that give check, and
 * quiet moves with a high recorded gain. Each generator appends move words at list without testing
 * for room, closes with a zero word and returns a pointer to that zero. The board and the attack,
 * checker and blocker sets of the current ply state are only read, so they must match the position
 * beforehand. Evasions carry an ordering value above the move bits, gain moves carry their gain
 * there, and checks carry none.
 */
#include "board/evasions.hpp"

#include "board/attacks.hpp"
#include "board/movegen.hpp"
#include "board/ordering.hpp"
#include "board/see.hpp"
#include "eval/evaluate.hpp"

namespace zephalin {

namespace {

// Added to the capture value when a pawn takes the checker and becomes a queen, on top of what the
// captured piece is worth. It is bit 29, clear of the bits that hold the squares.
constexpr uint32_t EVASION_QUEEN_CAPTURE_BONUS = 0x20000000;

constexpr Move word(int from, int to, uint32_t kind = MOVE_KIND_NORMAL) {
    return make_move_word(from, to, kind);
}

// row is the moving piece's row in capture_order, and adding the code on the target square picks
// the entry. An empty square adds 0, so one loop serves captures and quiet moves alike.
inline Move *moves_into(BoardThread &t, Move *list, int row, int from, uint64_t destinations) {
    for (uint64_t b = destinations; b; b &= b - 1) {
        const int to = lowest_square(b);
        *list++ = capture_order[row + t.board.mailbox[to]] | word(from, to);
    }
    return list;
}

// Leaves the ordering part of the word zero, as gen_checks promises no values.
inline Move *plain_moves(Move *list, int from, uint64_t destinations) {
    for (uint64_t b = destinations; b; b &= b - 1) *list++ = word(from, lowest_square(b));
    return list;
}

// The queen promotion with its value, then the knight, rook and bishop promotions with none.
inline Move *promotions(Move *list, int from, int to, uint32_t queen_value) {
    *list++ = queen_value | word(from, to, MOVE_KIND_PROMO_QUEEN);
    *list++ = word(from, to, MOVE_KIND_PROMO_KNIGHT);
    *list++ = word(from, to, MOVE_KIND_PROMO_ROOK);
    *list++ = word(from, to, MOVE_KIND_PROMO_BISHOP);
    return list;
}

} // namespace

// King moves come first, since they are the only answers that exist against two checkers. After
// that come captures of the checker and interpositions. Pins are not looked at here, so a written
// move may still expose the king along another line.
template <Colour Us> ZEPHALIN_NODE_CALL Move *gen_evasions(BoardThread &t, Move *list, uint64_t targets) {
    using P = PawnSide<Us>;
    constexpr Colour Them = Side<Us>::them;
    constexpr PieceCode pawn = Side<Us>::pawn, their_pawn = Side<Them>::pawn;
    const PlyState &st = *t.board.state;
    const int k = Us == White ? t.board.white_king_square : t.board.black_king_square;
    const uint64_t checkers = Us == White ? st.black_checkers : st.white_checkers;
    const uint64_t enemy_attacks = Us == White ? st.black_attacks : st.white_attacks;
    // Needs at least one checker: the square of the lowest one steers everything below.
    const int s = lowest_square(checkers);

    // The attack sets are made with the king on its square, so the square behind it on a slider's
    // line does not show as attacked; king_escape has to rule that one out. A pawn checks along no
    // line, so all neighbours stay candidates.
    uint64_t free = (t.board.mailbox[s] == their_pawn ? king_attacks[k] : king_escape[k][s]) &
                    ~enemy_attacks & ~t.board.piece_bb[Side<Us>::all] & targets;
    const int king_row = capture_index(Side<Us>::king, EMPTY);

    // Clearing the lowest set bit leaves something only if there are two checkers. No capture or
    // interposition stops both, so only the king may move, and it must also respect the second
    // checker's line.
    if (checkers & (checkers - 1)) {
        const int s2 = lowest_square(checkers & (checkers - 1));
        if (t.board.mailbox[s2] != their_pawn) free &= king_escape[k][s2];
        list = moves_into(t, list, king_row, k, free);
        *list = 0;
        return list;
    }

    list = moves_into(t, list, king_row, k, free);
    // between leaves out the king's square but includes the checker's, so this one set covers both
    // capturing and interposing. Against an adjacent checker it holds at most that checker's
    // square.
    const uint64_t blocks = targets & between[k][s];
    if (!blocks) {
        *list = 0;
        return list;
    }

    const uint64_t pawns = t.board.piece_bb[pawn];
    const int pawn_row = capture_index(pawn, EMPTY);
    // This bit is missing when the caller's targets leave out the checker's square; then only
    // interpositions remain.
    if (blocks & square_bit[s]) {
        // From the lower file first (the capture towards the higher file), then from the higher file.
        const int origins[2] = {s - P::capture_higher_file, s - P::capture_lower_file};
        const uint64_t attackers = (Us == White ? pawn_attackers_white[s] : pawn_attackers_black[s]) & pawns;
        for (int from : origins) {
            // The range test must come first, as from indexes square_bit. The attackers test also
            // drops origins that wrapped round the edge: for White and a checker on a3 (16), 16 -
            // 9 gives 7, which is h1.
            if (from < 0 || from > 63 || !(attackers & square_bit[from])) continue;
            const uint32_t value = capture_order[pawn_row + t.board.mailbox[s]];
            if (square_bit[s] & P::promotion_rank)
                list = promotions(list, from, s, value + EVASION_QUEEN_CAPTURE_BONUS);
            else
                *list++ = value | word(from, s);
        }
    }

    // The pawn that just made its double step stands one push behind e, seen from our side. Its
    // square being in blocks means it is the checker, so taking it answers the check although e
    // itself is not in blocks. A zero ep_square means there is none.
    if (const int e = st.ep_square; e && (blocks & square_bit[e - P::push])) {
        const uint64_t takers = (Us == White ? pawn_attackers_white[e] : pawn_attackers_black[e]) & pawns;
        const int origins[2] = {e - P::capture_higher_file, e - P::capture_lower_file};
        for (int from : origins) {
            // The target square is empty, so the captured pawn is named outright; a look-up by
            // mailbox would give the value of a quiet move.
            if (from >= 0 && from < 64 && (takers & square_bit[from]))
                *list++ = capture_order[pawn_row + their_pawn] | word(from, e, MOVE_KIND_EN_PASSANT);
        }
    }

    // Interpositions by pawns, onto the empty squares of the check line.
    const uint64_t empty_blocks = blocks & ~t.board.occupied;
    // The row's first entry, for an empty target, so pushes rank like other quiet moves of a pawn.
    const uint32_t push_value = capture_order[pawn_row];
    for (uint64_t b = P::shift(pawns, P::push) & empty_blocks; b; b &= b - 1) {
        const int to = lowest_square(b);
        if (square_bit[to] & P::promotion_rank)
            list = promotions(list, to - P::push, to, push_value);
        else
            *list++ = push_value | word(to - P::push, to);
    }
    // A double step needs both squares ahead empty; the checker's own square is no landing square.
    const uint64_t first_steps = P::shift(pawns & P::start_rank, P::push) & ~t.board.occupied;
    for (uint64_t b = P::shift(first_steps, P::push) & empty_blocks; b; b &= b - 1) {
        const int to = lowest_square(b);
        *list++ = push_value | word(to - 2 * P::push, to);
    }

    const int knight_row = capture_index(Side<Us>::knight, EMPTY);
    // Masking with blocks keeps just the captures of the checker and the interpositions;
    // moves_into tells them apart by what stands on the target. The loops for the other pieces
    // work the same way.
    for (uint64_t b = t.board.piece_bb[Side<Us>::knight]; b; b &= b - 1) {
        const int from = lowest_square(b);
        list = moves_into(t, list, knight_row, from, knight_attacks[from] & blocks);
    }
    // Bishops of both square colours take their values from the light bishop's row.
    const int bishop_row = capture_index(Side<Us>::light_bishop, EMPTY);
    for (uint64_t b = t.board.piece_bb[Side<Us>::light_bishop] | t.board.piece_bb[Side<Us>::dark_bishop]; b;
         b &= b - 1) {
        const int from = lowest_square(b);
        list = moves_into(t, list, bishop_row, from, bishop_attacks(t, from) & blocks);
    }
    const int rook_row = capture_index(Side<Us>::rook, EMPTY);
    for (uint64_t b = t.board.piece_bb[Side<Us>::rook]; b; b &= b - 1) {
        const int from = lowest_square(b);
        list = moves_into(t, list, rook_row, from, rook_attacks(t, from) & blocks);
    }
    const int queen_row = capture_index(Side<Us>::queen, EMPTY);
    for (uint64_t b = t.board.piece_bb[Side<Us>::queen]; b; b &= b - 1) {
        const int from = lowest_square(b);
        list = moves_into(t, list, queen_row, from, queen_attacks(t, from) & blocks);
    }
    *list = 0;
    return list;
}

// Works in four groups: discovered checks, checking pawn captures, direct piece checks and
// checking pawn pushes. The groups are not compared with each other, so a move that uncovers a
// check and also checks by itself can be written twice.
template <Colour Us> ZEPHALIN_NODE_CALL Move *gen_checks(BoardThread &t, Move *list, uint64_t excluded) {
    using P = PawnSide<Us>;
    using Q = PawnSide<Side<Us>::them>;
    constexpr Colour Them = Side<Us>::them;
    constexpr PieceCode pawn = Side<Us>::pawn;
    const PlyState &st = *t.board.state;
    const uint64_t *pb = t.board.piece_bb;
    const int k = Us == White ? t.board.black_king_square : t.board.white_king_square;
    const uint64_t open = ~pb[Side<Us>::all] & ~excluded;
    const uint64_t enemies = pb[Side<Us>::enemy_all];
    const uint64_t enemy_attacks = Us == White ? st.black_attacks : st.white_attacks;
    // Holds pieces of both colours that stand alone between our sliders and their king. Ours can
    // uncover a check by moving; theirs are pinned, and are left out of the guards below.
    const uint64_t blockers = Us == White ? st.white_xray_blockers : st.black_xray_blockers;
    const uint64_t empty = ~t.board.occupied;

    // Discovered checks: the piece standing alone between one of our sliders and their king moves off.
    for (uint64_t b = blockers & pb[Side<Us>::all]; b; b &= b - 1) {
        const int p = lowest_square(b);
        const PieceCode piece = t.board.mailbox[p];
        if (piece == pawn) {
            const int ahead = p + P::push;
            // On the king's own file a push stays on the line and uncovers nothing. Pushes onto
            // the last rank are left out here too.
            if (file_of(p) != file_of(k) && (empty & open & square_bit[ahead]) &&
                !(square_bit[ahead] & P::promotion_rank)) {
                *list++ = word(p, ahead);
                if ((square_bit[p] & P::start_rank) && (empty & open & square_bit[ahead + P::push]))
                    *list++ = word(p, ahead + P::push);
            }
            // Captures onto the last rank are promotions, which the capture generator writes.
            const uint64_t takes = enemies & open & ~P::promotion_rank;
            // The file tests stop a capture from wrapping round the edge: for White, h4 is 31, and
            // 31 + 8 + 1 is 40, which is a6.
            if (file_of(p) != 7 && (takes & square_bit[ahead + 1])) *list++ = word(p, ahead + 1);
            if (file_of(p) != 0 && (takes & square_bit[ahead - 1])) *list++ = word(p, ahead - 1);
        } else if (piece == Side<Us>::knight) {
            // A knight can never land on the rank, file or diagonal it leaves, so any of its moves
            // opens the line.
            list = plain_moves(list, p, knight_attacks[p] & open);
        } else if (piece == Side<Us>::king) {
            // A king stepping along the line would keep blocking it, so it must leave the lines of
            // the kind it shares with their king.
            const bool orthogonal = file_of(p) == file_of(k) || rank_of(p) == rank_of(k);
            list = plain_moves(list, p,
                               king_attacks[p] & open & ~enemy_attacks &
                                   (orthogonal ? off_orthogonal_lines[k] : off_diagonal_lines[k]));
        } else if (piece == Side<Us>::light_bishop || piece == Side<Us>::dark_bishop) {
            list = plain_moves(list, p, bishop_attacks(t, p) & open);
        } else if (piece == Side<Us>::rook) {
            list = plain_moves(list, p, rook_attacks(t, p) & open);
        }
    }

    // Pawn captures onto a square from which the pawn attacks their king.
    const uint64_t pawn_checks = Us == White ? pawn_attackers_white[k] : pawn_attackers_black[k];
    const uint64_t capturers = pb[pawn] & P::pushing_ranks;
    const uint64_t checking_takes = enemies & open & pawn_checks;
    // Without the file mask a pawn on a4 (24) would shift by 7 to 31, which is h4. The origin is
    // found again by taking the same step back.
    for (uint64_t b = P::shift(capturers & FILES_B_TO_H, P::capture_lower_file) & checking_takes; b;
         b &= b - 1) {
        const int to = lowest_square(b);
        *list++ = word(to - P::capture_lower_file, to);
    }
    for (uint64_t b = P::shift(capturers & FILES_A_TO_G, P::capture_higher_file) & checking_takes; b;
         b &= b - 1) {
        const int to = lowest_square(b);
        *list++ = word(to - P::capture_higher_file, to);
    }

    // Direct checks by pieces, onto squares that their pawns (and, for queens and rooks, their knights)
    // do not guard, and that pass the exchange test. Their pinned pieces do not guard.
    const uint64_t unpinned = ~(blockers & enemies);
    const uint64_t their_pawns = pb[Side<Them>::pawn] & unpinned;
    const uint64_t pawn_guarded = Q::shift(their_pawns & FILES_B_TO_H, Q::capture_lower_file) |
                                  Q::shift(their_pawns & FILES_A_TO_G, Q::capture_higher_file);
    uint64_t knight_guarded = 0;
    for (uint64_t b = pb[Side<Them>::knight] & unpinned; b; b &= b - 1)
        knight_guarded |= knight_attacks[lowest_square(b)];
    // Looking outward from their king gives the squares from which a rook or bishop would see it,
    // so meeting these with a piece's own attacks yields its checking squares.
    const uint64_t rook_lines = rook_attacks(t, k), bishop_lines = bishop_attacks(t, k);
    auto safe_checks = [&t](Move *out, int from, uint64_t destinations) {
        for (uint64_t b = destinations; b; b &= b - 1) {
            const Move m = word(from, lowest_square(b));
            if (see_ok<Us>(t, m)) *out++ = m;
        }
        return out;
    };
    for (uint64_t b = pb[Side<Us>::queen]; b; b &= b - 1) {
        const int from = lowest_square(b);
        list = safe_checks(list, from,
                           queen_attacks(t, from) & (rook_lines | bishop_lines) & open & ~pawn_guarded &
                               ~knight_guarded);
    }
    for (uint64_t b = pb[Side<Us>::rook]; b; b &= b - 1) {
        const int from = lowest_square(b);
        list = safe_checks(list, from,
                           rook_attacks(t, from) & rook_lines & open & ~pawn_guarded & ~knight_guarded);
    }
    // Squares guarded by a knight stay in for bishops and knights, as that may be an even trade;
    // the exchange test decides.
    for (uint64_t b = pb[Side<Us>::light_bishop] | pb[Side<Us>::dark_bishop]; b; b &= b - 1) {
        const int from = lowest_square(b);
        list = safe_checks(list, from, bishop_attacks(t, from) & bishop_lines & open & ~pawn_guarded);
    }
    for (uint64_t b = pb[Side<Us>::knight]; b; b &= b - 1) {
        const int from = lowest_square(b);
        list = safe_checks(list, from, knight_attacks[from] & knight_attacks[k] & open & ~pawn_guarded);
    }

    // Pawn pushes onto a square from which the pawn attacks their king, supported by an attack on the
    // destination or by a rook or queen in sight on the pawn's file.
    const uint64_t file_supporters = pb[Side<Us>::rook] | pb[Side<Us>::queen];
    const uint64_t own_attacks = Us == White ? st.white_attacks : st.black_attacks;
    // own_attacks was made with the pawn still on its origin, so a rook or queen behind it does
    // not reach the destination. Looking along the file from the origin finds that support.
    auto push_check = [&](Move *out, int origin, int to) {
        const Move m = word(origin, to);
        if (((own_attacks & square_bit[to]) || (attacks_on_file(t, origin) & file_supporters)) &&
            see_ok<Us>(t, m))
            *out++ = m;
        return out;
    };
    // Their king on ranks 4-8 (White's view); a double step reaches a king on the fifth rank.
    const uint64_t king_ranks = Us == White ? 0xFFFFFFFFFF000000ULL : 0x000000FFFFFFFFFFULL;
    const uint64_t double_step_king_rank = Us == White ? 0x000000FF00000000ULL : 0x00000000FF000000ULL;
    if (square_bit[k] & king_ranks) {
        // One rank before the king from our side, on the higher file, then on the lower file.
        const int targets[2] = {file_of(k) != 7 ? k - P::push + 1 : -1,
                                file_of(k) != 0 ? k - P::push - 1 : -1};
        for (int to : targets) {
            if (to < 0 || !(empty & open & square_bit[to])) continue;
            const int single = to - P::push;
            if (t.board.mailbox[single] == pawn) {
                list = push_check(list, single, to);
            } else if ((square_bit[k] & double_step_king_rank) && !t.board.mailbox[single] &&
                       t.board.mailbox[single - P::push] == pawn) {
                list = push_check(list, single - P::push, to);
            }
        }
    }
    *list = 0;
    return list;
}

// Collects moves to empty squares only, without castling, and then sorts them. King moves avoid
// attacked squares, but pins are not looked at.
template <Colour Us> ZEPHALIN_NODE_CALL Move *gen_gain_moves(BoardThread &t, Move *list, int32_t threshold) {
    using P = PawnSide<Us>;
    const PlyState &st = *t.board.state;
    const uint64_t *pb = t.board.piece_bb;
    const uint64_t empty = ~t.board.occupied;
    Move *const first = list;
    auto add = [&](PieceCode piece, int from, int to) {
        const Move m = word(from, to);
        const int gain = t.gain_table[gain_index(piece, m)];
        // With the gain above the move bits, comparing whole words compares gains first.
        if (gain >= threshold) *list++ = (static_cast<uint32_t>(gain) << 16) | m;
    };
    auto add_all = [&](PieceCode piece, int from, uint64_t destinations) {
        for (uint64_t b = destinations; b; b &= b - 1) add(piece, from, lowest_square(b));
    };

    // add writes only normal moves, so pushing_ranks has to keep out pawns that would promote.
    for (uint64_t b = P::shift(pb[Side<Us>::pawn] & P::pushing_ranks, P::push) & empty; b; b &= b - 1) {
        const int d = lowest_square(b);
        // d is already known to be empty, so a double step only needs the next square checked.
        if ((square_bit[d] & P::double_step_rank) && (empty & square_bit[d + P::push]))
            add(Side<Us>::pawn, d - P::push, d + P::push);
        add(Side<Us>::pawn, d - P::push, d);
    }
    for (uint64_t b = pb[Side<Us>::knight]; b; b &= b - 1) {
        const int from = lowest_square(b);
        add_all(Side<Us>::knight, from, knight_attacks[from] & empty);
    }
    for (PieceCode bishop : {Side<Us>::light_bishop, Side<Us>::dark_bishop}) {
        for (uint64_t b = pb[bishop]; b; b &= b - 1) {
            const int from = lowest_square(b);
            add_all(bishop, from, bishop_attacks(t, from) & empty);
        }
    }
    for (uint64_t b = pb[Side<Us>::rook]; b; b &= b - 1) {
        const int from = lowest_square(b);
        add_all(Side<Us>::rook, from, rook_attacks(t, from) & empty);
    }
    for (uint64_t b = pb[Side<Us>::queen]; b; b &= b - 1) {
        const int from = lowest_square(b);
        add_all(Side<Us>::queen, from, queen_attacks(t, from) & empty);
    }
    const int king = Us == White ? t.board.white_king_square : t.board.black_king_square;
    add_all(Side<Us>::king, king,
            king_attacks[king] & empty & ~(Us == White ? st.black_attacks : st.white_attacks));

    // Insertion from the end: largest word first.
    for (Move *m = first + 1; m < list; ++m) {
        const Move value = *m;
        Move *hole = m;
        while (hole > first && *(hole - 1) < value) {
            *hole = *(hole - 1);
            --hole;
        }
        *hole = value;
    }
    *list = 0;
    return list;
}

// The header only declares these templates, so both colours must be instantiated here for its
// wrappers to link.
template Move *gen_evasions<White>(BoardThread &t, Move *, uint64_t);
template Move *gen_evasions<Black>(BoardThread &t, Move *, uint64_t);
template Move *gen_checks<White>(BoardThread &t, Move *, uint64_t);
template Move *gen_checks<Black>(BoardThread &t, Move *, uint64_t);
template Move *gen_gain_moves<White>(BoardThread &t, Move *, int32_t);
template Move *gen_gain_moves<Black>(BoardThread &t, Move *, int32_t);

} // namespace zephalin
