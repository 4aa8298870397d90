// A demo folder made here (a ZMBV video whose frames show their own number,
// a message with an arrow, a key step, a click step, a picture placed in
// screen coordinates, a last message) exported by pladeno-export and played
// in Chromium: at each annotated frame the video shows that frame of the
// source as FFmpeg decodes it, the clicks, keys and hints follow the
// player's rules, and the lesson plays from a server without range requests,
// from file://, as a single file, with the keyboard alone and on a phone.
// Run by export_e2e.sh: PLADENO_EXPORT is the exporter, PLADENO_WEB the web
// player's folder (its tools and test support).
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const exporter = process.env.PLADENO_EXPORT ?? '';
const web = process.env.PLADENO_WEB ?? '';
const support = await import(pathToFileURL(path.join(web, 'test/e2e/support.js')).href);
const { launch, openPlayer, serve, spotOnPage, waitForStep, seen } = support;
const axePath = createRequire(path.join(web, 'package.json')).resolve('axe-core/axe.min.js');

const W = 320;
const H = 240;
const frames = 40;
const keyFrame = 12;
const clickFrame = 20;
const spot = { x: 240, y: 180 };
/** The annotated frames and what each waits for. */
const steps = [
  { frame: 5, action: 'space', caption: 'Welcome' },
  { frame: keyFrame, action: 'key', caption: 'Type' },
  { frame: clickFrame, action: 'click', caption: 'Click' },
  { frame: 27, action: 'space', caption: 'A picture' },
  { frame: 39, action: 'space', caption: 'The end' },
];

const work = mkdtempSync(path.join(os.tmpdir(), 'pladeno-exported-'));
const demo = path.join(work, 'demo');
test.after(() => rmSync(work, { recursive: true, force: true }));

/** One annotation file: an RTF message and its parameter block. */
function annotation(caption, text, { top, left, height, width, arrow = false, interactive = false, picture = '' }) {
  const lines = [`{\\rtf1\\ansi {\\b ${caption}.} ${text}\\par}`, 'EDCOLOR', 'clInfoBk', 'EDTITLE', caption,
    'TOP', String(top), 'LEFT', String(left), 'HEIGHT', String(height), 'WIDTH', String(width)];
  lines.push(...(arrow ? ['GraphicName', 'AR', 'GraphicLeft', '150', 'GraphicTop', '40', 'GraphicColor', 'R'] : ['', '', '', 'GraphicColor', '']));
  if (interactive) lines.push('IM');
  lines.push(...(picture ? [picture, '40', '300', '32', '32', 'Opaque'] : ['']));
  return lines.map((l) => l + '\r\n').join('');
}

function makeDemo() {
  mkdirSync(demo, { recursive: true });
  // Eight stripes in the top half give the frame number in binary, the
  // bottom half shows it in digits: neighbours differ in at least a stripe.
  const stripes = "geq=r='if(lt(Y,H/2),if(mod(floor(N/pow(2,floor(X*8/W))),2),230,25),70)':g='if(lt(Y,H/2),if(mod(floor(N/pow(2,floor(X*8/W))),2),230,25),90)':b='if(lt(Y,H/2),if(mod(floor(N/pow(2,floor(X*8/W))),2),230,25),120)'";
  const font = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf';
  const digits = existsSync(font) ? `,drawtext=fontfile=${font}:text=%{frame_num}:x=20:y=150:fontsize=60:fontcolor=white` : '';
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', `color=c=black:s=${W}x${H}:r=10:d=${frames / 10}`,
    '-vf', 'format=rgb24,' + stripes + digits, '-c:v', 'zmbv', '-pix_fmt', 'bgr0', '-g', '10', path.join(demo, '1.avi')]);
  const script = ['Pladeno test recording'];
  for (let f = 0; f < frames; f++) {
    const at = f === clickFrame ? spot : { x: 20 + 5 * f, y: 30 + 3 * f };
    script.push(`Mouse X=${String(at.x).padStart(4, '0')} Y=${String(at.y).padStart(4, '0')}` + (f === keyFrame ? ' KeyCode=66' : ''));
  }
  writeFileSync(path.join(demo, '1.dat'), script.map((l) => l + '\r\n').join(''));
  writeFileSync(path.join(demo, '5.rtf'), annotation('Welcome', 'Press Space to go on.', { top: 10, left: 340, height: 120, width: 200, arrow: true }));
  writeFileSync(path.join(demo, `${keyFrame}.rtf`), annotation('Type', 'Type B.', { top: 130, left: 10, height: 100, width: 180, interactive: true }));
  writeFileSync(path.join(demo, `${clickFrame}.rtf`), annotation('Click', 'Click the spot.', { top: 10, left: 10, height: 80, width: 180, interactive: true }));
  copyFileSync(path.join(web, '../samples/star.bmp'), path.join(demo, 'star.bmp'));
  writeFileSync(path.join(demo, '27.rtf'), annotation('A picture', 'The star is placed on the screen.', { top: 20, left: 20, height: 90, width: 200, picture: 'star.bmp' }));
  writeFileSync(path.join(demo, '39.rtf'), annotation('The end', 'Last frame.', { top: 20, left: 20, height: 90, width: 200 }));
}

