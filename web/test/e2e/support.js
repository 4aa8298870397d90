// What the browser tests share: a lesson package made for the test (a short
// H.264 video whose frames show their own number), a static server that, like
// many, answers no range requests, and Chromium driven by playwright-core.
import { execFileSync } from 'node:child_process';
import { accessSync, constants, cpSync, existsSync, mkdirSync, readFileSync, writeFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const web = fileURLToPath(new URL('../..', import.meta.url));
export const fixturesDir = path.join(web, 'test/fixtures');
export const packageDir = path.join(fixturesDir, 'package');

/** The test lesson: 40 frames at 10 per second, five steps. */
export const lesson = {
  version: 1,
  id: 'e2e',
  title: 'Test lesson',
  video: { width: 320, height: 240 },
  // The stage reaches 40 px left and 80 px right of the video.
  stage: { left: -40, top: 0, width: 440, height: 240 },
  frames: 40,
  rate: 10,
  period: 100,
  // The AV1 file is missing: the player must fall back to the next rendition.
  renditions: [
    { src: 'media/missing.webm', type: 'video/webm; codecs="av01.0.05M.08"' },
    { src: 'media/lesson.mp4', type: 'video/mp4; codecs="avc1.42E01E"' },
  ],
  pointer: Array.from({ length: 40 }, (_, f) => (f % 7 === 6 ? null : { x: 20 + 6 * f, y: 20 + 4 * f })),
  visits: [
    {
      frame: 5, action: 'space', caption: 'Welcome', html: '<p>Press <b style="color:#c00">Space</b> to go on.</p>',
      window: { left: 150, top: 20, width: 200, height: 90 }, background: '#ffffe1',
      arrow: { src: 'media/arrow.svg', left: 120, top: 40, width: 24, height: 24, alt: 'Arrow pointing at the title' },
    },
    {
      frame: 12, action: 'click', caption: 'Click the box', html: '<p>Click the spot.</p>',
      window: { left: 10, top: 10, width: 180, height: 80 }, spot: { x: 240, y: 180 },
    },
    { frame: 20, action: 'key', key: 66, caption: 'Type', html: '<p>Type B.</p>', window: { left: 10, top: 120, width: 180, height: 80 } },
    {
      frame: 27, action: 'space', html: '<p>A picture.</p><script>window.bad = 1</script>',
      pictures: [{ src: 'media/arrow.svg', left: 280, top: 150, width: 32, height: 32, alt: 'Example picture' }],
    },
    { frame: 39, action: 'space', caption: 'The end', html: '<p>Last frame.</p>' },
  ],
};

/** Builds the package: the player's page and code, lesson.js and the media. */
export function makePackage() {
  mkdirSync(path.join(packageDir, 'media'), { recursive: true });
  cpSync(path.join(web, 'index.html'), path.join(packageDir, 'index.html'));
  cpSync(path.join(web, 'src'), path.join(packageDir, 'src'), { recursive: true });
  writeFileSync(path.join(packageDir, 'lesson.js'), 'globalThis.PLADENO_LESSON = ' + JSON.stringify(lesson, null, 1) + ';\n');
  writeFileSync(path.join(packageDir, 'media/arrow.svg'),
    '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><path d="M2 12h16l-6-6m6 6-6 6" stroke="#f00" stroke-width="3" fill="none"/></svg>');
  const video = path.join(packageDir, 'media/lesson.mp4');
  if (existsSync(video) && statSync(video).mtimeMs > statSync(fileURLToPath(import.meta.url)).mtimeMs) return;
  // Eight stripes in the top half give the frame number in binary (bit 0
  // leftmost); the bottom half shows it in digits where a font is at hand.
  const stripes = "geq=lum='if(lt(Y,H/2),if(mod(floor(N/pow(2,floor(X*8/W))),2),235,16),90)':cb=128:cr=128";
  const font = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf';
  const digits = existsSync(font) ? `,drawtext=fontfile=${font}:text=%{frame_num}:x=20:y=150:fontsize=60:fontcolor=white` : '';
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=black:s=320x240:r=10:d=4',
    '-vf', 'format=yuv420p,' + stripes + digits, '-c:v', 'libx264', '-profile:v', 'baseline', '-pix_fmt', 'yuv420p',
    '-g', '10', '-movflags', '+faststart', video]);
}

/**
 * A copy of the package under test/fixtures/NAME with its lesson changed,
 * and its page's policy changed by `page` (as the exporter does for cmi5).
 * @param {string} name
 * @param {object} changes merged into the lesson
 * @param {(html: string) => string} [page]
 */
