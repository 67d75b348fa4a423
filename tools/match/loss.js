#!/usr/bin/env node
// Judges the moves of one side of match.js games: each move of the engine under test (White in the odd
// rounds, Black in the even ones, as match.js plays them), after the opening line the game started from,
// is searched by a judge engine at a fixed depth twice, once freely and once held to the move played
// (go searchmoves); the loss of the move is the difference of the two scores, never below 0, with mate
// scores counted as LOSS_CAP. Prints the moves judged, the average loss and the share of moves that lose
// at least 100 and at least 300 centipawns.
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const path = require("path");
const readline = require("readline");

const HERE = __dirname;
const LOSS_CAP = 2000;

const USAGE = `usage: loss.js --pgn FILE [options]
  --pgn FILE        the games, as match.js writes them
  --judge PATH      the judging engine (default: build/release/zephalin at full strength)
  --depth N         the judge's depth (default 8)
  --side engine|opponent  whose moves are judged (default engine: White in odd rounds)
  --openings FILE   the opening lines the games started from, whose moves are not judged
                    (default: openings.txt beside this script)`;

function parseArgs(argv) {
    const opts = {
        pgn: null,
        judge: path.join(HERE, "..", "..", "build", "release", "zephalin"),
        depth: 8,
        side: "engine",
        openings: path.join(HERE, "openings.txt"),
    };
    for (let i = 0; i < argv.length; ++i) {
        const value = () => argv[++i];
        const a = argv[i];
        if (a === "--pgn") opts.pgn = value();
        else if (a === "--judge") opts.judge = value();
        else if (a === "--depth") opts.depth = parseInt(value(), 10);
        else if (a === "--side") opts.side = value();
        else if (a === "--openings") opts.openings = value();
        else {
            console.error(USAGE);
            process.exit(2);
        }
    }
    if (!opts.pgn || !(opts.depth > 0) || !["engine", "opponent"].includes(opts.side)) {
        console.error(USAGE);
        process.exit(2);
    }
    return opts;
}

// The judge over a pipe: one search at a time, answered with the score of its last report.
class Judge {
    constructor(file) {
        this.child = spawn(file, [], { stdio: ["pipe", "pipe", "inherit"] });
        this.waiting = null;
        this.lastScore = null;
        readline.createInterface({ input: this.child.stdout }).on("line", (line) => this.onLine(line));
    }
    onLine(line) {
        const m = line.match(/ score (cp|mate) (-?\d+)/);
        if (m) {
            const n = parseInt(m[2], 10);
            this.lastScore = m[1] === "cp" ? Math.max(-LOSS_CAP, Math.min(LOSS_CAP, n)) : n > 0 ? LOSS_CAP : -LOSS_CAP;
        }
        if (this.waiting && line.startsWith(this.waiting.word)) {
            const w = this.waiting;
            this.waiting = null;
            w.resolve(this.lastScore);
        }
    }
    ask(lines, word) {
        return new Promise((resolve) => {
            this.lastScore = null;
            this.waiting = { word, resolve };
            for (const l of lines) this.child.stdin.write(l + "\n");
        });
    }
    quit() {
        this.child.stdin.write("quit\n");
    }
}

function readGames(file) {
    const games = [];
    let round = 0;
    for (const block of fs.readFileSync(file, "utf8").split(/\n(?=\[Event )/)) {
        const r = block.match(/\[Round "(\d+)"\]/);
        if (r) round = parseInt(r[1], 10);
        const text = block
            .split("\n")
            .filter((l) => !l.startsWith("["))
            .join(" ");
        const sans = text
            .replace(/\{[^}]*\}/g, " ")
            .split(/\s+/)
            .filter((t) => t && !/^\d+\.+$/.test(t) && !/^(1-0|0-1|1\/2-1\/2|\*)$/.test(t));
        if (sans.length) games.push({ round, sans });
    }
    return games;
}

function readOpenings(file) {
    return fs
        .readFileSync(file, "utf8")
        .split("\n")
        .map((l) => l.trim())
        .filter((l) => l && !l.startsWith("#"))
        .map((l) => l.split(/\s+/));
}

async function main() {
    const opts = parseArgs(process.argv.slice(2));
    const { Chess } = require(path.join(HERE, "node_modules", "chess.js"));
    const openings = readOpenings(opts.openings);
    const judge = new Judge(opts.judge);
    await judge.ask(["uci"], "uciok");
    const losses = [];
    for (const game of readGames(opts.pgn)) {
        const chess = new Chess();
        const moves = [];
        for (const san of game.sans) {
            const m = chess.move(san);
            moves.push(m.from + m.to + (m.promotion || ""));
        }
        // The longest opening line the game begins with is book, not the engine's.
        let book = 0;
        for (const line of openings)
            if (line.length > book && line.every((mv, i) => moves[i] === mv)) book = line.length;
        const engineWhite = game.round % 2 === 1;
        const judgedWhite = opts.side === "engine" ? engineWhite : !engineWhite;
        await judge.ask(["ucinewgame", "isready"], "readyok");
        for (let ply = book; ply < moves.length; ++ply) {
            if ((ply % 2 === 0) !== judgedWhite) continue;
            const position = `position startpos moves ${moves.slice(0, ply).join(" ")}`.trimEnd();
            const best = await judge.ask([position, `go depth ${opts.depth}`], "bestmove");
            const played = await judge.ask([position, `go depth ${opts.depth} searchmoves ${moves[ply]}`], "bestmove");
            if (best === null || played === null) continue;
            losses.push(Math.max(0, best - played));
        }
    }
    judge.quit();
    const n = losses.length;
    const share = (cp) => (n ? (100 * losses.filter((l) => l >= cp).length) / n : 0).toFixed(1);
    const average = n ? losses.reduce((a, b) => a + b, 0) / n : 0;
    console.log(
        `${n} moves judged at depth ${opts.depth}: average loss ${average.toFixed(1)} cp, ` +
            `${share(100)}% lose 100 cp or more, ${share(300)}% lose 300 cp or more`
    );
}

main().catch((err) => {
    console.error(`loss.js: ${err.stack || err}`);
    process.exit(2);
});