makeDemo();
const packageDir = path.join(work, 'package');
const singleFile = path.join(work, 'lesson.html');
execFileSync(exporter, ['--web', '--quiet', demo, packageDir]);
execFileSync(exporter, ['--web', '--quiet', '--single-file', demo, singleFile]);
/** @param {string} dir @returns {any} the lesson of a package folder */
const lessonOf = (dir) =>
  JSON.parse(readFileSync(path.join(dir, 'lesson.js'), 'utf8').replace(/^[^]*?PLADENO_LESSON = /, '').replace(/;\s*$/, ''));
const exported = lessonOf(packageDir);

// The source's frames as FFmpeg decodes them, RGB.
const source = execFileSync('ffmpeg', ['-v', 'error', '-i', path.join(demo, '1.avi'), '-f', 'rawvideo', '-pix_fmt', 'rgb24', 'pipe:1'],
  { maxBuffer: 1 << 26 });
const frameBytes = W * H * 3;
assert.equal(source.length, frames * frameBytes);
const sourceFrame = (/** @type {number} */ f) => source.subarray(f * frameBytes, (f + 1) * frameBytes);

/** @param {Buffer} a @param {Buffer} b */
function psnr(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; i++) sum += (a[i] - b[i]) ** 2;
  const mse = sum / a.length;
  return mse === 0 ? 99 : 10 * Math.log10((255 * 255) / mse);
}

/**
 * A screenshot of the video's area, with everything drawn over it hidden,
 * as RGB bytes (decoded by FFmpeg); the stage must stand at 1:1.
 * @param {import('playwright-core').Page} page
 */