export function makeVariant(name, changes, page = (html) => html) {
  makePackage();
  const dir = path.join(fixturesDir, name);
  cpSync(packageDir, dir, { recursive: true });
  writeFileSync(path.join(dir, 'lesson.js'), 'globalThis.PLADENO_LESSON = ' + JSON.stringify({ ...lesson, ...changes }, null, 1) + ';\n');
  writeFileSync(path.join(dir, 'index.html'), page(readFileSync(path.join(web, 'index.html'), 'utf8')));
  return dir;
}

const types = /** @type {Record<string, string>} */ ({
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.mp4': 'video/mp4',
  '.webm': 'video/webm', '.svg': 'image/svg+xml',
});

/**
 * Serves `root` whole, every time: Range headers are ignored.
 * @param {string} root
 * @returns {Promise<{url: string, close: () => Promise<void>, requests: string[]}>}
 */
export function serve(root) {
  /** @type {string[]} */
  const requests = [];
  const server = createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    requests.push(name + (req.headers.range ? ' ' + req.headers.range : ''));
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      resolve({ url: `http://127.0.0.1:${port}/`, requests, close: () => new Promise((done) => server.close(() => done())) });
    });
  });
}

/** The Chromium to drive: PLADENO_CHROMIUM, else chromium on PATH. */
export function chromiumPath() {
  if (process.env.PLADENO_CHROMIUM) return process.env.PLADENO_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // Not here; look on.
      }
    }
  }
  throw new Error('No Chromium found: install it (apt-get install chromium) or set PLADENO_CHROMIUM');
}

export function launch() {
  const args = ['--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync',
    '--disable-gpu', '--autoplay-policy=no-user-gesture-required', '--allow-file-access-from-files'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}

/**
 * Opens the package's page and records the player's events in window.seen.
 * @param {import('playwright-core').Browser} browser
 * @param {string} url
 * @param {import('playwright-core').BrowserContextOptions} [options]
 */
export async function openPlayer(browser, url, options = {}) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, ...options });
  const page = await context.newPage();
  /** @type {string[]} */
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(url);
  await watchPlayer(page);
  return { context, page, problems };
}

/**
 * Waits for the player in a page or frame and records its events in window.seen.
 * @param {Pageish} page
 */
export async function watchPlayer(page) {
  // Until the player is made, window.pladeno is its <main> element.
  await page.waitForFunction(() => typeof (/** @type {any} */ (window).pladeno?.on) === 'function');
  await page.evaluate(() => {
    const w = /** @type {any} */ (window);
    w.seen = [];
    for (const type of ['step', 'ended', 'beep']) w.pladeno.on(type, (/** @type {any} */ d) => w.seen.push({ type, at: performance.now(), ...d }));
  });
  await page.waitForFunction(() => /** @type {any} */ (window).pladeno.view.video.readyState >= 2);
}

/**
 * The frame number the video shows, read from its stripes.
 * @param {import('playwright-core').Page} page
 */
export function shownFrame(page) {
  return page.evaluate(() => {
    const video = /** @type {HTMLVideoElement} */ (document.querySelector('video'));
    const canvas = document.createElement('canvas');
    canvas.width = 320;
    canvas.height = 240;
    const g = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
    g.drawImage(video, 0, 0, 320, 240);
    let n = 0;
    for (let bit = 0; bit < 8; bit++) if ((g.getImageData(bit * 40 + 20, 60, 1, 1).data[0] ?? 0) > 128) n |= 1 << bit;
    return n;
  });
}

/** @typedef {import('playwright-core').Page | import('playwright-core').Frame} Pageish */

/**
 * Waits until the player waits at a step and gives its frame.
 * @param {Pageish} page
 */
export async function waitForStep(page) {
  await page.waitForFunction(() => /** @type {any} */ (window).pladeno.state === 'waiting');
  return page.evaluate(() => /** @type {any} */ (window).pladeno.current.frame);
}

/**
 * The recorded events of one type.
 * @param {Pageish} page
 * @param {string} type
 */
export function seen(page, type) {
  return page.evaluate((t) => /** @type {any[]} */ (/** @type {any} */ (window).seen).filter((e) => e.type === t), type);
}

/**
 * Where a point of the video lies on the page.
 * @param {Pageish} page
 * @param {{x: number, y: number}} p
 * @returns {Promise<[number, number]>}
 */
export async function spotOnPage(page, p) {
  return page.evaluate(({ x, y }) => {
    const w = /** @type {any} */ (window).pladeno;
    const box = w.view.frame.getBoundingClientRect();
    return [box.left + (x - w.lesson.stage.left) * w.scale, box.top + (y - w.lesson.stage.top) * w.scale];
  }, p);
}
