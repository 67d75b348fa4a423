#!/usr/bin/env python3
"""Writes tests/data/perft_random.txt: positions reached by random play from varied starts, each with
its move count at a fixed depth as an independent UCI engine counts it ("go perft N").

Usage: tools/gen_perft_data.py [--engine /usr/games/stockfish] [--count 300] [--depth 3] [--seed 1]
The oracle is used as a black box over its UCI pipe only. Lines: FEN;depth;nodes
"""
import argparse
import os
import random
import subprocess

STARTS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "4k3/1P6/8/2pP4/8/8/6p1/4K3 w - c6 0 1",
    "rnbqkb1r/pp1p1ppp/5n2/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 1",
]


class Engine:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.read_until("uciok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def read_until(self, prefix):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("engine closed its output")
            line = line.strip()
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def perft(self, fen, moves, depth):
        self.send("position fen %s%s" % (fen, " moves " + " ".join(moves) if moves else ""))
        self.send("go perft %d" % depth)
        lines = self.read_until("Nodes searched")
        divide = [l.split(":")[0] for l in lines if ":" in l and not l.startswith("Nodes")]
        return divide, int(lines[-1].split(":")[1])

    def fen(self, fen, moves):
        self.send("position fen %s%s" % (fen, " moves " + " ".join(moves) if moves else ""))
        self.send("d")
        for line in self.read_until("Checkers"):
            if line.startswith("Fen:"):
                return line[4:].strip()
        raise RuntimeError("no FEN line")

    def close(self):
        self.send("quit")
        self.proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", default="/usr/games/stockfish")
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--depth", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--output", default=os.path.join(root, "tests", "data", "perft_random.txt"))
    args = parser.parse_args()

    rng = random.Random(args.seed)
    engine = Engine(args.engine)
    seen = set()
    rows = []
    while len(rows) < args.count:
        start = rng.choice(STARTS)
        moves = []
        # A third of the walks go on until an en-passant capture is possible.
        want_en_passant = rng.random() < 0.3
        for ply in range(60 if want_en_passant else rng.randint(1, 40)):
            legal, _ = engine.perft(start, moves, 1)
            if not legal:
                break
            # Prefer double steps in those walks, so that they get there sooner.
            doubles = [m for m in legal if m[1] in "27" and m[3] in "45" and m[0] == m[2]]
            moves.append(rng.choice(doubles) if want_en_passant and doubles and rng.random() < 0.5 else rng.choice(legal))
            if want_en_passant and engine.fen(start, moves).split()[3] != "-":
                break
        fen = engine.fen(start, moves)
        legal, _ = engine.perft(fen, [], 1)
        if not legal or fen in seen:
            continue
        seen.add(fen)
        _, nodes = engine.perft(fen, [], args.depth)
        rows.append("%s;%d;%d" % (fen, args.depth, nodes))
    engine.close()
    with open(args.output, "w") as out:
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
