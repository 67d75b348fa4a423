// The referee must see every kind of forfeit, charge it to the right engine, and fail the run only
// when the engine under test forfeits.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "referee-"));
// A fake engine started with FAKE_MODE=mode and the further variables of env.
function fake(mode, env = {}) {
    const vars = Object.entries({ FAKE_MODE: mode, ...env }).map(([k, v]) => `${k}='${v}'`).join(" ");
    const file = path.join(dir, vars.replace(/[^\w]+/g, "-"));
    const script = path.join(__dirname, "fake_engine.js");
    fs.writeFileSync(file, `#!/bin/sh\n${vars} exec "${process.execPath}" "${script}"\n`, { mode: 0o755 });
    return file;
}

function run(engine, opponent, extra = [], tc = "0.3+0") {
    const r = spawnSync(process.execPath, [path.join(__dirname, "..", "match.js"), "--engine", engine,
        "--opponent", opponent, "--games", "2", "--tc", tc, "--hang-grace", "300",
        "--pgn", path.join(dir, "games.pgn"), "--fail-on-forfeit", ...extra], { encoding: "utf8" });
    return { status: r.status, out: r.stdout + r.stderr };
}

const match = (engine, opponent) => run(fake(engine), fake(opponent));

const cases = [
    ["illegal", "illegal move"],
    ["crash", "crash"],
    ["hang", "hang"],
    ["slow", "loss on time"],
];

