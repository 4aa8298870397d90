// Playing a lesson through, from a server without range requests and from
// file://: every step stops on its own frame, and the lesson ends.
import test from 'node:test';
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import path from 'node:path';
import { launch, makePackage, openPlayer, packageDir, serve, shownFrame, spotOnPage, waitForStep, seen, lesson } from './support.js';

makePackage();
const browser = await launch();
const server = await serve(packageDir);
test.after(async () => {
  await browser.close();
  await server.close();
});

test('from a server without ranges, each step shows its own frame and the lesson plays to its end', async () => {
  const { page, context, problems } = await openPlayer(browser, server.url);
  await page.keyboard.press('Space');
  for (const visit of lesson.visits) {
    assert.equal(await waitForStep(page), visit.frame);
    assert.equal(await shownFrame(page), visit.frame, `the frame shown at step ${visit.frame}`);
    if (visit.frame === 5) {
      // The message's own colours survive the page's policy.
      assert.equal(await page.locator('.pd-message b').evaluate((b) => getComputedStyle(b).color), 'rgb(204, 0, 0)');
      assert.equal(await page.locator('.pd-message').evaluate((m) => getComputedStyle(m).backgroundColor), 'rgb(255, 255, 225)');
    }
    assert.equal(await page.evaluate(() => /** @type {any} */ (window).pladeno.frame), visit.frame);
    if (visit.action === 'click') await page.mouse.click(...(await spotOnPage(page, visit.spot ?? { x: 0, y: 0 })));
    else if (visit.action === 'key') await page.keyboard.press('b');
    else await page.keyboard.press('Space');
  }
  await page.waitForFunction(() => /** @type {any} */ (window).pladeno.state === 'ended');
  const steps = await seen(page, 'step');
  assert.deepEqual(steps.filter((s) => s.result === 'passed').map((s) => s.frame), lesson.visits.map((v) => v.frame));
  assert.equal((await seen(page, 'ended')).length, 1);
  // The missing AV1 file was asked for, the H.264 one played.
  assert.ok(server.requests.some((r) => r.startsWith('/media/missing.webm')));
  assert.equal(await page.evaluate(() => /** @type {any} */ (window).bad), undefined);
  assert.deepEqual(problems.filter((p) => !/404|missing\.webm/.test(p)), []);
  await context.close();
});

test('seeking to a frame shows that frame, also between steps', async () => {
  const { page, context } = await openPlayer(browser, server.url);
  for (const f of [17, 3, 33, 0, 38]) {
    await page.evaluate((frame) => /** @type {any} */ (window).pladeno.seek(frame), f);
    assert.equal(await shownFrame(page), f);
  }
  await context.close();
});

test('opened from file://, the lesson plays and the place is kept across reloads', async () => {
  const url = pathToFileURL(path.join(packageDir, 'index.html')).href;
  const { page, context, problems } = await openPlayer(browser, url);
  await page.keyboard.press('Enter');
  assert.equal(await waitForStep(page), 5);
  await page.keyboard.press('Space');
  const spot = lesson.visits[1]?.spot ?? { x: 0, y: 0 };
  assert.equal(await waitForStep(page), 12);
  await page.mouse.click(...(await spotOnPage(page, spot)));
  assert.equal(await waitForStep(page), 20);
  await page.reload();
  await page.waitForFunction(() => 'pladeno' in window);
  assert.equal(await page.locator('.pd-screen button').first().textContent(), 'Resume');
  await page.keyboard.press('Space');
  assert.equal(await waitForStep(page), 20);
  assert.deepEqual(problems.filter((p) => !/missing\.webm|ERR_FILE_NOT_FOUND/.test(p)), []);
  await context.close();
});
