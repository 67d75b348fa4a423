#!/usr/bin/env node
// Plays a match between two UCI engines under a real clock (base time plus increment). The engines
// alternate colours over a set of opening lines; chess.js, not either engine, decides whether every move
// is legal and when a game ends by mate, stalemate or a draw. Writes the games as PGN and prints the
// score and every forfeit by kind. With --ponder the engine under test thinks on its opponent's time as a
// GUI lets it: after "bestmove X ponder Y" it is given the position after X and Y with "go ponder"; when
// the opponent then plays Y it gets "ponderhit" and its clock runs from that moment, otherwise "stop"
// (that answer is dropped) and the real position with "go". A ponder search may answer before either
// comes; that answer is kept and played at the hit, charged from the hit. Exits with status 1 when
// --fail-on-forfeit is given and the first engine forfeited a game, with status 2 on a usage or set-up
// error. With --nodes (and --opponent-nodes) an engine plays every move with "go nodes N" and no clock,
// so that a game between two builds repeats move for move. With --concurrency N, N games run at once,
// each between its own two engine processes. With --sprt the match stops as soon as a sequential
// probability ratio test decides between two Elo hypotheses. The summary gives the Elo difference with
// its 95% interval and each engine's average time and final depth a move. With --variant chess960 the
// games start from Chess960 positions by the standard numbering (0-959, 518 the standard start), each
// played twice with the colours swapped, both engines with UCI_Chess960 on and the position sent as a FEN
// with the castling rooks' files (Shredder-FEN, which every Chess960 engine reads); chessops referees them,
// as chess.js knows no Chess960.
"use strict";

