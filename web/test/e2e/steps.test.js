// The viewer's answers: clicks in and out of the hit box, wrong and right
// keys with their hints and beeps, text typed on through a run of key steps,
// the way out with Escape, and the whole lesson with the keyboard alone.
import test from 'node:test';
import assert from 'node:assert/strict';
import { launch, makePackage, makeVariant, openPlayer, packageDir, serve, spotOnPage, waitForStep, seen, lesson } from './support.js';

makePackage();
// Text typed as a recorder makes it: a key step on each of frames 20 to 22
// ("B", "Y" and Space), the message saying what is typed so far.
const runVisits = lesson.visits.flatMap((visit) => (visit.frame !== 20 ? [visit] : [
  visit,
  { ...visit, frame: 21, key: 89, html: '<p>So far: "B"</p>' },
  { ...visit, frame: 22, key: 32, html: '<p>So far: "BY"</p>' },
]));
const runPackage = makeVariant('run', { visits: runVisits });
const browser = await launch();
const server = await serve(packageDir);
const runServer = await serve(runPackage);
test.after(async () => {
  await browser.close();
  await server.close();
  await runServer.close();
});

/**
 * Opens the lesson at a step, the player waiting there.
 * @param {number} index
 */
async function atStep(index) {
  const opened = await openPlayer(browser, server.url);
  const visit = lesson.visits[index];
  await opened.page.locator('.pd-screen button').first().click();
  await opened.page.evaluate((i) => /** @type {any} */ (window).pladeno.goToStep(i), index);
  assert.equal(await waitForStep(opened.page), visit?.frame);
  return opened;
}

test('a click outside the box beeps, the second one also flashes "Click"; a click inside goes on', async () => {
  const { page, context } = await atStep(1);
  const spot = lesson.visits[1]?.spot ?? { x: 0, y: 0 };
  const [x, y] = await spotOnPage(page, spot);
  const hint = page.locator('.pd-click-hint');
  // Just outside: 25 px to the right is on the box's border.
  await page.mouse.click(x + 25, y);
  assert.equal((await seen(page, 'beep')).length, 1);
  assert.equal(await hint.isVisible(), false);
  await page.mouse.click(x, y - 15);
  assert.equal((await seen(page, 'beep')).length, 2);
  await hint.waitFor({ state: 'visible' });
  const box = await hint.boundingBox();
  const corner = await spotOnPage(page, { x: spot.x - 25, y: spot.y - 15 });
  assert.ok(box && Math.abs(box.x - corner[0]) < 1 && Math.abs(box.y - corner[1]) < 1, 'the hint at the box corner');
  assert.deepEqual((await seen(page, 'step')).filter((s) => s.result === 'missed').map((s) => s.kind), ['click', 'click']);
  assert.equal(await page.evaluate(() => /** @type {any} */ (window).pladeno.state), 'waiting');
  await page.mouse.click(x + 24, y + 14);
  await page.waitForFunction(() => /** @type {any} */ (window).pladeno.current?.frame !== 12);
  assert.equal((await seen(page, 'beep')).length, 2);
  assert.equal(await hint.isVisible(), false);
  assert.ok((await seen(page, 'step')).some((s) => s.frame === 12 && s.result === 'passed'));
  await context.close();
});

test('a wrong key counts without a beep and the second brings the hint; the right key goes on', async () => {
  const { page, context } = await atStep(2);
  const hint = page.locator('.pd-keyhint');
  await page.keyboard.press('x');
  assert.equal(await hint.isVisible(), false);
  await page.keyboard.press('Shift');
  await page.keyboard.press('y');
  await hint.waitFor({ state: 'visible' });
  assert.equal(await hint.textContent(), 'Press "B".');
  assert.equal((await seen(page, 'beep')).length, 0);
  assert.equal(await page.evaluate(() => /** @type {any} */ (window).pladeno.state), 'waiting');
  await page.keyboard.press('Shift+B');
  assert.equal(await waitForStep(page), 27);
  assert.deepEqual((await seen(page, 'step')).filter((s) => s.frame === 20).map((s) => s.result), ['shown', 'missed', 'missed', 'passed']);
  await context.close();
});

test('text typed on through a run of key steps answers each in order, a Space among it too', async () => {
  const { page, context } = await openPlayer(browser, runServer.url);
  await page.locator('.pd-screen button').first().click();
  await page.evaluate(() => /** @type {any} */ (window).pladeno.goToStep(2));
  assert.equal(await waitForStep(page), 20);
  // All at once, as a viewer who reads the step's whole text types it.
  await page.keyboard.type('BY ');
  assert.equal(await waitForStep(page), 27);
  const steps = (await seen(page, 'step')).filter((s) => s.frame >= 20 && s.frame <= 22);
  assert.deepEqual(steps.map((s) => s.frame + ' ' + s.result),
    ['20 shown', '20 passed', '21 shown', '21 passed', '22 shown', '22 passed']);
  assert.equal(await page.evaluate(() => /** @type {any} */ (window).pladeno.state), 'waiting', 'not paused by the Space');
  await context.close();
});

test('Escape asks whether to stop: No goes on where it was, Yes ends the lesson', async () => {
  const { page, context } = await atStep(0);
  await page.keyboard.press('Escape');
  const question = page.getByRole('alertdialog', { name: 'Do you want to exit Pladeno?' });
  await question.waitFor();
  await page.keyboard.press('Escape');
  await question.waitFor({ state: 'hidden' });
  assert.equal(await page.evaluate(() => /** @type {any} */ (window).pladeno.state), 'waiting');
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('role')), 'dialog');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /** @type {any} */ (window).pladeno.state === 'ended');
  await context.close();
});

test('the whole lesson can be done with the keyboard alone', async () => {
  const { page, context } = await openPlayer(browser, server.url, { storageState: undefined });
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.waitForFunction(() => /** @type {any} */ (window).pladeno?.view.video.readyState >= 2);
  await page.keyboard.press('Enter');
  for (const visit of lesson.visits) {
    assert.equal(await waitForStep(page), visit.frame);
    // The message has the focus and is named by its caption.
    const focused = await page.evaluate(() => {
      const el = document.activeElement;
      const label = el?.getAttribute('aria-labelledby');
      return { role: el?.getAttribute('role'), name: label ? document.getElementById(label)?.textContent : null };
    });
    assert.deepEqual(focused, { role: 'dialog', name: visit.caption ?? 'Information' });
    assert.match(await page.locator('[aria-live]').textContent() ?? '', new RegExp(`Step ${lesson.visits.indexOf(visit) + 1} of 5`));
    if (visit.action === 'click') {
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement?.className), 'pd-target');
      await page.keyboard.press('Enter');
    } else if (visit.action === 'key') {
      await page.keyboard.press('b');
    } else {
      await page.keyboard.press('Space');
    }
  }
  await page.waitForFunction(() => /** @type {any} */ (window).pladeno.state === 'ended');
  await context.close();
});
