// The data of the win/draw/loss model: balanced openings drawn at random with a fixed seed, and games of
// the engine against itself from them at a fixed node count, each move recorded with the score of its
// last info line, the ply and the material on the board. chess.js (from tools/match) referees.
"use strict";

const fs = require("fs");
const path = require("path");
const { Engine, loadChess, findMove, gameEnd } = require("../match/match.js");

// A small seeded generator (mulberry32), so that the same seed draws the same openings on any machine.
function random(seed) {
    let state = seed >>> 0;
    return () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

// The material on the board, both sides together: pawn 1, knight and bishop 3, rook 5, queen 9 (78 at
// the start).
const PIECE_VALUE = { p: 1, n: 3, b: 3, r: 5, q: 9, k: 0 };
function material(chess) {
    let sum = 0;
    for (const row of chess.board()) for (const square of row) if (square) sum += PIECE_VALUE[square.type];
    return sum;
}

// The score of the last scored info line before bestmove, and the bestmove line; cp or mate from the
// side to move's view, as the engine reports it.
async function search(engine, moves, nodes, deadlineMs) {
    engine.lines = [];
    engine.send(`position startpos${moves.length ? " moves " + moves.join(" ") : ""}`);
    engine.send(`go nodes ${nodes}`);
    let score = null;
    const answer = await engine.waitFor((line) => {
        const m = /^info .*\bscore (cp|mate) (-?\d+)/.exec(line);
        if (m) score = { kind: m[1], value: parseInt(m[2], 10) };
        return /^bestmove(\s|$)/.test(line);
    }, deadlineMs);
    if (answer.exited) throw new Error(`${engine.file} ${engine.exitText}: ${engine.stderrTail.trim()}`);
    if (answer.timeout) throw new Error(`${engine.file} gave no bestmove within ${deadlineMs} ms`);
    return { score, move: answer.line.trim().split(/\s+/)[1] || "" };
}

async function startEngine(file) {
    const engine = new Engine(file, []);
    const err = await engine.init();
    if (err) throw new Error(`${file}: ${err}`);
    return engine;
}

// Runs job(engine, item) for every item on `workers` engines at once; results keep the items' order.
async function onEngines(file, workers, items, job) {
    const results = new Array(items.length);
    let next = 0;
    const engines = await Promise.all(Array.from({ length: Math.min(workers, items.length) }, () => startEngine(file)));
    await Promise.all(engines.map(async (engine) => {
        while (next < items.length) {
            const i = next++;
            results[i] = await job(engine, items[i], i);
        }
    }));
    for (const e of engines) await e.quit();
    return results;
}

// Openings of `plies` random legal moves from the start, drawn with the seed, kept in the order drawn
// when the engine scores the position within `balance` centipawns after `nodes` nodes and no earlier
// opening reached the same position; the first `count` of them.
async function makeOpenings({ engine: file, count, plies, balance, nodes, seed, workers }) {
    const Chess = loadChess();
    const draw = random(seed);
    const seen = new Set();
    const kept = [];
    while (kept.length < count) {
        const candidates = [];
        while (candidates.length < 2 * (count - kept.length) + 16) {
            const chess = new Chess();
            const line = [];
            while (line.length < plies && !chess.isGameOver()) {
                const legal = chess.moves({ verbose: true });
                const m = legal[Math.floor(draw() * legal.length)];
                chess.move(m);
                line.push(m.from + m.to + (m.promotion || ""));
            }
            const key = chess.fen().split(" ").slice(0, 4).join(" ");
            if (chess.isGameOver() || seen.has(key)) continue;
            seen.add(key);
            candidates.push(line);
        }
        const scores = await onEngines(file, workers, candidates, async (engine, line) => {
            engine.send("ucinewgame");
            return (await search(engine, line, nodes, 60000)).score;
        });
        candidates.forEach((line, i) => {
            const s = scores[i];
            if (kept.length < count && s && s.kind === "cp" && Math.abs(s.value) <= balance) kept.push(line);
        });
    }
    return kept;
}

// One game from an opening: every move after it searched with go nodes, one process playing both sides
// from a fresh table. Returns the result from White's view and one record per move.
async function playGame(Chess, engine, opening, nodes, maxPlies) {
    const chess = new Chess();
    const moves = [];
    for (const text of opening) {
        chess.move(findMove(chess, text));
        moves.push(text);
    }
    engine.send("ucinewgame");
    const err = await engine.sync(10000);
    if (err) throw new Error(`${engine.file}: ${err}`);
    const records = [];
    for (;;) {
        const end = gameEnd(chess, maxPlies);
        if (end) return { result: end.result, reason: end.reason, records };
        const { score, move } = await search(engine, moves, nodes, 10000 + nodes / 100);
        const found = findMove(chess, move);
        if (!found) throw new Error(`illegal move "${move}" in ${chess.fen()}`);
        if (score) records.push([moves.length, material(chess), score.kind === "mate" ? "m" : "c", score.value]);
        chess.move(found);
        moves.push(move);
    }
}

// Plays a game from each opening whose game is not in the file yet, appending each game as one JSON line
// ({ game, result, reason, records: [[ply, material, "c" or "m", score], ...] }) as it ends, so that an
// interrupted run resumes where it stopped.
async function playGames({ engine: file, openings, nodes, file: out, workers, maxPlies, onGame }) {
    const Chess = loadChess();
    const done = new Set(readGames(out).map((g) => g.game));
    const todo = openings.map((line, game) => ({ line, game })).filter(({ game }) => !done.has(game));
    await onEngines(file, workers, todo, async (engine, { line, game }) => {
        const g = await playGame(Chess, engine, line, nodes, maxPlies);
        fs.appendFileSync(out, JSON.stringify({ game, ...g }) + "\n");
        if (onGame) onGame(game, g);
    });
}

function readGames(file) {
    if (!fs.existsSync(file)) return [];
    return fs
        .readFileSync(file, "utf8")
        .split("\n")
        .filter((l) => l.trim())
        .map((l) => JSON.parse(l));
}

module.exports = { random, material, makeOpenings, playGames, readGames };