const { spawn, spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");

const HERE = __dirname;

const USAGE = `usage: match.js [options]
  --engine PATH        the engine under test (default: build/release/zephalin)
  --opponent PATH      the other engine (default: stockfish, looked up in PATH and /usr/games)
  --games N            number of games (default 10); colours alternate, each opening is played twice
  --tc BASE+INC        clock in seconds, e.g. 1+0.05 (default) or 60+0.6
  --opponent-tc BASE+INC  the opponent's own clock (default: the same as --tc), for time-odds games
  --nodes N            both engines play every move with "go nodes N" and no clock
  --opponent-nodes N   the opponent plays every move with "go nodes N" (with --nodes: its own count)
  --openings FILE      opening lines, one per line, moves in coordinate notation (default: openings.txt)
  --pgn FILE           where to write the games (default: match.pgn)
  --option NAME=VALUE  a UCI option for the engine under test (repeatable)
  --opponent-option NAME=VALUE  a UCI option for the opponent (repeatable)
  --cycle-option NAME=V1,V2,...  the engine under test gets V1 in game 1, V2 in game 2, ... in turn
  --hang-grace MS      how long past its flag an engine may stay silent before it is called hung (default 5000)
  --max-plies N        a game that reaches N plies is adjudicated a draw (default 600)
  --ponder             the engine under test ponders on its opponent's time (sets its Ponder option)
  --fail-on-forfeit    exit 1 if the engine under test forfeited any game
  --concurrency N      games played at the same time, each by its own pair of processes (default 1)
  --sprt ELO0,ELO1,ALPHA,BETA  stop once the test accepts H0 (elo = ELO0) or H1 (elo = ELO1), e.g.
                       0,10,0.05,0.05: logistic Elo, the generalised SPRT on the wins, draws and losses
  --variant V          standard (default) or chess960: Chess960 start positions instead of the openings
  --first-position N   chess960: the first pair of games starts from position N (default 0); pair k from
                       position (N + 337 k) mod 960, which visits all 960 before any repeats
  --quiet              print only the summary`;

// The kinds of forfeit, in the order they are reported.
const FORFEITS = ["illegal move", "crash", "hang", "loss on time"];

function parseArgs(argv) {
    const opts = {
        engine: path.join(HERE, "..", "..", "build", "release", "zephalin"),
        opponent: "stockfish",
        games: 10,
        tc: "1+0.05",
        openings: path.join(HERE, "openings.txt"),
        pgn: "match.pgn",
        engineOptions: [],
        cycleOption: null,
        opponentOptions: [],
        hangGrace: 5000,
        maxPlies: 600,
        failOnForfeit: false,
        ponder: false,
        quiet: false,
        nodes: null,
        opponentNodes: null,
        opponentTc: null,
        concurrency: 1,
        sprt: null,
        variant: "standard",
        firstPosition: 0,
    };
    for (let i = 0; i < argv.length; ++i) {
        const a = argv[i];
        const value = () => {
            if (i + 1 >= argv.length) usageError(`${a} needs a value`);
            return argv[++i];
        };
        if (a === "--engine") opts.engine = value();
        else if (a === "--opponent") opts.opponent = value();
        else if (a === "--games") opts.games = parseInt(value(), 10);
        else if (a === "--tc") opts.tc = value();
        else if (a === "--nodes") opts.nodes = nodeCount(a, value());
        else if (a === "--opponent-nodes") opts.opponentNodes = nodeCount(a, value());
        else if (a === "--opponent-tc") opts.opponentTc = value();
        else if (a === "--openings") opts.openings = value();
        else if (a === "--pgn") opts.pgn = value();
        else if (a === "--option") opts.engineOptions.push(parseOption(value()));
        else if (a === "--opponent-option") opts.opponentOptions.push(parseOption(value()));
        else if (a === "--cycle-option") {
            const [name, values] = parseOption(value());
            opts.cycleOption = { name, values: values.split(",") };
        }
        else if (a === "--hang-grace") opts.hangGrace = parseInt(value(), 10);
        else if (a === "--max-plies") opts.maxPlies = parseInt(value(), 10);
        else if (a === "--fail-on-forfeit") opts.failOnForfeit = true;
        else if (a === "--ponder") opts.ponder = true;
        else if (a === "--quiet") opts.quiet = true;
        else if (a === "--concurrency") opts.concurrency = parseInt(value(), 10);
        else if (a === "--sprt") opts.sprt = parseSprt(value());
        else if (a === "--variant") opts.variant = value();
        else if (a === "--first-position") opts.firstPosition = parseInt(value(), 10);
        else if (a === "--help" || a === "-h") {
            console.log(USAGE);
            process.exit(0);
        } else usageError(`unknown argument ${a}`);
    }
    const clockOf = (flag, text) => {
        const m = /^(\d+(?:\.\d+)?)\+(\d+(?:\.\d+)?)$/.exec(text);
        if (!m) usageError(`${flag} wants BASE+INC in seconds, got ${text}`);
        return { text, baseMs: Math.round(parseFloat(m[1]) * 1000), incMs: Math.round(parseFloat(m[2]) * 1000) };
    };
    opts.clock = clockOf("--tc", opts.tc);
    opts.opponentClock = opts.opponentTc === null ? opts.clock : clockOf("--opponent-tc", opts.opponentTc);
    if (!(opts.games > 0)) usageError("--games wants a positive number");
    if (!(opts.concurrency > 0)) usageError("--concurrency wants a positive number");
    if (opts.ponder && opts.nodes !== null) usageError("--ponder needs a clock; it does not go with --nodes");
    if (opts.opponentNodes === null) opts.opponentNodes = opts.nodes;
    if (opts.variant !== "standard" && opts.variant !== "chess960") usageError(`--variant wants standard or chess960, got ${opts.variant}`);
    if (!(opts.firstPosition >= 0 && opts.firstPosition < 960)) usageError("--first-position wants 0 to 959");
    if (opts.variant === "chess960") {
        for (const list of [opts.engineOptions, opts.opponentOptions])
            if (!list.some(([k]) => k === "UCI_Chess960")) list.push(["UCI_Chess960", "true"]);
    }
    if (opts.ponder && !opts.engineOptions.some(([k]) => k === "Ponder")) opts.engineOptions.push(["Ponder", "true"]);
    return opts;
}

function parseSprt(text) {
    const v = text.split(",").map(Number);
    if (v.length !== 4 || v.some((x) => !Number.isFinite(x)) || !(v[0] < v[1]) ||
        !(v[2] > 0 && v[2] < 0.5 && v[3] > 0 && v[3] < 0.5))
        usageError(`--sprt wants ELO0,ELO1,ALPHA,BETA with ELO0 < ELO1 and 0 < ALPHA, BETA < 0.5, got ${text}`);
    const [elo0, elo1, alpha, beta] = v;
    return { elo0, elo1, alpha, beta, lower: Math.log(beta / (1 - alpha)), upper: Math.log((1 - beta) / alpha) };
}

// The expected score of an Elo difference on the logistic scale, and back.
const eloScore = (elo) => 1 / (1 + Math.pow(10, -elo / 400));
const scoreElo = (s) => -400 * Math.log10(1 / s - 1);

// The score per game, its variance per game and the Elo difference with its 95% interval (normal
// approximation over the games' scores 1, 1/2 and 0).
function eloSummary({ wins, draws, losses }) {
    const n = wins + draws + losses;
    const s = (wins + draws / 2) / n;
    const variance = (wins * (1 - s) ** 2 + draws * (0.5 - s) ** 2 + losses * s ** 2) / n;
    const margin = 1.96 * Math.sqrt(variance / n);
    const clampScore = (x) => Math.min(Math.max(x, 1e-6), 1 - 1e-6);
    return { n, s, variance, elo: scoreElo(clampScore(s)), low: scoreElo(clampScore(s - margin)), high: scoreElo(clampScore(s + margin)) };
}

// The log-likelihood ratio of H1 against H0 after these games: the generalised SPRT with the score's
// variance estimated from the games themselves.
function sprtLlr(score, sprt) {
    let { n, s, variance } = eloSummary(score);
    if (n === 0) return 0;
    // While one kind of result is missing, half a game of each stands in for the variance, so that a run
    // of wins alone (a variance of 0) still decides.
    if (score.wins === 0 || score.draws === 0 || score.losses === 0)
        variance = eloSummary({ wins: score.wins + 0.5, draws: score.draws + 0.5, losses: score.losses + 0.5 }).variance;
    const s0 = eloScore(sprt.elo0), s1 = eloScore(sprt.elo1);
    return (n * (s1 - s0) * (2 * s - s0 - s1)) / (2 * variance);
}

function nodeCount(flag, text) {
    if (!/^[1-9]\d*$/.test(text)) usageError(`${flag} wants a positive number of nodes, got ${text}`);
    return parseInt(text, 10);
}

// How long an engine may take over a fixed-node move before it is called hung: the grace, and a
// millisecond for every hundred nodes (an engine slower than 100000 nodes a second counts as hung).
const nodesDeadline = (opts, nodes) => opts.hangGrace + nodes / 100;

function parseOption(text) {
    const eq = text.indexOf("=");
    if (eq <= 0) usageError(`an option is NAME=VALUE, got ${text}`);
    return [text.slice(0, eq), text.slice(eq + 1)];
}

function usageError(message) {
    console.error(`match.js: ${message}\n${USAGE}`);
    process.exit(2);
}

// chess.js and chessops live in node_modules beside this script; installed from the committed lock file
// if missing.
function loadChess() {
    const modules = path.join(HERE, "node_modules", "chess.js");
    if (!fs.existsSync(modules) || !fs.existsSync(path.join(HERE, "node_modules", "chessops"))) {
        const lock = fs.existsSync(path.join(HERE, "package-lock.json"));
        const args = lock ? ["ci", "--no-audit", "--no-fund"] : ["install", "--no-audit", "--no-fund", "chess.js"];
        const r = spawnSync("npm", args, { cwd: HERE, stdio: ["ignore", "inherit", "inherit"] });
        if (r.status !== 0) {
            console.error("match.js: npm could not install chess.js and chessops");
            process.exit(2);
        }
    }
    return require(modules).Chess;
}

// chessops (an ES module, installed with chess.js from the lock file) referees Chess960.
async function loadChessops() {
    const dir = path.join(HERE, "node_modules", "chessops", "dist", "esm");
    if (!fs.existsSync(dir)) {
        console.error("match.js: chessops is missing from tools/match/node_modules (npm ci installs it)");
        process.exit(2);
    }
    const load = (name) => import(require("url").pathToFileURL(path.join(dir, name)).href);
    const [core, fen, san] = await Promise.all([load("index.js"), load("fen.js"), load("san.js")]);
    return { ...core, parseFen: fen.parseFen, makeFen: fen.makeFen, makeSan: san.makeSan };
}

// Knight pairs on the five squares left after the bishops and the queen, by the numbering's last digit.
const KNIGHT_PAIRS = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]];

