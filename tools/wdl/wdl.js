#!/usr/bin/env node
// Fits the win/draw/loss model of UCI_ShowWDL to the engine's own games, in one command: draws balanced
// openings, plays the engine against itself from each at a fixed node count, checks the model by
// five-fold cross-validation by game (each fifth of the games predicted by a fit to the other four),
// fits it on all the games, and prints the constants as src/shell/wdl.cpp takes them. The
// openings and the games are kept in the output folder: a second run plays only the games still missing
// and refits; --fresh starts over (after a change of the evaluation).
"use strict";

const fs = require("fs");
const path = require("path");
const { makeOpenings, playGames, readGames } = require("./play.js");
const { fitAll } = require("./fit.js");

const HERE = __dirname;

const USAGE = `usage: wdl.js [options]
  --engine PATH     the engine (default: build/release/zephalin)
  --out DIR         where the openings, games and results are kept (default: build/wdl)
  --games N         games to play, one from each opening (default 1100)
  --nodes N         nodes a move (default 550000, about the depth of 10 s + 0.1 s)
  --workers N       games at once (default 6)
  --seed N          seed of the openings (default 38)
  --fresh           delete the openings and games of an earlier run first
  --fit-only        fit the games there are, play none`;

function parseArgs(argv) {
    const opts = {
        engine: path.join(HERE, "..", "..", "build", "release", "zephalin"),
        out: path.join(HERE, "..", "..", "build", "wdl"),
        games: 1100,
        nodes: 550000,
        workers: 6,
        seed: 38,
        fresh: false,
        fitOnly: false,
    };
    const number = (a, v) => {
        if (!/^[1-9]\d*$/.test(v || "")) usage(`${a} wants a positive number, got ${v}`);
        return parseInt(v, 10);
    };
    for (let i = 0; i < argv.length; ++i) {
        const a = argv[i];
        if (a === "--engine") opts.engine = path.resolve(argv[++i] || usage("--engine needs a path"));
        else if (a === "--out") opts.out = path.resolve(argv[++i] || usage("--out needs a folder"));
        else if (a === "--games") opts.games = number(a, argv[++i]);
        else if (a === "--nodes") opts.nodes = number(a, argv[++i]);
        else if (a === "--workers") opts.workers = number(a, argv[++i]);
        else if (a === "--seed") opts.seed = number(a, argv[++i]);
        else if (a === "--fresh") opts.fresh = true;
        else if (a === "--fit-only") opts.fitOnly = true;
        else if (a === "--help" || a === "-h") {
            console.log(USAGE);
            process.exit(0);
        } else usage(`unknown argument ${a}`);
    }
    return opts;
}

function usage(message) {
    console.error(`wdl.js: ${message}\n${USAGE}`);
    process.exit(2);
}

// The openings: random lines of OPENING_PLIES moves that the engine scores within OPENING_BALANCE
// centipawns after OPENING_NODES nodes.
const OPENING_PLIES = 8;
const OPENING_BALANCE = 100;
const OPENING_NODES = 100000;

async function main() {
    const opts = parseArgs(process.argv.slice(2));
    fs.mkdirSync(opts.out, { recursive: true });
    const openingsFile = path.join(opts.out, "openings.txt");
    const gamesFile = path.join(opts.out, "games.jsonl");
    if (opts.fresh) for (const f of [openingsFile, gamesFile]) fs.rmSync(f, { force: true });
    if (!opts.fitOnly) {
        if (!fs.existsSync(opts.engine)) usage(`engine not found: ${opts.engine}`);
        let openings = fs.existsSync(openingsFile)
            ? fs.readFileSync(openingsFile, "utf8").split("\n").filter((l) => l.trim()).map((l) => l.split(" "))
            : [];
        if (openings.length < opts.games) {
            console.log(`drawing ${opts.games} openings (seed ${opts.seed})`);
            openings = await makeOpenings({
                engine: opts.engine, count: opts.games, plies: OPENING_PLIES, balance: OPENING_BALANCE,
                nodes: OPENING_NODES, seed: opts.seed, workers: opts.workers,
            });
            fs.writeFileSync(openingsFile, openings.map((l) => l.join(" ")).join("\n") + "\n");
        }
        let played = readGames(gamesFile).length;
        console.log(`playing games at ${opts.nodes} nodes a move, ${played} of ${opts.games} there already`);
        await playGames({
            engine: opts.engine, openings: openings.slice(0, opts.games), nodes: opts.nodes, file: gamesFile,
            workers: opts.workers, maxPlies: 600,
            onGame: () => {
                if (++played % 50 === 0) console.log(`${played} games`);
            },
        });
    }
    const report = fitAll(readGames(gamesFile));
    fs.writeFileSync(path.join(opts.out, "fit.txt"), report);
    process.stdout.write(report);
}

main().catch((err) => {
    console.error(`wdl.js: ${err.stack || err}`);
    process.exit(2);
});
