// Counting wrong answers, frame timing and the pointer's glide.
import test from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.js';

const t = load(['rules.js', 'timing.js', 'lessonformat.js'],
  ['wrongClick', 'wrongKey', 'frameAt', 'seekTime', 'periodOf', 'playbackRateFor', 'glideAt', 'checkLesson']);

test('the first wrong click beeps, each later one also flashes the hint', () => {
  let misses = 0;
  const seen = [];
  for (let i = 0; i < 4; i++) {
    const r = t.wrongClick(misses);
    misses = r.misses;
    seen.push([r.beep, r.hint]);
  }
  assert.deepEqual(seen, [[true, false], [true, true], [true, true], [true, true]]);
});

test('wrong keys bring the hint at the second typed key or the third other key', () => {
  assert.deepEqual([t.wrongKey(0, true), t.wrongKey(2, true)].map((r) => r.hint), [false, true]);
  let misses = 0;
  const hints = [];
  for (let i = 0; i < 3; i++) {
    const r = t.wrongKey(misses, false);
    misses = r.misses;
    hints.push(r.hint);
  }
  assert.deepEqual(hints, [false, false, true]);
});

test('frames are found by their middle, and periods set the playback rate', () => {
  const rate = 10;
  for (let f = 0; f < 50; f++) assert.equal(t.frameAt(t.seekTime(f, rate) - 0.5 / rate, rate), f);
  assert.equal(t.periodOf(70, 3), 70);
  assert.equal(t.periodOf([10, 20, 30], 1), 20);
  assert.equal(t.periodOf([10, 20, 30], 9), 30);
  // 15 fps shown every 70 ms runs a little slow; doubled speed doubles it.
  assert.ok(Math.abs(t.playbackRateFor(70, 15, 1) - 1000 / 15 / 70) < 1e-12);
  assert.ok(Math.abs(t.playbackRateFor(70, 15, 2) - 2000 / 15 / 70) < 1e-12);
  assert.equal(t.playbackRateFor(0, 15, 1), 16);
  assert.equal(t.playbackRateFor(100000, 15, 1), 0.0625);
});

test('a glide goes at its speed and stops on the target', () => {
  const from = { x: 0, y: 0 };
  const to = { x: 300, y: 400 };
  assert.deepEqual(t.glideAt(from, to, 1000, 300), { x: 180, y: 240, arrived: false });
  assert.deepEqual(t.glideAt(from, to, 1667, 300), { x: 300, y: 400, arrived: true });
  assert.deepEqual(t.glideAt(to, to, 0, 300), { x: 300, y: 400, arrived: true });
});

test('lessons are checked and given their defaults', () => {
  const good = { version: 1, video: { width: 320, height: 240 }, frames: 10, rate: 10, period: 100,
    renditions: [{ src: 'a.mp4', type: 'video/mp4' }], visits: [{ frame: 2, action: 'space', html: '' }] };
  const checked = t.checkLesson(good);
  assert.deepEqual(checked.stage, { left: 0, top: 0, width: 320, height: 240 });
  assert.deepEqual(checked.pointer, []);
  /** @type {[object, RegExp][]} */
  const bad = [
    [{ ...good, version: 2 }, /version/],
    [{ ...good, period: [] }, /period/],
    [{ ...good, renditions: [] }, /renditions/],
    [{ ...good, visits: [{ frame: 10, action: 'space' }] }, /visit frame 10/],
    [{ ...good, visits: [{ frame: 3, action: 'space' }, { frame: 3, action: 'space' }] }, /visit frame 3/],
    [{ ...good, visits: [{ frame: 1, action: 'key' }] }, /key at frame 1/],
    [{ ...good, visits: [{ frame: 1, action: 'click', spot: { x: 1 } }] }, /spot at frame 1/],
    [{ ...good, visits: [{ frame: 1, action: 'dance' }] }, /action at frame 1/],
  ];
  for (const [lesson, message] of bad) assert.throws(() => t.checkLesson(lesson), message);
});