// White's first rank of Chess960 start position n (0-959) in the standard numbering: n mod 4 places the
// light-squared bishop (files b, d, f, h), the next base-4 digit the dark-squared one (a, c, e, g), the
// next base-6 digit the queen on the empty squares, the rest (0-9) the knights; rook, king and rook take
// the three squares left. 518 is RNBQKBNR.
function chess960Rank(n) {
    const rank = new Array(8).fill(null);
    const empty = () => rank.map((p, i) => (p ? -1 : i)).filter((i) => i >= 0);
    rank[2 * (n % 4) + 1] = "B";
    n = Math.floor(n / 4);
    rank[2 * (n % 4)] = "B";
    n = Math.floor(n / 4);
    rank[empty()[n % 6]] = "Q";
    n = Math.floor(n / 6);
    const free = empty();
    for (const k of KNIGHT_PAIRS[n]) rank[free[k]] = "N";
    empty().forEach((i, j) => (rank[i] = "RKR"[j]));
    return rank.join("");
}

// The start position's FEN, castling rights in Shredder-FEN letters (the rooks' files).
function chess960Fen(n) {
    const rank = chess960Rank(n);
    const files = [...rank].map((p, i) => (p === "R" ? "abcdefgh"[i] : "")).join("");
    const rights = [...files].reverse().join("");
    return `${rank.toLowerCase()}/pppppppp/8/8/8/8/PPPPPPPP/${rank} w ${rights.toUpperCase()}${rights} - 0 1`;
}

