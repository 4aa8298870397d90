// The three kinds of lesson: watched (no input, each message for its reading
// time, each answer shown), tested (no hints or beeps, a step failed after
// its tries, a result screen), and the learner's choice on the start screen.
import test from 'node:test';
import assert from 'node:assert/strict';
import { fixturesDir, launch, lesson, makeVariant, openPlayer, seen, serve, spotOnPage, waitForStep } from './support.js';

makeVariant('choice', { modes: ['watch', 'test'], mode: 'watch' });
const browser = await launch();
const server = await serve(fixturesDir);
test.after(async () => {
  await browser.close();
  await server.close();
});

/**
 * Waits until the player waits at the step on `frame`.
 * @param {import('playwright-core').Page} page
 * @param {number} frame
 */
const atFrame = (page, frame) => page.waitForFunction((f) => /** @type {any} */ (window).pladeno.current?.frame === f, frame);

/** @param {import('playwright-core').Page} page */
const player = (page) => page.evaluate(() => {
  const p = /** @type {any} */ (window).pladeno;
  return { state: p.state, mode: p.mode, pointer: p.pointer, frame: p.current?.frame };
});

test('watched, the lesson plays through alone: messages stay their reading time, answers are shown, Space goes on sooner', async () => {
  const { page, context, problems } = await openPlayer(browser, server.url + 'package/index.html?mode=watch&speed=2');
  await page.keyboard.press('Enter');
  // The click step: the pointer glides to the spot and the click is marked.
  const spot = lesson.visits[1]?.spot ?? { x: 0, y: 0 };
  await page.locator('.pd-click-mark').waitFor({ state: 'visible' });
  assert.deepEqual((await player(page)).pointer, spot);
  const mark = await page.locator('.pd-click-mark').boundingBox();
  const [x, y] = await spotOnPage(page, spot);
  assert.ok(mark && Math.abs(mark.x + mark.width / 2 - x) < 2 && Math.abs(mark.y + mark.height / 2 - y) < 2, 'the mark on the spot');
  // The key step names its key.
  await page.locator('.pd-keyhint', { hasText: 'Press "B".' }).waitFor();
  // Space ends the next message at once.
  await atFrame(page, 27);
  const at27 = await page.evaluate(() => performance.now());
  await page.keyboard.press('Space');
  await page.waitForFunction(() => /** @type {any} */ (window).pladeno.state === 'ended');
  const steps = await seen(page, 'step');
  const stayed = (/** @type {number} */ frame) => {
    const shown = steps.find((s) => s.frame === frame && s.result === 'shown');
    const passed = steps.find((s) => s.frame === frame && s.result === 'passed');
    return passed.at - shown.at;
  };
  // 2.5 s at double speed; the click and key steps add their shown answer.
  for (const frame of [5, 39]) assert.ok(stayed(frame) >= 1240, `frame ${frame} stayed ${stayed(frame)} ms`);
  for (const frame of [12, 20]) assert.ok(stayed(frame) >= 1240 + 600, `frame ${frame} stayed ${stayed(frame)} ms`);
  const passed27 = steps.find((s) => s.frame === 27 && s.result === 'passed');
  assert.ok(passed27.at - at27 < 1000, 'Space went on at once');
  assert.deepEqual(steps.filter((s) => s.result === 'missed'), []);
  assert.equal(await page.locator('.pd-result').isVisible(), false);
  assert.deepEqual(problems.filter((p) => !/404|missing\.webm/.test(p)), []);
  await context.close();
});

test('tested, misses give no hint and no beep; the third fails the step, shows its answer, and the result screen counts it', async () => {
  const { page, context } = await openPlayer(browser, server.url + 'package/index.html?mode=test');
  await page.keyboard.press('Enter');
  assert.equal(await waitForStep(page), 5);
  await page.keyboard.press('Space');
  assert.equal(await waitForStep(page), 12);
  // The step list and the position cannot skip a step.
  assert.equal(await page.locator('.pd-select').first().isDisabled(), true);
  const [x, y] = await spotOnPage(page, lesson.visits[1]?.spot ?? { x: 0, y: 0 });
  for (let i = 0; i < 3; i++) await page.mouse.click(x + 60, y);
  await page.locator('.pd-click-mark').waitFor({ state: 'visible' });
  assert.equal(await page.locator('.pd-click-hint').isVisible(), false);
  // Clicks while the answer is shown count for nothing.
  await page.mouse.click(x, y);
  await atFrame(page, 20);
  await page.keyboard.press('x');
  assert.equal(await page.locator('.pd-keyhint').isVisible(), false);
  await page.keyboard.press('b');
  for (const frame of [27, 39]) {
    assert.equal(await waitForStep(page), frame);
    await page.keyboard.press('Space');
  }
  await page.waitForFunction(() => /** @type {any} */ (window).pladeno.state === 'ended');
  assert.equal((await seen(page, 'beep')).length, 0);
  const steps = await seen(page, 'step');
  assert.deepEqual(steps.filter((s) => s.frame === 12).map((s) => s.result), ['shown', 'missed', 'missed', 'missed', 'failed']);
  assert.deepEqual(steps.filter((s) => s.frame === 20).map((s) => s.result), ['shown', 'missed', 'passed']);
  const result = page.locator('.pd-result');
  assert.equal(await result.locator('.pd-score').textContent(), 'Score: 0 %. Not passed: 80 % is needed.');
  assert.deepEqual(await result.locator('dd').allTextContents(), ['0 of 2', '1', '1']);
  const rows = await result.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => Array.from(tr.children, (c) => c.textContent)));
  assert.deepEqual(rows.map((r) => r.slice(0, 2)), [['2: Click the box', 'Failed'], ['3: Type', 'Passed later']]);
  assert.ok(rows.every((r) => /^\d+\.\d s$/.test(r[2] ?? '')), JSON.stringify(rows));
  const ended = await seen(page, 'ended');
  assert.deepEqual(ended.map((e) => [e.done, e.score.passed]), [[true, false]]);
  await context.close();
});

test('the start screen offers the lesson\'s modes, and the one chosen is played', async () => {
  const { page, context } = await openPlayer(browser, server.url + 'choice/index.html');
  const choice = page.getByRole('group', { name: 'Mode' });
  assert.deepEqual(await choice.locator('label:visible').allTextContents(), ['Watch', 'Test']);
  assert.equal(await page.getByRole('radio', { name: 'Watch' }).isChecked(), true);
  await page.getByRole('radio', { name: 'Test' }).check();
  await page.keyboard.press('Enter');
  assert.equal(await waitForStep(page), 5);
  assert.equal((await player(page)).mode, 'test');
  assert.equal(await choice.isVisible(), false);
  await context.close();
  // A mode the lesson does not offer is not taken from the address.
  const other = await openPlayer(browser, server.url + 'choice/index.html?mode=practice');
  assert.equal((await player(other.page)).mode, 'watch');
  await other.context.close();
});
