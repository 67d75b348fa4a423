// A scripted UCI engine for testing the referee. FAKE_MODE picks its fault: "legal" plays the first
// legal move at once; "illegal" answers with a move that is not legal; "crash" exits on go; "hang"
// never answers go; "slow" answers with a legal move only after its whole clock has run out.
"use strict";
const { Chess } = require("../node_modules/chess.js");
const readline = require("readline");

const mode = process.env.FAKE_MODE || "legal";
let chess = new Chess();
const out = (line) => process.stdout.write(line + "\n");

readline.createInterface({ input: process.stdin }).on("line", (line) => {
    const words = line.trim().split(/\s+/);
    if (words[0] === "uci") {
        out(`id name fake-${mode}`);
        out("uciok");
    } else if (words[0] === "isready") out("readyok");
    else if (words[0] === "position") {
        chess = new Chess();
        for (const text of words.slice(words.indexOf("moves") + 1 || words.length))
            chess.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
    } else if (words[0] === "go") {
        const first = chess.moves({ verbose: true })[0];
        const text = first.from + first.to + (first.promotion || "");
        const clock = parseInt(words[words.indexOf(chess.turn() === "w" ? "wtime" : "btime") + 1], 10);
        if (mode === "illegal") out("bestmove a1a1");
        else if (mode === "crash") process.exit(3);
        else if (mode === "slow") setTimeout(() => out(`bestmove ${text}`), clock + 100);
        else if (mode !== "hang") out(`bestmove ${text}`);
    } else if (words[0] === "quit") process.exit(0);
});
