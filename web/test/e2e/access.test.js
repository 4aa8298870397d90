// Accessibility and small touch screens: axe-core finds no serious fault on
// any screen the lesson shows, and a phone gets a scaled stage, finger-sized
// targets and an on-screen key.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { launch, makePackage, openPlayer, packageDir, serve, spotOnPage, waitForStep } from './support.js';

const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
makePackage();
const browser = await launch();
const server = await serve(packageDir);
test.after(async () => {
  await browser.close();
  await server.close();
});

/** @param {import('playwright-core').Page} page */
async function seriousViolations(page) {
  const violations = await page.evaluate(async () => {
    const result = await /** @type {any} */ (window).axe.run(document, { resultTypes: ['violations'] });
    return /** @type {{id: string, impact: string, nodes: {target: string[]}[]}[]} */ (result.violations)
      .map((v) => ({ id: v.id, impact: v.impact, targets: v.nodes.map((n) => n.target.join(' ')) }));
  });
  return violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
}

test('axe-core finds no serious or critical violation on the start screen, the steps and the dialogs', async () => {
  // axe is injected as a script of its own, which the page's policy would refuse.
  const { page, context } = await openPlayer(browser, server.url, { bypassCSP: true });
  await page.addScriptTag({ path: axePath });
  assert.deepEqual(await seriousViolations(page), [], 'start screen');
  await page.keyboard.press('Space');
  for (const [index, name] of [[0, 'message'], [1, 'click step'], [2, 'key step']]) {
    await page.evaluate((i) => /** @type {any} */ (window).pladeno.goToStep(i), index);
    await waitForStep(page);
    assert.deepEqual(await seriousViolations(page), [], /** @type {string} */ (name));
  }
  await page.keyboard.press('Escape');
  assert.deepEqual(await seriousViolations(page), [], 'the question whether to stop');
  await page.keyboard.press('Escape');
  await page.locator('.pd-bar button[aria-label="Keyboard shortcuts"]').click();
  assert.deepEqual(await seriousViolations(page), [], 'the shortcuts');
  await context.close();
});

test('on a 390x844 touch screen the stage shrinks to fit, and taps and the on-screen key answer', async () => {
  const { page, context } = await openPlayer(browser, server.url,
    { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  const frame = await page.locator('.pd-frame').boundingBox();
  assert.ok(frame && frame.width <= 390 && frame.x >= 0, 'the stage within the width');
  const scale = await page.evaluate(() => /** @type {any} */ (window).pladeno.scale);
  assert.ok(Math.abs(scale - 390 / 440) < 1e-9, `scale ${scale}`);
  assert.ok(Math.abs((frame?.width ?? 0) - 390) < 1);
  await page.locator('.pd-screen button').first().tap();
  await page.evaluate(() => /** @type {any} */ (window).pladeno.goToStep(1));
  assert.equal(await waitForStep(page), 12);
  const target = await page.locator('.pd-target').boundingBox();
  assert.ok(target && target.width >= 43.9 && target.height >= 43.9, `target ${JSON.stringify(target)}`);
  const [x, y] = await spotOnPage(page, { x: 240, y: 180 });
  // 20 CSS px off is outside the recorded box at this scale but inside a finger's.
  await page.touchscreen.tap(x + 20, y + 20);
  assert.equal(await waitForStep(page), 20);
  const key = page.locator('.pd-osk');
  assert.equal(await key.textContent(), 'Press B');
  await key.tap();
  assert.equal(await waitForStep(page), 27);
  assert.equal(await key.textContent(), 'Continue');
  await key.tap();
  assert.equal(await waitForStep(page), 39);
  await context.close();
});