for (const [mode, kind] of cases) {
    test(`a ${mode} engine forfeits both games by ${kind}`, () => {
        const r = match(mode, "legal");
        assert.strictEqual(r.status, 1, r.out);
        assert.match(r.out, new RegExp(`forfeits by fake-${mode}:.*${kind} 2`), r.out);
        assert.match(r.out, /fake-\w+: 0 wins, 0 draws, 2 losses/, r.out);
        const pgn = fs.readFileSync(path.join(dir, "games.pgn"), "utf8");
        assert.strictEqual((pgn.match(/\[Termination "forfeit: /g) || []).length, 2, pgn);
    });
}

test("an opponent's forfeit is its own and does not fail the run", () => {
    const r = match("legal", "crash");
    assert.strictEqual(r.status, 0, r.out);
    assert.match(r.out, /fake-legal: 2 wins, 0 draws, 0 losses/, r.out);
    assert.match(r.out, /forfeits by fake-crash:.*crash 2/, r.out);
});

test("two legal engines play full games to a decision by the rules", () => {
    const r = match("legal", "legal");
    assert.strictEqual(r.status, 0, r.out);
    assert.match(r.out, /forfeits by fake-legal: illegal move 0, crash 0, hang 0, loss on time 0/, r.out);
    assert.match(r.out, /\((checkmate|stalemate|insufficient material|threefold repetition|fifty-move rule)/, r.out);
});

// Pondering as a GUI runs it: ponderhit when the opponent plays the ponder move, stop and a dropped answer
// when it does not, an answer that came before the hit played at the hit and charged from it, and never a
// wait for a second bestmove. The opponent thinks 30 ms a move, so a charge for its time would show.
const ponderCases = [
    // [ponder mode, ponder on, hits or misses, what a faulty referee would show]
    ["early", "first", /hits [1-9]\d*, misses 0, answers before the hit [1-9]/, "a wait for a second bestmove or a charge"],
    ["wait", "first", /hits [1-9]\d*, misses 0, answers before the hit 0/, "no ponderhit"],
    ["wait", "last", /hits \d+, misses [1-9]\d*/, "the stop's answer played"],
    ["early", "last", /hits \d+, misses [1-9]\d*/, "the early answer played after a miss"],
];
for (const [ponder, on, counts, fault] of ponderCases) {
    test(`pondering, ${ponder} answers, ponder move ${on}: no forfeit (else ${fault})`, () => {
        const engine = fake("legal", { FAKE_PONDER: ponder, FAKE_PONDER_ON: on });
        const r = run(engine, fake("legal", { FAKE_DELAY: 30 }), ["--ponder", "--max-plies", "40"], "2+0");
        assert.strictEqual(r.status, 0, r.out);
        assert.match(r.out, /forfeits by fake-legal-\w+-\w+: illegal move 0, crash 0, hang 0, loss on time 0/, r.out);
        assert.match(r.out, counts, r.out);
    });
}

test("a ponder search that ignores stop is a hang of its engine", () => {
    const engine = fake("legal", { FAKE_PONDER: "deaf", FAKE_PONDER_ON: "last" });
    const r = run(engine, fake("legal"), ["--ponder", "--max-plies", "40"], "2+0");
    assert.strictEqual(r.status, 1, r.out);
    assert.match(r.out, /forfeits by fake-legal-deaf-last:.*hang 2/, r.out);
});

// Fixed-node games: every move of an engine on nodes is "go nodes N" without a clock (a fake engine given
// another go line plays an illegal move), the other may keep its clock, and a silent engine is still hung.
test("with --nodes every move of both engines is go nodes N and no clock", () => {
    const nodes = { FAKE_EXPECT_GO: "go nodes 1000" };
    const r = run(fake("legal", nodes), fake("legal", nodes), ["--nodes", "1000"]);
    assert.strictEqual(r.status, 0, r.out);
    assert.match(r.out, /forfeits by fake-legal: illegal move 0, crash 0, hang 0, loss on time 0/, r.out);
    assert.match(r.out, /games at nodes 1000/, r.out);
    const pgn = fs.readFileSync(path.join(dir, "games.pgn"), "utf8");
    assert.match(pgn, /\[TimeControl "-"\]/, pgn);
    assert.match(pgn, /\[WhiteFixedNodes "1000"\]/, pgn);
});

test("--opponent-nodes puts the opponent alone on nodes", () => {
    const r = run(fake("legal"), fake("legal", { FAKE_EXPECT_GO: "go nodes 500" }), ["--opponent-nodes", "500"]);
    assert.strictEqual(r.status, 0, r.out);
    assert.doesNotMatch(r.out, /illegal move [1-9]/, r.out);
    assert.match(r.out, /games at 0.3\+0 against nodes 500/, r.out);
});

// Time odds: each side's go line gives each clock its own increment, and the record names both controls.
test("--opponent-tc gives the opponent its own clock", () => {
    const r = run(fake("legal", { FAKE_INCS: "0,100" }), fake("legal", { FAKE_INCS: "100,0" }),
        ["--opponent-tc", "0.6+0.1"]);
    assert.strictEqual(r.status, 0, r.out);
    assert.doesNotMatch(r.out, /illegal move [1-9]/, r.out);
    assert.match(r.out, /games at 0.3\+0 against 0.6\+0.1/, r.out);
    const pgn = fs.readFileSync(path.join(dir, "games.pgn"), "utf8");
    assert.match(pgn, /\[TimeControl "\?"\]/, pgn);
    assert.match(pgn, /\[WhiteTimeControl "0.3\+0"\]\n\[BlackTimeControl "0.6\+0.1"\]/, pgn);
    assert.match(pgn, /\[WhiteTimeControl "0.6\+0.1"\]\n\[BlackTimeControl "0.3\+0"\]/, pgn);
    assert.strictEqual(run(fake("legal"), fake("legal"), ["--opponent-tc", "fast"]).status, 2);
});

test("an engine that never answers go nodes is hung", () => {
    const r = run(fake("hang"), fake("legal"), ["--nodes", "1000"]);
    assert.strictEqual(r.status, 1, r.out);
    assert.match(r.out, /forfeits by fake-hang:.*hang 2/, r.out);
});

// Several games at once, each between its own pair of processes: every game is played and written once,
// in order, and the averages a move are given.
test("--concurrency plays every game once, each in its own pair of engines", () => {
    // A clock of its own: six engines at once on a two-core machine start slowly, and the games end at
    // their ply limit whatever the clock.
    const r = run(fake("legal"), fake("legal", { FAKE_DELAY: 5 }), ["--games", "6", "--concurrency", "3", "--max-plies", "30"],
        "5+0");
    assert.strictEqual(r.status, 0, r.out);
    assert.match(r.out, /6 games at/, r.out);
    assert.match(r.out, /fake-legal: 0 wins, 6 draws, 0 losses/, r.out);
    assert.match(r.out, /moves by the opponent: \d+, \d+\.\d ms/, r.out);
    const pgn = fs.readFileSync(path.join(dir, "games.pgn"), "utf8");
    const rounds = [...pgn.matchAll(/\[Round "(\d+)"\]/g)].map((m) => m[1]);
    assert.deepStrictEqual(rounds, ["1", "2", "3", "4", "5", "6"], pgn);
});

// The sequential test stops a one-sided match early with H1, and a level one keeps going without a verdict.
test("--sprt accepts H1 on a run of wins and stops the match", () => {
    const r = run(fake("legal"), fake("crash"), ["--games", "200", "--sprt", "0,10,0.05,0.05"]);
    assert.strictEqual(r.status, 0, r.out);
    assert.match(r.out, /H1 accepted/, r.out);
    const played = parseInt(/(\d+) games at/.exec(r.out)[1], 10);
    assert.ok(played > 2 && played < 200, r.out);
});

test("--sprt without enough games gives no verdict, and a bad bound is a usage error", () => {
    const r = run(fake("legal"), fake("legal"), ["--games", "2", "--max-plies", "20", "--sprt", "-5,5,0.05,0.05"]);
    assert.strictEqual(r.status, 0, r.out);
    assert.match(r.out, /LLR 0\.00 \(bounds -2\.94, 2\.94\), no decision/, r.out);
    assert.strictEqual(run(fake("legal"), fake("legal"), ["--sprt", "5,0,0.05,0.05"]).status, 2);
});

// Chess960: the standard numbering of the start positions, and the chessops referee.
const { chess960Rank, chess960Fen, Chess960Game, loadChessops } = require("../match.js");

test("the Chess960 numbering gives 960 different start positions, 518 the standard one", () => {
    assert.strictEqual(chess960Rank(518), "RNBQKBNR");
    assert.strictEqual(chess960Rank(0), "BBQNNRKR");
    assert.strictEqual(chess960Rank(959), "RKRNNQBB");
    const ranks = new Set();
    for (let n = 0; n < 960; ++n) {
        const r = chess960Rank(n);
        ranks.add(r);
        const at = (p) => [...r].map((c, i) => (c === p ? i : -1)).filter((i) => i >= 0);
        const [b1, b2] = at("B"), [r1, r2] = at("R"), [k] = at("K");
        assert.ok((b1 + b2) % 2 === 1 && r1 < k && k < r2 && at("N").length === 2 && at("Q").length === 1, r);
    }
    assert.strictEqual(ranks.size, 960);
    assert.strictEqual(chess960Fen(0), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1");
});

test("the Chess960 referee takes castling as the king taking its rook, and finds repetitions", async () => {
    const ops = await loadChessops();
    const game = new Chess960Game(ops, "4k3/8/8/8/8/8/8/R5KR w HA - 0 1");
    assert.strictEqual(game.findMove("g1g2").castle, false);
    assert.strictEqual(game.findMove("g1c1"), null); // the king-to-destination form is not the move text
    const castle = game.findMove("g1h1");
    assert.strictEqual(castle.castle, true);
    game.move(castle);
    assert.strictEqual(game.fen(), "4k3/8/8/8/8/8/8/R4RK1 b - - 1 1");
    for (const text of ["e8d8", "g1h1", "d8e8", "h1g1", "e8d8", "g1h1", "d8e8", "h1g1"]) {
        assert.strictEqual(game.isThreefoldRepetition(), false, text);
        game.move(game.findMove(text));
    }
    assert.strictEqual(game.isThreefoldRepetition(), true);
    game.setHeader("Variant", "Chess960");
    game.setHeader("Result", "1/2-1/2");
    assert.match(game.pgn(), /^\[Variant "Chess960"\]\n\[Result "1\/2-1\/2"\]\n\n1\. O-O Kd8 2\. Kh1 /);
});
