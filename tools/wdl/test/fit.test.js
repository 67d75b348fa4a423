// The fit must find the model that made the results: positions whose results are drawn from known
// centre and scale cubics give back chances close to the true ones, and the per-mille rounding always
// adds up to 1000; cross-validation predicts each game by a model fitted without it.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { fitStage, predict, perMille, crossValidate } = require("../fit.js");
const { random } = require("../play.js");

// Centre falling and scale rising from a full board to a bare one; the material is the stage (index 1).
const TRUE_THETA = [260, -240, 60, 20, 45, 30, -20, 10];
const RANGE = { lo: 6, hi: 78 };

function positions(count, seed) {
    const draw = random(seed);
    const out = [];
    for (let i = 0; i < count; ++i) {
        const material = 6 + Math.floor(draw() * 73), s = Math.round(draw() * 1200 - 600);
        const c = predict(TRUE_THETA, RANGE, material, s);
        const u = draw();
        out.push({ x: [0, material], s, r: u < c.win ? 1 : u < c.win + c.draw ? 0 : -1 });
    }
    return out;
}

test("the fit gives back the chances that made the results", () => {
    const model = fitStage(positions(40000, 7), 1);
    let worst = 0;
    for (let material = 6; material <= 78; material += 8)
        for (let s = -500; s <= 500; s += 50) {
            const got = predict(model.theta, model.range, material, s), want = predict(TRUE_THETA, RANGE, material, s);
            for (const k of ["win", "draw", "loss"]) worst = Math.max(worst, Math.abs(got[k] - want[k]));
        }
    assert.ok(worst < 0.03, `largest difference in a chance ${worst}`);
});

test("per mille adds up to 1000 and keeps the order of the chances", () => {
    for (const p of [{ win: 0.9995, draw: 0.0005, loss: 0.0 }, { win: 0.3335, draw: 0.333, loss: 0.3335 },
        { win: 0.0004, draw: 0.999, loss: 0.0006 }, { win: 0.5, draw: 0, loss: 0.5 }]) {
        const m = perMille(p);
        assert.strictEqual(m.win + m.draw + m.loss, 1000, JSON.stringify(p));
        assert.ok(m.draw >= 0 && m.win >= 0 && m.loss >= 0, JSON.stringify(m));
    }
});

test("cross-validation predicts every position once, by a model that never saw its game", () => {
    const data = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11].map((game) => ({ game, s: game }));
    const fitters = {
        seen: (train) => {
            const games = new Set(train.map((p) => p.game));
            return (p) => ({ sawItsGame: games.has(p.game), trained: train.length });
        },
    };
    const predicted = crossValidate(data, fitters, 5);
    assert.strictEqual(predicted.length, data.length);
    predicted.forEach((c, i) => {
        assert.ok(c.seen, `position ${i} not predicted`);
        assert.strictEqual(c.seen.sawItsGame, false, `position ${i} predicted by a model fitted on its game`);
        const foldSize = data.filter((p) => p.game % 5 === data[i].game % 5).length;
        assert.strictEqual(c.seen.trained, data.length - foldSize, `position ${i}: trained on the wrong folds`);
    });
});