// The referee of a Chess960 game, with the part of chess.js's interface that the match uses. Moves are
// UCI texts in the Chess960 form (castling as the king taking its own rook).
class Chess960Game {
    constructor(ops, startFen) {
        this.ops = ops;
        this.startFen = startFen;
        this.pos = ops.Chess.fromSetup(ops.parseFen(startFen).unwrap()).unwrap();
        this.sans = [];
        this.headers = [];
        this.seen = new Map();
        this.note();
    }
    key() {
        return this.ops.makeFen(this.pos.toSetup()).split(" ").slice(0, 4).join(" ");
    }
    note() {
        const k = this.key();
        this.seen.set(k, (this.seen.get(k) || 0) + 1);
    }
    findMove(text) {
        if (!/^[a-h][1-8][a-h][1-8][nbrq]?$/.test(text)) return null;
        const move = this.ops.parseUci(text);
        if (!move || !this.pos.isLegal(move)) return null;
        const piece = this.pos.board.get(move.from), target = this.pos.board.get(move.to);
        const castle = piece.role === "king" && target !== undefined && target.role === "rook" && target.color === piece.color;
        return { move, castle };
    }
    move(found) {
        this.sans.push(this.ops.makeSan(this.pos, found.move));
        this.pos.play(found.move);
        this.note();
    }
    turn() { return this.pos.turn === "white" ? "w" : "b"; }
    fen() { return this.ops.makeFen(this.pos.toSetup()); }
    history() { return this.sans; }
    isCheckmate() { return this.pos.isCheckmate(); }
    isStalemate() { return this.pos.isStalemate(); }
    isInsufficientMaterial() { return this.pos.isInsufficientMaterial(); }
    isThreefoldRepetition() { return this.seen.get(this.key()) >= 3; }
    isDrawByFiftyMoves() { return this.pos.halfmoves >= 100 && !this.pos.isCheckmate(); }
    setHeader(name, value) { this.headers.push([name, value]); }
    pgn() {
        const tags = this.headers.map(([k, v]) => `[${k} "${String(v).replace(/["\\]/g, "\\$&")}"]`);
        const result = (this.headers.find(([k]) => k === "Result") || [null, "*"])[1];
        const words = this.sans.map((san, i) => (i % 2 === 0 ? `${i / 2 + 1}. ${san}` : san)).concat([result]);
        const lines = [];
        let line = "";
        for (const w of words) {
            if (line && line.length + 1 + w.length > 79) {
                lines.push(line);
                line = w;
            } else line = line ? `${line} ${w}` : w;
        }
        lines.push(line);
        return `${tags.join("\n")}\n\n${lines.join("\n")}`;
    }
}

function resolveEngine(name) {
    if (name.includes("/")) return path.resolve(name);
    const dirs = (process.env.PATH || "").split(":").concat(["/usr/games", "/usr/local/games"]);
    for (const d of dirs) {
        const p = path.join(d, name);
        try {
            fs.accessSync(p, fs.constants.X_OK);
            return p;
        } catch (e) {}
    }
    return null;
}

// One UCI engine process with a line reader. Every wait has a deadline, so a silent engine cannot
// stall the match.
class Engine {
    constructor(file, options) {
        this.file = file;
        this.options = options;
        this.name = path.basename(file);
        this.proc = null;
        this.ponders = false;
        this.nodes = null; // a fixed node count for every move instead of the clock
        this.stats = { hits: 0, misses: 0, early: 0 };
        this.moves = { count: 0, ms: 0, depth: 0, depthCount: 0, castlings: 0 };
        this.lastDepth = null; // the depth of the last info line with a score before the answer
    }

    start() {
        this.lines = [];
        this.waiter = null;
        this.exited = false;
        this.exitText = "";
        this.stderrTail = "";
        this.proc = spawn(this.file, [], { stdio: ["pipe", "pipe", "pipe"] });
        let pending = "";
        this.proc.stdout.on("data", (chunk) => {
            pending += chunk.toString("latin1");
            let nl;
            while ((nl = pending.indexOf("\n")) >= 0) {
                const line = pending.slice(0, nl).replace(/\r$/, "");
                pending = pending.slice(nl + 1);
                this.lines.push({ line, at: performanceNow() });
            }
            this.wake();
        });
        this.proc.stderr.on("data", (chunk) => {
            this.stderrTail = (this.stderrTail + chunk.toString("latin1")).slice(-2000);
        });
        this.proc.stdin.on("error", () => {}); // a dead engine's pipe; the exit handler reports it
        this.proc.on("error", (err) => this.markExited(`could not start: ${err.message}`));
        this.proc.on("exit", (code, signal) =>
            this.markExited(signal ? `killed by signal ${signal}` : `exited with status ${code}`));
    }

    markExited(text) {
        if (this.exited) return;
        this.exited = true;
        this.exitText = text;
        this.wake();
    }

    wake() {
        if (this.waiter) {
            const w = this.waiter;
            this.waiter = null;
            w();
        }
    }

    send(line) {
        if (!this.exited) this.proc.stdin.write(line + "\n");
    }

    // Waits for the first line that satisfies test. Resolves to { line, at }, or to { exited: true } or
    // { timeout: true }.
    async waitFor(test, timeoutMs) {
        const deadline = performanceNow() + timeoutMs;
        for (;;) {
            while (this.lines.length) {
                const entry = this.lines.shift();
                if (test(entry.line)) return entry;
            }
            if (this.exited) return { exited: true };
            const left = deadline - performanceNow();
            if (left <= 0) return { timeout: true };
            await new Promise((resolve) => {
                const timer = setTimeout(() => {
                    this.waiter = null;
                    resolve();
                }, left);
                this.waiter = () => {
                    clearTimeout(timer);
                    resolve();
                };
            });
        }
    }

