// The win/draw/loss model and its fit. For a score s (centipawns, the side to move's view) in a position
// whose game stage is x (the ply, or the material left), the model says
//     win  = logistic((s - a) / b),  loss = logistic((-s - a) / b),  draw = 1 - win - loss,
// where a and b are cubic polynomials of t = clamp(x, lo, hi) / hi. The eight coefficients are fitted by
// maximum likelihood (Newton's method). The check is a five-fold cross-validation by game: game number
// mod 5 is its fold, and each fold is predicted by models fitted on the other four, so every position is
// predicted by a model that never saw its game. The pooled predictions give the log loss, against a model
// that sees only the score's sign (fitted on the same four folds), and the predicted against the observed
// shares of results in bins of the predicted win chance. The constants the engine takes are fitted on
// all the games.
"use strict";

const FOLDS = 5; // a game's fold is its number mod FOLDS
const MIN_BIN_POSITIONS = 200;
const STAGES = {
    ply: { index: 0, name: "ply", what: "plies from the start" },
    material: { index: 1, name: "material", what: "material on the board (pawn 1, knight and bishop 3, rook 5, queen 9)" },
};

const logistic = (u) => 1 / (1 + Math.exp(-u));

// One position per move with a centipawn score: stage values, score, the result for the side to move
// (1 win, 0 draw, -1 loss) and the game. Mate scores are left to the engine's fixed rule and counted apart.
function positions(games) {
    const data = [];
    let mates = 0, mateRight = 0;
    for (const g of games) {
        const white = g.result === "1-0" ? 1 : g.result === "0-1" ? -1 : 0;
        for (const [ply, material, kind, score] of g.records) {
            const result = ply % 2 === 0 ? white : -white;
            if (kind === "m") {
                mates += 1;
                if (result === (score > 0 ? 1 : -1)) mateRight += 1;
                continue;
            }
            data.push({ x: [ply, material], s: score, r: result, game: g.game });
        }
    }
    return { data, mates, mateRight };
}

// Cross-validation by game: for each fold, every model of `fitters` (name -> function of the training
// positions returning a function of a position giving its chances) is fitted on the other folds and
// predicts the fold's positions. Returns, per position, the chances each model gave it out of fold.
function crossValidate(data, fitters, folds = FOLDS) {
    const predicted = data.map(() => ({}));
    for (let k = 0; k < folds; ++k) {
        const train = data.filter((p) => p.game % folds !== k);
        for (const [name, fitter] of Object.entries(fitters)) {
            const chances = fitter(train);
            data.forEach((p, i) => {
                if (p.game % folds === k) predicted[i][name] = chances(p);
            });
        }
    }
    return predicted;
}

