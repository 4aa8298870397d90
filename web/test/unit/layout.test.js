// Fitting the stage into the window and the click step's hit box.
import test from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.js';

const { fitStage, inHitBox, hitBoxRect } = load(['layout.js'], ['fitStage', 'inHitBox', 'hitBoxRect']);

test('the stage keeps 1:1 when it fits and shrinks, centred, when it does not', () => {
  assert.deepEqual(fitStage({ width: 800, height: 600 }, { width: 1000, height: 700 }),
    { scale: 1, width: 800, height: 600, left: 100, top: 50 });
  const phone = fitStage({ width: 1024, height: 768 }, { width: 390, height: 790 });
  assert.equal(phone.scale, 390 / 1024);
  assert.equal(phone.width, 390);
  assert.equal(phone.left, 0);
  assert.ok(Math.abs(phone.top - (790 - 768 * phone.scale) / 2) < 1e-9);
  const wide = fitStage({ width: 1000, height: 500 }, { width: 4000, height: 250 });
  assert.equal(wide.scale, 0.5);
  assert.equal(wide.left, 1750);
  assert.equal(fitStage({ width: 100, height: 100 }, { width: 0, height: 0 }).scale, 0.05);
});

test('the hit box is open, 25 by 15 video pixels either side at 1:1', () => {
  const spot = { x: 100, y: 100 };
  /** @type {[number, number, boolean][]} */
  const cases = [[100, 100, true], [124, 114, true], [76, 86, true], [125, 100, false], [75, 100, false],
    [100, 115, false], [100, 85, false], [124.9, 114.9, true]];
  for (const [x, y, hit] of cases) assert.equal(inHitBox(spot, { x, y }, 1, 'mouse'), hit, `${x},${y}`);
});

test('the hit box scales with the stage but never below the least target', () => {
  const spot = { x: 0, y: 0 };
  // At half size the box is 12.5 x 7.5 either side, but a mouse gets at least 24 px: 12 either side.
  assert.equal(inHitBox(spot, { x: 12.4, y: 0 }, 0.5, 'mouse'), true);
  assert.equal(inHitBox(spot, { x: 12.6, y: 0 }, 0.5, 'mouse'), false);
  assert.equal(inHitBox(spot, { x: 0, y: 11.9 }, 0.5, 'mouse'), true);
  assert.equal(inHitBox(spot, { x: 0, y: 12.1 }, 0.5, 'mouse'), false);
  // A finger gets 44 px.
  assert.equal(inHitBox(spot, { x: 21.9, y: 21.9 }, 0.5, 'touch'), true);
  assert.equal(inHitBox(spot, { x: 22.1, y: 0 }, 0.5, 'touch'), false);
  // Enlarged, the recorded box grows with it.
  assert.equal(inHitBox(spot, { x: 49, y: 29 }, 2, 'touch'), true);
  const r = hitBoxRect({ x: 200, y: 100 }, 0.5, 'touch');
  assert.deepEqual(r, { left: 156, top: 56, width: 88, height: 88 });
  assert.deepEqual(hitBoxRect({ x: 200, y: 100 }, 1, 'mouse'), { left: 175, top: 85, width: 50, height: 30 });
});
