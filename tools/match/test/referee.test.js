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
function fake(mode) {
    const file = path.join(dir, mode);
    const script = path.join(__dirname, "fake_engine.js");
    fs.writeFileSync(file, `#!/bin/sh\nFAKE_MODE=${mode} exec "${process.execPath}" "${script}"\n`, { mode: 0o755 });
    return file;
}

function match(engine, opponent) {
    const r = spawnSync(process.execPath, [path.join(__dirname, "..", "match.js"), "--engine", fake(engine),
        "--opponent", fake(opponent), "--games", "2", "--tc", "0.3+0", "--hang-grace", "300",
        "--pgn", path.join(dir, "games.pgn"), "--fail-on-forfeit"], { encoding: "utf8" });
    return { status: r.status, out: r.stdout + r.stderr };
}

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