function percentile(values, q) {
    const sorted = [...values].sort((p, q) => p - q);
    return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

const poly = (c, t) => ((c[3] * t + c[2]) * t + c[1]) * t + c[0];

// The model's three chances for a position, with the stage range [lo, hi].
function predict(theta, range, x, s) {
    const t = Math.min(Math.max(x, range.lo), range.hi) / range.hi;
    const a = poly(theta.slice(0, 4), t), b = poly(theta.slice(4), t);
    const win = logistic((s - a) / b), loss = logistic((-s - a) / b);
    return { win, draw: 1 - win - loss, loss, a, b };
}

// Minus the mean log-likelihood of the results and its gradient in the eight coefficients; Infinity
// where the model leaves no room for a draw or the scale is not positive.
function objective(theta, range, data, stage) {
    const grad = new Array(8).fill(0);
    let sum = 0;
    for (const p of data) {
        const t = Math.min(Math.max(p.x[stage], range.lo), range.hi) / range.hi;
        const a = poly(theta.slice(0, 4), t), b = poly(theta.slice(4), t);
        if (!(b > 0) || !(a > 0)) return { value: Infinity, grad };
        const u = (p.s - a) / b, v = (-p.s - a) / b;
        const su = logistic(u), sv = logistic(v);
        let dLdu = 0, dLdv = 0, logp;
        if (p.r === 1) {
            logp = Math.log(su);
            dLdu = 1 - su;
        } else if (p.r === -1) {
            logp = Math.log(sv);
            dLdv = 1 - sv;
        } else {
            const pd = 1 - su - sv;
            if (!(pd > 0)) return { value: Infinity, grad };
            logp = Math.log(pd);
            dLdu = (-su * (1 - su)) / pd;
            dLdv = (-sv * (1 - sv)) / pd;
        }
        sum -= logp;
        // du/da = dv/da = -1/b; du/db = -u/b, dv/db = -v/b.
        const dA = -(dLdu + dLdv) / b, dB = -(dLdu * u + dLdv * v) / b;
        let tk = 1;
        for (let k = 0; k < 4; ++k, tk *= t) {
            grad[k] -= dA * tk;
            grad[4 + k] -= dB * tk;
        }
    }
    return { value: sum / data.length, grad: grad.map((g) => g / data.length) };
}

// Newton's method on the gradient, the Hessian taken by central differences of it, with a backtracking
// line search (a step into a region the model cannot take, an Infinity, is halved too). Where the
// Hessian does not point downhill, a step along minus the gradient.
function minimise(f, x0, iterations = 100) {
    const n = x0.length;
    let x = [...x0], fx = f(x);
    for (let it = 0; it < iterations; ++it) {
        const g = fx.grad;
        const H = [];
        for (let i = 0; i < n; ++i) {
            const h = 1e-4 * Math.max(1, Math.abs(x[i]));
            const up = f(x.map((v, k) => (k === i ? v + h : v))), down = f(x.map((v, k) => (k === i ? v - h : v)));
            H.push(up.grad.map((gu, j) => (gu - down.grad[j]) / (2 * h)));
        }
        for (let i = 0; i < n; ++i)
            for (let j = 0; j < i; ++j) H[i][j] = H[j][i] = (H[i][j] + H[j][i]) / 2;
        let d = solve(H, g.map((v) => -v));
        let slope = d ? d.reduce((s, di, i) => s + di * g[i], 0) : 0;
        if (!d || !(slope < 0)) {
            const norm = Math.hypot(...g) || 1;
            d = g.map((v) => -v / norm);
            slope = -norm;
        }
        let step = 1, next;
        for (;;) {
            next = f(x.map((xi, i) => xi + step * d[i]));
            if (next.value <= fx.value + 1e-4 * step * slope) break;
            step /= 2;
            if (step < 1e-10) return x;
        }
        x = x.map((xi, i) => xi + step * d[i]);
        const gain = fx.value - next.value;
        fx = next;
        if (gain < 1e-13) break;
    }
    return x;
}

// The solution of A x = b by Gaussian elimination with partial pivoting; null for a singular A.
function solve(A, b) {
    const n = b.length;
    const M = A.map((row, i) => [...row, b[i]]);
    for (let c = 0; c < n; ++c) {
        let p = c;
        for (let r = c + 1; r < n; ++r) if (Math.abs(M[r][c]) > Math.abs(M[p][c])) p = r;
        if (Math.abs(M[p][c]) < 1e-300) return null;
        [M[c], M[p]] = [M[p], M[c]];
        for (let r = c + 1; r < n; ++r) {
            const k = M[r][c] / M[c][c];
            for (let j = c; j <= n; ++j) M[r][j] -= k * M[c][j];
        }
    }
    const x = new Array(n).fill(0);
    for (let r = n - 1; r >= 0; --r) {
        let s = M[r][n];
        for (let j = r + 1; j < n; ++j) s -= M[r][j] * x[j];
        x[r] = s / M[r][r];
    }
    return x;
}

// The cubic through points (t, value) with these weights that has the least weighted squared error.
function leastSquaresCubic(points) {
    const A = Array.from({ length: 4 }, () => new Array(4).fill(0)), b = new Array(4).fill(0);
    for (const { t, value, weight } of points) {
        const powers = [1, t, t * t, t * t * t];
        for (let i = 0; i < 4; ++i) {
            b[i] += weight * powers[i] * value;
            for (let j = 0; j < 4; ++j) A[i][j] += weight * powers[i] * powers[j];
        }
    }
    return solve(A, b);
}

const STARTING_BINS = 16;

function fitStage(fit, stage) {
    const xs = fit.map((p) => p.x[stage]);
    const range = { lo: Math.round(percentile(xs, 0.01)), hi: Math.round(percentile(xs, 0.99)) };
    const tOf = (x) => Math.min(Math.max(x, range.lo), range.hi) / range.hi;
    // A start near the optimum, for a likelihood that is not convex: a constant centre and scale fitted
    // in each of STARTING_BINS stretches of the stage with as many positions each, and the cubics through
    // them. A stretch whose results the score separates perfectly wants a scale near 0; it is held to 5.
    const sorted = [...fit].sort((p, q) => p.x[stage] - q.x[stage]);
    const centres = [], scales = [];
    let stretchLoss = 0;
    for (let k = 0; k < STARTING_BINS; ++k) {
        const part = sorted.slice(Math.floor((k * sorted.length) / STARTING_BINS), Math.floor(((k + 1) * sorted.length) / STARTING_BINS));
        if (!part.length) continue;
        const constant = (c) => {
            const r = objective([c[0], 0, 0, 0, c[1], 0, 0, 0], { lo: 0, hi: 1 }, part.map((p) => ({ ...p, x: [1, 1] })), 0);
            return { value: r.value, grad: [r.grad[0], r.grad[4]] };
        };
        const flat = minimise(constant, [100, 100]);
        stretchLoss += (constant(flat).value * part.length) / fit.length;
        const t = part.reduce((sum, p) => sum + tOf(p.x[stage]), 0) / part.length;
        centres.push({ t, value: flat[0], weight: part.length });
        scales.push({ t, value: Math.max(flat[1], 5), weight: part.length });
    }
    const f = (theta) => objective(theta, range, fit, stage);
    const through = [...leastSquaresCubic(centres), ...leastSquaresCubic(scales)];
    // The cubics through the stretches may leave the region the model can take (a scale below 0 where a
    // stretch wants it near 0): the start is then moved from them towards flat ones until it is inside.
    const mean = (list) => list.reduce((s, e) => s + e.value * e.weight, 0) / list.reduce((s, e) => s + e.weight, 0);
    const flat = [mean(centres), 0, 0, 0, mean(scales), 0, 0, 0];
    let start = through;
    for (let share = 0.9; !Number.isFinite(f(start).value) && share > 0.01; share *= 0.9)
        start = through.map((v, i) => share * v + (1 - share) * flat[i]);
    if (!Number.isFinite(f(start).value)) start = flat;
    return { stage, range, theta: minimise(f, start), stretchLoss };
}

// Rounded to per mille as the engine does: win and loss rounded, draw the rest.
function perMille(p) {
    let win = Math.round(1000 * p.win), loss = Math.round(1000 * p.loss);
    if (win + loss > 1000) loss = 1000 - win;
    return { win, draw: 1000 - win - loss, loss };
}

function logLoss(data, chances) {
    let sum = 0;
    for (const p of data) {
        const c = chances(p);
        const q = p.r === 1 ? c.win : p.r === -1 ? c.loss : c.draw;
        sum -= Math.log(Math.max(q, 1e-6));
    }
    return sum / data.length;
}

// What the fit games' results were, for each sign of the score: the best a model that sees only the sign
// can say.
function signModel(fit) {
    const counts = { 1: [0, 0, 0], 0: [0, 0, 0], "-1": [0, 0, 0] };
    for (const p of fit) counts[Math.sign(p.s)][1 - p.r] += 1;
    const model = {};
    for (const [sign, [w, d, l]] of Object.entries(counts)) {
        const n = w + d + l || 1;
        model[sign] = { win: w / n, draw: d / n, loss: l / n, n: w + d + l };
    }
    return model;
}

// Bins of predicted win chance a tenth wide, a bin with fewer than MIN_BIN_POSITIONS positions merged
// into the next (the last into the one before). Each bin gives its positions and games, the mean
// predicted and the observed shares of wins, draws and losses, and how far the observed shares could
// be off by chance: the largest half-width of their 95% intervals from resampling the games (a game's
// positions are not independent of each other, games are).
function calibration(check, chances, seed = 2) {
    const tenthOf = check.map((p) => Math.min(9, Math.floor(chances(p).win * 10)));
    const perTenth = new Array(10).fill(0);
    for (const t of tenthOf) perTenth[t] += 1;
    const bins = []; // [from tenth, to tenth)
    for (let t = 0; t < 10; ++t) {
        if (!perTenth[t]) continue;
        const last = bins[bins.length - 1];
        if (last && last.n < MIN_BIN_POSITIONS) {
            last.to = t + 1;
            last.n += perTenth[t];
        } else bins.push({ from: t, to: t + 1, n: perTenth[t] });
    }
    if (bins.length > 1 && bins[bins.length - 1].n < MIN_BIN_POSITIONS) {
        const last = bins.pop();
        bins[bins.length - 1].to = last.to;
        bins[bins.length - 1].n += last.n;
    }
    const binOf = (t) => bins.findIndex((b) => t >= b.from && t < b.to);
    const rows = bins.map((b) => ({ from: b.from / 10, to: b.to / 10, n: 0, p: [0, 0, 0], games: new Map() }));
    check.forEach((p, i) => {
        const row = rows[binOf(tenthOf[i])], c = chances(p);
        row.n += 1;
        row.p[0] += c.win;
        row.p[1] += c.draw;
        row.p[2] += c.loss;
        const g = row.games.get(p.game) || [0, 0, 0];
        g[1 - p.r] += 1;
        row.games.set(p.game, g);
    });
    let state = seed;
    const draw = () => (state = (state * 1103515245 + 12345) % 2147483648) / 2147483648;
    return rows.map((row) => {
        const games = [...row.games.values()];
        const shares = (list) => {
            const sum = [0, 0, 0];
            for (const g of list) for (let k = 0; k < 3; ++k) sum[k] += g[k];
            const n = sum[0] + sum[1] + sum[2];
            return sum.map((v) => v / n);
        };
        const samples = [[], [], []];
        for (let k = 0; k < 1000; ++k) {
            const s = shares(games.map(() => games[Math.floor(draw() * games.length)]));
            for (let j = 0; j < 3; ++j) samples[j].push(s[j]);
        }
        const spread = Math.max(...samples.map((list) => {
            list.sort((x, y) => x - y);
            return (list[974] - list[25]) / 2;
        }));
        return { from: row.from, to: row.to, n: row.n, games: games.length, predicted: row.p.map((v) => v / row.n), observed: shares(games), spread };
    });
}

// The log loss of model q minus that of model p over these positions, with its 95% interval from
// resampling their games (positions of one game are not independent, games are).
function lossDifference(check, p, q, seed = 1) {
    const byGame = new Map();
    for (const x of check) {
        const c1 = p(x), c2 = q(x);
        const pick = (c) => Math.max(x.r === 1 ? c.win : x.r === -1 ? c.loss : c.draw, 1e-6);
        const e = byGame.get(x.game) || { n: 0, d: 0 };
        e.n += 1;
        e.d += Math.log(pick(c1)) - Math.log(pick(c2));
        byGame.set(x.game, e);
    }
    const games = [...byGame.values()];
    const mean = (list) => list.reduce((s, e) => s + e.d, 0) / list.reduce((s, e) => s + e.n, 0);
    let state = seed;
    const draw = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
    const samples = [];
    for (let k = 0; k < 2000; ++k) samples.push(mean(games.map(() => games[Math.floor(draw() * games.length)])));
    samples.sort((a, b) => a - b);
    return { diff: mean(games), low: samples[50], high: samples[1949] };
}

const pct = (v) => (100 * v).toFixed(1).padStart(5);
const fixed = (v, d) => v.toFixed(d);

function fitAll(games) {
    const { data, mates, mateRight } = positions(games);
    const out = [];
    out.push(`games: ${games.length} (${data.length} positions with a centipawn score), in ${FOLDS} folds by game number mod ${FOLDS}`);
    const results = { "1-0": 0, "1/2-1/2": 0, "0-1": 0 };
    for (const g of games) results[g.result] += 1;
    out.push(`results: White won ${results["1-0"]}, drew ${results["1/2-1/2"]}, lost ${results["0-1"]}`);
    out.push(`positions with a mate score (the fixed rule, not fitted): ${mates}, of which the side the score favours won ${mateRight}`);
    const fitters = { sign: (train) => {
        const sign = signModel(train);
        return (p) => sign[Math.sign(p.s)];
    } };
    for (const st of Object.values(STAGES))
        fitters[st.name] = (train) => {
            const m = fitStage(train, st.index);
            return (p) => predict(m.theta, m.range, p.x[st.index], p.s);
        };
    const oof = crossValidate(data, fitters);
    data.forEach((p, i) => (p.oof = oof[i]));
    const outOfFold = (name) => (p) => p.oof[name];
    const foldLoss = (name) => [...Array(FOLDS).keys()].map((k) => logLoss(data.filter((p) => p.game % FOLDS === k), outOfFold(name)));
    // The constants the engine takes: both stages fitted on all the games.
    const fits = Object.values(STAGES).map((st) => {
        const m = fitStage(data, st.index);
        const chances = (p) => predict(m.theta, m.range, p.x[st.index], p.s);
        return { ...m, st, chances, allLoss: logLoss(data, chances), cvLoss: logLoss(data, outOfFold(st.name)), folds: foldLoss(st.name) };
    });
    const sign = signModel(data);
    out.push("");
    out.push("log loss (nats a position, lower is better):   out of fold (each fold:               )  fitted on all");
    const row = (label, cv, folds, all) => `  ${label.padEnd(44)} ${fixed(cv, 4)}  (${folds.map((v) => fixed(v, 4)).join(" ")})  ${fixed(all, 4)}`;
    for (const f of fits) out.push(row(`model over the ${f.st.name} (clamped ${f.range.lo}..${f.range.hi})`, f.cvLoss, f.folds, f.allLoss));
    out.push(row("sign of the score only", logLoss(data, outOfFold("sign")), foldLoss("sign"), logLoss(data, (p) => sign[Math.sign(p.s)])));
    for (const f of fits) out.push(`  a constant centre and scale in each of ${STARTING_BINS} stretches of the ${f.st.name.padEnd(8)} ${fixed(f.stretchLoss, 4)} (all games)`);
    out.push("  (the sign-only model predicts, for a positive, zero or negative score, the shares of wins, draws");
    out.push("  and losses the training games had at scores of that sign; over all the games:");
    for (const s of ["1", "0", "-1"])
        out.push(`    ${s.padStart(2)}: win ${pct(sign[s].win)}%  draw ${pct(sign[s].draw)}%  loss ${pct(sign[s].loss)}%  (${sign[s].n} positions)`);
    out.push("  )");
    const best = fits.reduce((p, q) => (q.cvLoss < p.cvLoss ? q : p));
    const other = fits.find((f) => f !== best);
    const d = lossDifference(data, outOfFold(best.st.name), outOfFold(other.st.name));
    out.push(`  ${other.st.name} minus ${best.st.name}, out of fold: ${fixed(d.diff, 4)} (95% over the games: ${fixed(d.low, 4)} to ${fixed(d.high, 4)})`);
    const s = lossDifference(data, outOfFold(best.st.name), outOfFold("sign"));
    out.push(`  sign only minus ${best.st.name}, out of fold: ${fixed(s.diff, 4)} (95% over the games: ${fixed(s.low, 4)} to ${fixed(s.high, 4)})`);
    out.push("");
    out.push(`lower out-of-fold log loss: the model over the ${best.st.name} (${best.st.what}), by ${fixed(d.diff, 4)};`);
    out.push(`the difference ${d.low > 0 ? "is" : "is not"} beyond chance at 95% over the games`);
    out.push("");
    for (const f of [best, other]) {
        out.push(`calibration of the ${f.st.name} model out of fold, all ${games.length} games (per cent):`);
        out.push("  predicted win   positions  games   predicted W/D/L        observed W/D/L       largest gap  chance (95%)");
        let worst = 0;
        for (const row of calibration(data, outOfFold(f.st.name))) {
            const gap = Math.max(...[0, 1, 2].map((k) => Math.abs(row.predicted[k] - row.observed[k])));
            worst = Math.max(worst, gap);
            out.push(`  ${row.from.toFixed(1)} to ${row.to.toFixed(1)}    ${String(row.n).padStart(9)}  ${String(row.games).padStart(5)}   ${row.predicted.map(pct).join(" ")}      ${row.observed.map(pct).join(" ")}      ${pct(gap)}       ${pct(row.spread)}`);
        }
        out.push(`  largest gap in any bin: ${pct(worst).trim()} points; the last column is the largest half-width of the`);
        out.push("  observed shares' 95% intervals, resampling the games");
        out.push("");
    }
    out.push("examples, fitted on all the games (per mille, win draw loss):");
    for (const f of [best, other])
        for (const x of f.st.index === 0 ? [20, 60, 120] : [70, 45, 20]) {
            const cells = [0, 50, 100, 200, 400].map((s) => {
                const w = perMille(predict(f.theta, f.range, x, s));
                return `${s}: ${w.win} ${w.draw} ${w.loss}`;
            });
            out.push(`  ${f.st.name} ${x}: ${cells.join(",  ")}`);
        }
    out.push("");
    const list = (c) => c.map((v) => v.toPrecision(8)).join(", ");
    for (const f of [best, other]) {
        const name = f.st.name.toUpperCase();
        out.push(`for src/shell/wdl.cpp, over the ${f.st.name}${f === best ? " (the lower out-of-fold log loss)" : ""}, fitted on all ${games.length} games:`);
        out.push(`constexpr int WDL_${name}_MIN = ${f.range.lo}, WDL_${name}_MAX = ${f.range.hi};`);
        out.push(`constexpr double WDL_CENTRE[4] = {${list(f.theta.slice(0, 4))}};`);
        out.push(`constexpr double WDL_SCALE[4] = {${list(f.theta.slice(4))}};`);
    }
    return out.join("\n") + "\n";
}

module.exports = { fitAll, fitStage, predict, perMille, crossValidate };
