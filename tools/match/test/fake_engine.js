// A scripted UCI engine for testing the referee. FAKE_MODE picks its fault: "legal" plays the first
// legal move at once; "illegal" answers with a move that is not legal; "crash" exits on go; "hang"
// never answers go; "slow" answers with a legal move only after its whole clock has run out.
// FAKE_DELAY (ms) makes a legal engine think that long before each answer. FAKE_EXPECT_GO makes it answer
// every go line other than that one with a move that is not legal. FAKE_INCS ("OWN,OTHER", in ms) makes it
// answer so too when a clock's go line gives its own side or the other side another increment.
// FAKE_PONDER makes a legal engine name a ponder move and ponder like a GUI expects: "early" answers a
// ponder search at once, "wait" answers at ponderhit (and with a bogus move at stop, which the referee
// must drop), "deaf" ignores stop. FAKE_PONDER_ON is "first" (the reply a legal engine plays, so every
// ponder search is a hit) or "last" (a reply it does not play while it has a choice: a miss). A ponder
// search that can only be a miss answers with a bogus move too. Pondering on "first", the engine also
// checks that its clock never shrinks by more than 100 ms from its first go: a referee that charged it
// for the opponent's time would make it answer "charged".
"use strict";
const { Chess } = require("../node_modules/chess.js");
const readline = require("readline");

const mode = process.env.FAKE_MODE || "legal";
const delay = parseInt(process.env.FAKE_DELAY || "0", 10);
const ponderMode = process.env.FAKE_PONDER || "";
const ponderOn = process.env.FAKE_PONDER_ON || "first";
const expectGo = process.env.FAKE_EXPECT_GO || "";
const expectIncs = process.env.FAKE_INCS || "";
let chess = new Chess();
let firstClock = null;
let waiting = null; // the answer of a ponder search that waits for ponderhit
const out = (line) => process.stdout.write(line + "\n");
const text = (m) => m.from + m.to + (m.promotion || "");

// The first legal move, and the reply to name as the ponder move after it.
function choice() {
    const first = chess.moves({ verbose: true })[0];
    if (!ponderMode) return `bestmove ${text(first)}`;
    chess.move(first);
    const replies = chess.moves({ verbose: true });
    chess.undo();
    if (!replies.length) return `bestmove ${text(first)}`;
    const reply = ponderOn === "last" ? replies[replies.length - 1] : replies[0];
    return `bestmove ${text(first)} ponder ${text(reply)}`;
}

readline.createInterface({ input: process.stdin }).on("line", (line) => {
    const words = line.trim().split(/\s+/);
    // While a ponder search waits, the engine is searching: a new position or go is dropped.
    if (waiting && (words[0] === "position" || words[0] === "go")) return;
    if (words[0] === "uci") {
        out(`id name fake-${mode}${ponderMode ? "-" + ponderMode + "-" + ponderOn : ""}`);
        if (ponderMode) out("option name Ponder type check default false");
        out("uciok");
    } else if (words[0] === "isready") out("readyok");
    else if (words[0] === "position") {
        chess = new Chess();
        for (const t of words.slice(words.indexOf("moves") + 1 || words.length))
            chess.move({ from: t.slice(0, 2), to: t.slice(2, 4), promotion: t[4] });
    } else if (words[0] === "go") {
        const clock = parseInt(words[words.indexOf(chess.turn() === "w" ? "wtime" : "btime") + 1], 10);
        if (firstClock === null) firstClock = clock;
        const inc = (side) => words[words.indexOf(side) + 1];
        const incs = chess.turn() === "w" ? `${inc("winc")},${inc("binc")}` : `${inc("binc")},${inc("winc")}`;
        if (mode === "illegal" || (expectGo && line.trim() !== expectGo) || (expectIncs && incs !== expectIncs))
            out("bestmove a1a1");
        else if (mode === "crash") process.exit(3);
        else if (mode === "slow") setTimeout(() => out(choice()), clock + 100);
        else if (mode === "hang") return;
        else if (ponderMode && ponderOn === "first" && clock < firstClock - 100) out("bestmove charged");
        else if (words[1] === "ponder") {
            // The position before the ponder move had a choice and the move named was the last: the
            // opponent plays the first, so this search is never played.
            const ponderMove = chess.undo();
            const certainMiss = ponderOn === "last" && chess.moves().length > 1;
            chess.move(ponderMove);
            const answer = certainMiss ? "bestmove a1a1" : choice();
            if (ponderMode === "early") out(answer);
            else waiting = answer;
        } else setTimeout(() => out(choice()), delay);
    } else if (words[0] === "ponderhit" && waiting) {
        out(waiting);
        waiting = null;
    } else if (words[0] === "stop" && waiting && ponderMode !== "deaf") {
        out("bestmove a1a1");
        waiting = null;
    } else if (words[0] === "quit") process.exit(0);
});