    // Starts the process and runs the UCI handshake; returns an error text or null.
    async init() {
        this.start();
        this.send("uci");
        const options = new Set();
        const ok = await this.waitFor((l) => {
            const m = /^option name (.*?) type /.exec(l);
            if (m) options.add(m[1]);
            const id = /^id name (.*)$/.exec(l);
            if (id) this.name = id[1].trim();
            return l.trim() === "uciok";
        }, 10000);
        if (ok.exited) return `${this.exitText} before uciok`;
        if (ok.timeout) return "no uciok within 10 s";
        if (this.options.some(([k]) => k === "UCI_Chess960") && !options.has("UCI_Chess960"))
            return "no UCI_Chess960 option: it cannot play Chess960";
        // One thread and no opening book unless the caller says otherwise; each keeps its own table size.
        const wanted = new Map([["Threads", "1"], ["OwnBook", "false"]]);
        for (const [k, v] of this.options) wanted.set(k, v);
        for (const [k, v] of wanted) if (options.has(k)) this.send(`setoption name ${k} value ${v}`);
        return this.sync(10000);
    }

    async sync(timeoutMs) {
        this.send("isready");
        const r = await this.waitFor((l) => l.trim() === "readyok", timeoutMs);
        if (r.exited) return `${this.exitText} before readyok`;
        if (r.timeout) return `no readyok within ${timeoutMs / 1000} s`;
        return null;
    }

    // Kills the process and waits until it is gone, so that the next game starts a fresh one.
    async kill() {
        if (!this.proc || this.exited) return;
        this.proc.kill("SIGKILL");
        await this.waitFor(() => false, 5000);
    }

    async quit() {
        if (!this.proc || this.exited) return;
        this.send("quit");
        const r = await this.waitFor(() => false, 1000);
        if (!r.exited) await this.kill();
    }
}

function performanceNow() {
    return Number(process.hrtime.bigint() / 1000n) / 1000;
}

