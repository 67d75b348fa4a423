#!/usr/bin/env python3
"""Writes tests/data/perft_chess960.txt: Chess960 positions with their move counts at a fixed depth as an
independent UCI engine counts them with UCI_Chess960 on ("go perft N"). The positions are start positions
by the standard numbering 0-959, positions reached by random play from them that keep castling rights on
both sides, and hand-made castling cases (king already on its destination, rook on the king's
destination, king passing the rook's destination, a rook shielding its king on the first rank).

Usage: tools/gen_perft960_data.py [--engine /usr/games/stockfish] [--starts 60] [--walks 140]
                                  [--depth 3] [--seed 1] [--output FILE]
Lines: FEN;depth;nodes, the FEN's castling field in Shredder letters as the oracle writes it.
"""
import argparse
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_perft_data import Engine  # noqa: E402

# Knight pairs on the five squares left after the bishops and the queen, by the numbering's digit.
KNIGHT_PAIRS = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]


def start_rank(n):
    """White's first rank of Chess960 start position n (0-959), in the standard numbering: 518 is RNBQKBNR."""
    rank = [None] * 8
    n, light = divmod(n, 4)
    rank[2 * light + 1] = "B"
    n, dark = divmod(n, 4)
    rank[2 * dark] = "B"
    n, queen = divmod(n, 6)
    rank[[i for i in range(8) if rank[i] is None][queen]] = "Q"
    empty = [i for i in range(8) if rank[i] is None]
    for k in KNIGHT_PAIRS[n]:
        rank[empty[k]] = "N"
    for i, piece in zip([i for i in range(8) if rank[i] is None], "RKR"):
        rank[i] = piece
    return "".join(rank)


def start_fen(n):
    rank = start_rank(n)
    rooks = [i for i, p in enumerate(rank) if p == "R"]
    rights = "".join("abcdefgh"[i] for i in reversed(rooks))
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s%s - 0 1" % (rank.lower(), rank, rights.upper(), rights)


# Castlings standard chess never meets, each as White and (mirrored) as Black.
SPECIAL = [
    "4k3/8/8/8/8/8/8/R5KR w AH - 0 1",  # king already on g1: only the rook moves
    "4k3/8/8/8/8/8/8/RRK4R w BH - 0 1",  # king already on c1, the inner rook castles
    "4k3/8/8/8/8/8/8/R4KR1 w AG - 0 1",  # rook on the king's destination g1
    "4k3/8/8/8/8/8/8/1RK4R w BH - 0 1",  # king on c1 already, rook b1 to d1
    "4k3/8/8/8/8/8/8/2R1K2R w CH - 0 1",  # rook on the king's destination c1
    "4k3/8/8/8/8/8/8/RK5R w AH - 0 1",  # king b1 passes f1, the rook's destination
    "4k3/8/8/8/8/8/8/rRK3R1 w BG - 0 1",  # rook b1 shields its king on c1 from the rook on a1
    "4k3/8/8/8/8/8/8/qR1K3R w BH - 0 1",  # the queen on a1 would see c1 once the rook leaves b1
    "4k3/8/8/8/8/8/8/1R2K1Rr w BG - 0 1",  # rook g1 shields e1 from h1 (king-side right lost)
    "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w BGbg - 0 1",
    "4k3/8/8/8/8/8/5b2/R3K2R w AH - 0 1",  # the bishop on f2 gives check: no castling at all
    "7k/8/8/8/8/8/8/R2KR3 w AE - 0 1",  # king d1, rook e1: king-side castling over the rook's start
    "rk2r3/8/8/8/8/8/8/RK2R3 w AEae - 0 1",
    "4k3/8/8/8/8/2b5/8/R2K3R w AH - 0 1",  # the bishop on c3 attacks e1, not d1
]


def mirror(fen):
    fields = fen.split()
    ranks = fields[0].split("/")
    placement = "/".join(r.swapcase() for r in reversed(ranks))
    side = "b" if fields[1] == "w" else "w"
    castling = fields[2].swapcase() if fields[2] != "-" else "-"
    return " ".join([placement, side, castling] + fields[3:])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", default="/usr/games/stockfish")
    parser.add_argument("--starts", type=int, default=60)
    parser.add_argument("--walks", type=int, default=140)
    parser.add_argument("--depth", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--output", default=os.path.join(root, "tests", "data", "perft_chess960.txt"))
    args = parser.parse_args()

    assert start_rank(518) == "RNBQKBNR" and start_rank(0) == "BBQNNRKR" and start_rank(959) == "RKRNNQBB"
    rng = random.Random(args.seed)
    engine = Engine(args.engine)
    engine.send("setoption name UCI_Chess960 value true")
    rows, seen = [], set()

    def add(fen, depth):
        fen = engine.fen(fen, [])
        if fen in seen:
            return
        legal, _ = engine.perft(fen, [], 1)
        if not legal:
            return
        seen.add(fen)
        _, nodes = engine.perft(fen, [], depth)
        rows.append("%s;%d;%d" % (fen, depth, nodes))

    for fen in SPECIAL:
        add(fen, 4)
        add(mirror(fen), 4)
    numbers = rng.sample(range(960), args.starts)
    for n in numbers:
        add(start_fen(n), args.depth)
    walks = 0
    while walks < args.walks:
        start = start_fen(rng.randrange(960))
        moves = []
        for _ in range(rng.randint(4, 24)):
            legal, _ = engine.perft(start, moves, 1)
            if not legal:
                break
            # Castlings are what the walks are for: taken whenever one is there.
            castles = castlings(engine.fen(start, moves), legal)
            moves.append(rng.choice(castles) if castles and rng.random() < 0.5 else rng.choice(legal))
        fen = engine.fen(start, moves)
        rights = fen.split()[2]
        if not (any(c.isupper() for c in rights) and any(c.islower() for c in rights)):
            continue
        before = len(rows)
        add(fen, args.depth)
        walks += len(rows) > before
    engine.close()
    with open(args.output, "w") as out:
        out.write("\n".join(rows) + "\n")


def castlings(fen, legal):
    """The castlings among the legal move texts: the king takes its own rook (the oracle's Chess960 form)."""
    placement, side = fen.split()[:2]
    squares = []
    for c in placement.split("/")[7 if side == "w" else 0]:
        squares.extend(["."] * int(c) if c.isdigit() else [c])
    first = "1" if side == "w" else "8"
    king, rook = ("K", "R") if side == "w" else ("k", "r")
    return [m for m in legal if len(m) == 4 and m[1] == first and m[3] == first and
            squares["abcdefgh".index(m[0])] == king and squares["abcdefgh".index(m[2])] == rook]


if __name__ == "__main__":
    main()