async function videoShot(page) {
  const box = await page.evaluate(() => {
    const w = /** @type {any} */ (window).pladeno;
    for (const el of w.view.video.parentElement.children) if (el !== w.view.video) el.style.visibility = 'hidden';
    const r = w.view.video.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height, scale: w.scale };
  });
  assert.equal(box.scale, 1, 'the stage at 1:1');
  const png = await page.screenshot({ clip: { x: box.x, y: box.y, width: box.width, height: box.height }, animations: 'disabled' });
  await page.evaluate(() => {
    const w = /** @type {any} */ (window).pladeno;
    for (const el of w.view.video.parentElement.children) el.style.visibility = '';
  });
  return execFileSync('ffmpeg', ['-v', 'error', '-i', 'pipe:0', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-s', `${W}x${H}`, 'pipe:1'], { input: png });
}

/**
 * The video shows frame `f` of the source: far closer to it than to the
 * frames before and after.
 * @param {import('playwright-core').Page} page
 * @param {number} f
 */
async function expectSourceFrame(page, f) {
  // The step is reached once the player has the frame; the compositor may
  // paint it a moment later on a loaded machine, so the picture is looked at
  // until it shows or a generous time has passed.
  const until = Date.now() + 5000;
  for (;;) {
    const shot = await videoShot(page);
    assert.equal(shot.length, frameBytes);
    const own = psnr(shot, sourceFrame(f));
    const neighbours = [f - 1, f + 1].filter((n) => n >= 0 && n < frames).map((n) => psnr(shot, sourceFrame(n)));
    const right = own >= 30 && neighbours.every((p) => own >= p + 10);
    if (right) return;
    assert.ok(Date.now() < until,
      `frame ${f}: PSNR ${own.toFixed(1)} dB against its source, ${neighbours.map((p) => p.toFixed(1)).join(', ')} against its neighbours`);
    await page.waitForTimeout(50);
  }
}

const browser = await launch();
const server = await serve(packageDir);
test.after(async () => {
  await browser.close();
  await server.close();
});
const big = { viewport: { width: 1280, height: 900 } };

test('the exported lesson holds the steps, and its stage holds the video, the windows, the arrow and the picture', () => {
  assert.deepEqual(exported.visits.map((/** @type {any} */ v) => [v.frame, v.action, v.caption]),
    steps.map((s) => [s.frame, s.action, s.caption]));
  assert.equal(exported.visits[1].key, 66);
  assert.deepEqual(exported.visits[2].spot, spot);
  // 320 x 240 stands at 352, 264 on 1024 x 768: the star at 40, 300 on the
  // screen is at -312, 36; the first window reaches to 540 on the right.
  assert.deepEqual(exported.visits[3].pictures.map((/** @type {any} */ p) => [p.left, p.top]), [[-312, 36]]);
  assert.deepEqual(exported.stage, { left: -312, top: 0, width: 852, height: 240 });
  // On a screen given, the stage is that screen; the star's screen place stays.
  execFileSync(exporter, ['--web', '--quiet', '--screen', '800x600', demo, path.join(work, 'screen')]);
  const onScreen = lessonOf(path.join(work, 'screen'));
  assert.deepEqual(onScreen.stage, { left: -240, top: -180, width: 800, height: 600 });
  assert.deepEqual(onScreen.visits[3].pictures.map((/** @type {any} */ p) => [p.left, p.top]), [[-200, 120]]);
});

test('from a server without ranges, each step shows its frame of the source; clicks and keys follow the rules', async () => {
  const { page, context, problems } = await openPlayer(browser, server.url, big);
  assert.equal(await page.evaluate(() => /** @type {any} */ (window).pladeno.rendition), 0, 'the AV1 rendition plays');
  await page.keyboard.press('Space');
  for (const step of steps) {
    assert.equal(await waitForStep(page), step.frame);
    await expectSourceFrame(page, step.frame);
    assert.equal(await page.locator('.pd-caption').textContent(), step.caption);
    if (step.action === 'click') {
      const [x, y] = await spotOnPage(page, spot);
      const hint = page.locator('.pd-click-hint');
      // The first click outside the box beeps; the second beeps and flashes "Click".
      await page.mouse.click(x + 25, y);
      assert.equal((await seen(page, 'beep')).length, 1);
      assert.equal(await hint.isVisible(), false);
      await page.mouse.click(x - 40, y + 30);
      assert.equal((await seen(page, 'beep')).length, 2);
      await hint.waitFor({ state: 'visible' });
      assert.equal(await page.evaluate(() => /** @type {any} */ (window).pladeno.state), 'waiting');
      await page.mouse.click(x + 24, y - 14);
    } else if (step.action === 'key') {
      // A wrong key counts but never beeps; the recorded one goes on.
      await page.keyboard.press('x');
      assert.equal(await page.evaluate(() => /** @type {any} */ (window).pladeno.state), 'waiting');
      await page.keyboard.press('b');
    } else {
      await page.keyboard.press('Space');
    }
  }
  await page.waitForFunction(() => /** @type {any} */ (window).pladeno.state === 'ended');
  assert.equal((await seen(page, 'beep')).length, 2);
  const passed = (await seen(page, 'step')).filter((s) => s.result === 'passed').map((s) => s.frame);
  assert.deepEqual(passed, steps.map((s) => s.frame));
  assert.ok(server.requests.some((r) => r.startsWith('/media/video-av1.mp4')), 'the AV1 file was served, whole');
  assert.deepEqual(problems, []);
  await context.close();
});

test('from file://, the whole lesson is done with the keyboard alone', async () => {
  const { page, context, problems } = await openPlayer(browser, pathToFileURL(path.join(packageDir, 'index.html')).href, big);
  await page.keyboard.press('Enter');
  for (const step of steps) {
    assert.equal(await waitForStep(page), step.frame);
    await expectSourceFrame(page, step.frame);
    if (step.action === 'click') {
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement?.className), 'pd-target');
      await page.keyboard.press('Enter');
    } else if (step.action === 'key') {
      await page.keyboard.press('b');
    } else {
      await page.keyboard.press('Space');
    }
  }
  await page.waitForFunction(() => /** @type {any} */ (window).pladeno.state === 'ended');
  assert.equal((await seen(page, 'beep')).length, 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('as a single file, steps are reached by the step list and show their frames', async () => {
  const { page, context, problems } = await openPlayer(browser, pathToFileURL(singleFile).href, big);
  await page.keyboard.press('Space');
  for (const index of [3, 1, 4, 0, 2]) {
    await page.evaluate((i) => /** @type {any} */ (window).pladeno.goToStep(i), index);
    assert.equal(await waitForStep(page), steps[index]?.frame, `step ${index}`);
    await expectSourceFrame(page, steps[index]?.frame ?? 0);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('axe-core finds no serious or critical violation on the start screen and at each step', async () => {
  const { page, context } = await openPlayer(browser, server.url, { ...big, bypassCSP: true });
  await page.addScriptTag({ path: axePath });
  const serious = async () => (await page.evaluate(async () => {
    const result = await /** @type {any} */ (window).axe.run(document, { resultTypes: ['violations'] });
    return /** @type {{id: string, impact: string}[]} */ (result.violations).map((v) => ({ id: v.id, impact: v.impact }));
  })).filter((v) => v.impact === 'serious' || v.impact === 'critical');
  assert.deepEqual(await serious(), [], 'start screen');
  await page.keyboard.press('Space');
  for (let i = 0; i < steps.length; i++) {
    await page.evaluate((index) => /** @type {any} */ (window).pladeno.goToStep(index), i);
    await waitForStep(page);
    assert.deepEqual(await serious(), [], steps[i]?.caption);
  }
  await context.close();
});

test('on a 390x844 touch screen the stage fits the width, and a tap and the on-screen key answer', async () => {
  const { page, context } = await openPlayer(browser, server.url,
    { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  const frame = await page.locator('.pd-frame').boundingBox();
  assert.ok(frame && frame.x >= 0 && Math.abs(frame.width - 390) < 1, `the stage ${JSON.stringify(frame)}`);
  assert.ok(Math.abs(await page.evaluate(() => /** @type {any} */ (window).pladeno.scale) - 390 / exported.stage.width) < 1e-9);
  await page.locator('.pd-screen button').first().tap();
  await page.evaluate((i) => /** @type {any} */ (window).pladeno.goToStep(i), 1);
  assert.equal(await waitForStep(page), keyFrame);
  const key = page.locator('.pd-osk');
  assert.equal(await key.textContent(), 'Press B');
  await key.tap();
  assert.equal(await waitForStep(page), clickFrame);
  const [x, y] = await spotOnPage(page, spot);
  // 15 CSS px off is outside the recorded box at this scale but inside a finger's.
  await page.touchscreen.tap(x + 15, y + 15);
  assert.equal(await waitForStep(page), 27);
  assert.equal((await seen(page, 'beep')).length, 0);
  await context.close();
});