function readOpenings(file) {
    const lines = fs
        .readFileSync(file, "utf8")
        .split("\n")
        .map((l) => l.replace(/#.*/, "").trim())
        .filter((l) => l.length);
    if (!lines.length) usageError(`no opening lines in ${file}`);
    return lines.map((l) => l.split(/\s+/));
}

// The legal move that a coordinate text names, or null. The promotion letter must be given exactly
// when the move promotes, in lower case as UCI writes it.
function findMove(chess, text) {
    if (chess.findMove) return chess.findMove(text);
    const m = /^([a-h][1-8])([a-h][1-8])([nbrq]?)$/.exec(text);
    if (!m) return null;
    for (const move of chess.moves({ verbose: true })) {
        if (move.from === m[1] && move.to === m[2] && (move.promotion || "") === m[3]) return move;
    }
    return null;
}

// How a finished position ends the game, or null while it goes on.
function gameEnd(chess, maxPlies) {
    if (chess.isCheckmate()) return { result: chess.turn() === "w" ? "0-1" : "1-0", reason: "checkmate" };
    if (chess.isStalemate()) return { result: "1/2-1/2", reason: "stalemate" };
    if (chess.isInsufficientMaterial()) return { result: "1/2-1/2", reason: "insufficient material" };
    if (chess.isThreefoldRepetition()) return { result: "1/2-1/2", reason: "threefold repetition" };
    if (chess.isDrawByFiftyMoves()) return { result: "1/2-1/2", reason: "fifty-move rule" };
    if (chess.history().length >= maxPlies) return { result: "1/2-1/2", reason: "adjudicated: game too long" };
    return null;
}

const isBestmove = (l) => /^bestmove(\s|$)/.test(l);
// Waits for an engine's answer, noting the depth of its last scored info line on the way.
const answerOf = (e) => (l) => {
    const m = /^info depth (\d+) .*\bscore /.exec(l);
    if (m) e.lastDepth = parseInt(m[1], 10);
    return isBestmove(l);
};

// The clocks as a go command gives them, in whole milliseconds.
function clockWords(clock, white, black) {
    const ms = (t) => Math.max(0, Math.round(t));
    return `wtime ${ms(clock.w)} btime ${ms(clock.b)} winc ${white.clock.incMs} binc ${black.clock.incMs}`;
}

// A bestmove that a pondering engine has already sent, taken out of its lines; or null.
function takeEarlyAnswer(e) {
    const i = e.lines.findIndex((entry) => isBestmove(entry.line));
    if (i < 0) return null;
    const entry = e.lines[i];
    e.lines.splice(0, i + 1);
    return entry;
}

// Ends a ponder search whose move was not played: "stop" and its answer dropped, unless the search has
// answered already. Returns null, or the forfeit kind and text when the engine fails to answer.
async function abandonPonder(e, opts) {
    if (takeEarlyAnswer(e)) return null;
    e.send("stop");
    const r = await e.waitFor(isBestmove, opts.hangGrace);
    if (r.exited) return { kind: "crash", detail: `${e.name} ${e.exitText} after stop of a ponder search; ${e.stderrTail.trim()}` };
    if (r.timeout) {
        await e.kill();
        return { kind: "hang", detail: `${e.name} gave no bestmove ${opts.hangGrace} ms after stop of a ponder search` };
    }
    return null;
}

async function playGame(Chess, opts, white, black, opening, settings) {
    const chess = opening.chess960Fen ? new Chess960Game(Chess.chessops, opening.chess960Fen) : new Chess();
    const moves = [];
    for (const text of opening) {
        const move = findMove(chess, text);
        if (!move) throw new Error(`opening line ${opening.join(" ")}: ${text} is not legal`);
        chess.move(move);
        moves.push(text);
    }
    const clock = { w: white.clock.baseMs, b: black.clock.baseMs };
    const engines = { w: white, b: black };
    for (const side of ["w", "b"]) {
        const e = engines[side];
        if (!e.proc || e.exited) {
            const err = await e.init();
            if (err) return forfeit(chess, side, "crash", `${e.name}: ${err}`);
        }
        for (const [name, value] of settings.get(e) || []) e.send(`setoption name ${name} value ${value}`);
        e.send("ucinewgame");
        const err = await e.sync(10000);
        if (err) await e.kill();
        if (err) return forfeit(chess, side, err.includes("no readyok") ? "hang" : "crash", `${e.name}: ${err}`);
    }
    // The move each side is pondering on, while it ponders.
    const pondering = { w: null, b: null };
    const game = await playMoves(chess, opts, engines, clock, moves, pondering);
    // A ponder search still running when the game ends is stopped; a fault there is the engine's too.
    game.laterFaults = [];
    for (const side of ["w", "b"]) {
        if (!pondering[side]) continue;
        const fault = await abandonPonder(engines[side], opts);
        if (fault) game.laterFaults.push({ side, ...fault });
    }
    return game;
}

async function playMoves(chess, opts, engines, clock, moves, pondering) {
    const start = chess.startFen ? `fen ${chess.startFen}` : "startpos";
    for (;;) {
        const end = gameEnd(chess, opts.maxPlies);
        if (end) return { chess, ...end };
        const side = chess.turn();
        const e = engines[side];
        const ponderMove = pondering[side];
        pondering[side] = null;
        let answer, started;
        if (ponderMove !== null && ponderMove === moves[moves.length - 1]) {
            // The ponder hit: the clock runs from here, and an answer that came early is played at once.
            e.stats.hits += 1;
            started = performanceNow();
            const early = takeEarlyAnswer(e);
            if (early) {
                e.stats.early += 1;
                answer = { line: early.line, at: started };
            } else {
                e.send("ponderhit");
                answer = await e.waitFor(answerOf(e), clock[side] + opts.hangGrace);
            }
        } else {
            if (ponderMove !== null) {
                e.stats.misses += 1;
                const fault = await abandonPonder(e, opts);
                if (fault) return forfeit(chess, side, fault.kind, fault.detail);
            }
            e.lines = []; // nothing said before this move counts as its answer
            e.send(`position ${start}${moves.length ? " moves " + moves.join(" ") : ""}`);
            e.send(e.nodes !== null ? `go nodes ${e.nodes}` : `go ${clockWords(clock, engines.w, engines.b)}`);
            started = performanceNow();
            e.lastDepth = null;
            answer = await e.waitFor(answerOf(e), e.nodes !== null ? nodesDeadline(opts, e.nodes) : clock[side] + opts.hangGrace);
        }
        if (answer.exited) return forfeit(chess, side, "crash", `${e.name} ${e.exitText}; ${e.stderrTail.trim()}`);
        if (answer.timeout) {
            await e.kill();
            const late = e.nodes !== null ? `within ${nodesDeadline(opts, e.nodes)} ms of go nodes ${e.nodes}` : `${opts.hangGrace} ms past its flag`;
            return forfeit(chess, side, "hang", `${e.name} gave no bestmove ${late}`);
        }
        e.moves.count += 1;
        e.moves.ms += answer.at - started;
        if (e.lastDepth !== null) {
            e.moves.depth += e.lastDepth;
            e.moves.depthCount += 1;
        }
        if (e.nodes === null) {
            const used = answer.at - started;
            clock[side] -= used;
            if (clock[side] < 0) {
                return forfeit(chess, side, "loss on time", `${e.name} used ${used.toFixed(0)} ms, ${(-clock[side]).toFixed(0)} ms too many`);
            }
            clock[side] += e.clock.incMs;
        }
        const words = answer.line.trim().split(/\s+/);
        const text = words[1] || "";
        const move = findMove(chess, text);
        if (!move) return forfeit(chess, side, "illegal move", `${e.name} played "${text}" in ${chess.fen()}`);
        if (move.castle || /[kq]/.test(move.flags || "")) e.moves.castlings += 1;
        chess.move(move);
        moves.push(text);
        // Pondering starts on the move the engine named, if it is legal and the game goes on.
        const ponderText = words[2] === "ponder" ? words[3] || "" : "";
        if (e.ponders && ponderText && !gameEnd(chess, opts.maxPlies) && findMove(chess, ponderText)) {
            e.lines = [];
            e.send(`position ${start} moves ${moves.join(" ")} ${ponderText}`);
            e.send(`go ponder ${clockWords(clock, engines.w, engines.b)}`);
            pondering[side] = ponderText;
        }
    }
}

function forfeit(chess, side, kind, detail) {
    return { chess, result: side === "w" ? "0-1" : "1-0", reason: kind, forfeit: { side, kind, detail } };
}

async function main() {
    const opts = parseArgs(process.argv.slice(2));
    const Chess = loadChess();
    if (opts.variant === "chess960") Chess.chessops = await loadChessops();
    const enginePath = resolveEngine(opts.engine);
    const opponentPath = resolveEngine(opts.opponent);
    if (!enginePath || !fs.existsSync(enginePath)) usageError(`engine not found: ${opts.engine}`);
    if (!opponentPath) usageError(`opponent not found: ${opts.opponent} (apt-get install -y ${opts.opponent})`);
    const openings = opts.variant === "chess960" ? null : readOpenings(opts.openings);
    // One pair of processes for each game played at the same time.
    const pairs = [];
    for (let k = 0; k < Math.min(opts.concurrency, opts.games); ++k) {
        const engine = new Engine(enginePath, opts.engineOptions);
        const opponent = new Engine(opponentPath, opts.opponentOptions);
        engine.ponders = opts.ponder;
        engine.nodes = opts.nodes;
        engine.clock = opts.clock;
        opponent.clock = opts.opponentClock;
        opponent.nodes = opts.opponentNodes;
        for (const e of [engine, opponent]) {
            const err = await e.init();
            if (err) {
                console.error(`match.js: ${e.file}: ${err}`);
                process.exit(2);
            }
        }
        pairs.push({ engine, opponent });
    }
    const { engine, opponent } = pairs[0];
    const control = (e) => (e.nodes !== null ? `nodes ${e.nodes}` : e.clock.text);
    const controls = control(engine) === control(opponent) ? control(engine) : `${control(engine)} against ${control(opponent)}`;
    const score = { wins: 0, draws: 0, losses: 0 };
    const forfeits = { engine: [], opponent: [] };
    const pgn = [];
    const date = new Date().toISOString().slice(0, 10).replace(/-/g, ".");
    let nextGame = 0;
    let decision = null; // the SPRT's verdict, once it has one; no game starts after it

    async function playOne(g, { engine, opponent }) {
        const number = (opts.firstPosition + 337 * Math.floor(g / 2)) % 960;
        const opening = openings ? openings[Math.floor(g / 2) % openings.length] : Object.assign([], { chess960Fen: chess960Fen(number) });
        const engineWhite = g % 2 === 0;
        const [white, black] = engineWhite ? [engine, opponent] : [opponent, engine];
        const settings = new Map();
        let settingText = "";
        if (opts.cycleOption) {
            const { name, values } = opts.cycleOption;
            const value = values[g % values.length];
            settings.set(engine, [[name, value]]);
            settingText = ` [${name} ${value}]`;
        }
        const game = await playGame(Chess, opts, white, black, opening, settings);
        const engineResult =
            game.result === "1/2-1/2" ? "draw" : (game.result === "1-0") === engineWhite ? "win" : "loss";
        score[engineResult === "win" ? "wins" : engineResult === "draw" ? "draws" : "losses"] += 1;
        if (game.forfeit) {
            const whose = (game.forfeit.side === "w") === engineWhite ? "engine" : "opponent";
            forfeits[whose].push({ game: g + 1, ...game.forfeit });
        }
        // A fault after the result (a ponder search that would not stop) leaves the result as it is.
        for (const f of game.laterFaults || []) {
            const whose = (f.side === "w") === engineWhite ? "engine" : "opponent";
            forfeits[whose].push({ game: g + 1, ...f });
        }
        const c = game.chess;
        c.setHeader("Event", openings ? "Zephalin match" : `Zephalin match, Chess960 position ${number}`);
        c.setHeader("Site", "local");
        c.setHeader("Date", date);
        c.setHeader("Round", String(g + 1));
        c.setHeader("White", white.name);
        c.setHeader("Black", black.name);
        c.setHeader("Result", game.result);
        const clockless = white.nodes !== null && black.nodes !== null;
        // Clocks that differ (time odds) are named for each side; TimeControl then says "?".
        const controlOf = (e) => `${e.clock.baseMs / 1000}+${e.clock.incMs / 1000}`;
        const timed = new Set([white, black].filter((e) => e.nodes === null).map(controlOf));
        c.setHeader("TimeControl", clockless ? "-" : timed.size === 1 ? [...timed][0] : "?");
        if (timed.size > 1) {
            c.setHeader("WhiteTimeControl", controlOf(white));
            c.setHeader("BlackTimeControl", controlOf(black));
        }
        if (white.nodes !== null) c.setHeader("WhiteFixedNodes", String(white.nodes));
        if (black.nodes !== null) c.setHeader("BlackFixedNodes", String(black.nodes));
        c.setHeader("Termination", game.forfeit ? `forfeit: ${game.reason}` : game.reason);
        if (!openings) {
            c.setHeader("Variant", "Chess960");
            c.setHeader("SetUp", "1");
            c.setHeader("FEN", c.startFen);
        }
        pgn[g] = c.pgn() + "\n"; // chess.js ends the move text with the result
        let sprtText = "";
        if (opts.sprt) {
            const llr = sprtLlr(score, opts.sprt);
            sprtText = ` [LLR ${llr.toFixed(2)}]`;
            if (!decision && llr >= opts.sprt.upper) decision = { h: "H1", llr };
            if (!decision && llr <= opts.sprt.lower) decision = { h: "H0", llr };
        }
        if (!opts.quiet) {
            const line = `game ${g + 1}${settingText}: ${white.name} - ${black.name} ${game.result} (${game.reason}, ${c.history().length} plies)${sprtText}`;
            console.log(game.forfeit ? `${line}: ${game.forfeit.detail}` : line);
        }
    }

    await Promise.all(pairs.map(async (pair) => {
        while (nextGame < opts.games && !decision) await playOne(nextGame++, pair);
    }));
    const played = score.wins + score.draws + score.losses;
    fs.writeFileSync(opts.pgn, pgn.filter((t) => t !== undefined).join("\n"));
    for (const pair of pairs) {
        await pair.engine.quit();
        await pair.opponent.quit();
    }

    console.log(`${engine.name} vs ${opponent.name}, ${played} games at ${controls}${opts.ponder ? ", pondering" : ""}${openings ? "" : ", Chess960"}`);
    console.log(`${engine.name}: ${score.wins} wins, ${score.draws} draws, ${score.losses} losses`);
    const elo = eloSummary(score);
    console.log(`score ${(100 * elo.s).toFixed(1)}%, Elo ${elo.elo.toFixed(1)} (95%: ${elo.low.toFixed(1)} to ${elo.high.toFixed(1)})`);
    if (opts.sprt) {
        const { elo0, elo1, alpha, beta, lower, upper } = opts.sprt;
        const llr = sprtLlr(score, opts.sprt);
        const verdict = decision ? `${decision.h} accepted` : "no decision";
        console.log(`SPRT elo0 ${elo0} elo1 ${elo1} alpha ${alpha} beta ${beta}: LLR ${llr.toFixed(2)} (bounds ${lower.toFixed(2)}, ${upper.toFixed(2)}), ${verdict}`);
    }
    for (const [who, e] of [["engine", engine], ["opponent", opponent]]) {
        const counts = FORFEITS.map((k) => `${k} ${forfeits[who].filter((f) => f.kind === k).length}`);
        console.log(`forfeits by ${e.name}: ${counts.join(", ")}`);
        for (const f of forfeits[who]) console.log(`  game ${f.game}: ${f.kind}: ${f.detail}`);
    }
    for (const [who, side] of [["engine", "engine"], ["opponent", "opponent"]]) {
        const m = { count: 0, ms: 0, depth: 0, depthCount: 0, castlings: 0 };
        for (const pair of pairs) for (const k of Object.keys(m)) m[k] += pair[side].moves[k];
        if (m.count === 0) continue;
        const depth = m.depthCount ? (m.depth / m.depthCount).toFixed(2) : "-";
        console.log(`moves by the ${who}: ${m.count}, ${(m.ms / m.count).toFixed(1)} ms and depth ${depth} on average, ${m.castlings} castlings`);
    }
    if (opts.ponder) {
        const st = { hits: 0, misses: 0, early: 0 };
        for (const pair of pairs) for (const k of Object.keys(st)) st[k] += pair.engine.stats[k];
        console.log(`ponder by ${engine.name}: hits ${st.hits}, misses ${st.misses}, answers before the hit ${st.early}`);
    }
    console.log(`games written to ${opts.pgn}`);
    process.exit(opts.failOnForfeit && forfeits.engine.length ? 1 : 0);
}

// The Chess960 numbering and referee, for the runner's tests; the engine process, the referee's move
// lookup and game end, for the self-play of tools/wdl.
module.exports = { chess960Rank, chess960Fen, Chess960Game, loadChessops, Engine, loadChess, findMove, gameEnd };

if (require.main === module) {
    main().catch((err) => {
        console.error(`match.js: ${err.stack || err}`);
        process.exit(2);
    });
}
