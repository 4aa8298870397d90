// The lesson reporting to learning platforms. SCORM 1.2 and 2004: scorm-again's
// run-time in the parent page, the lesson in an iframe, each call recorded;
// passing, failing, leaving midway and resuming at the step reached. cmi5: a
// small platform and record store in this process that checks every
// statement with xapi-validation.
import test from 'node:test';
import assert from 'node:assert/strict';
import { cpSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import validation from '@learninglocker/xapi-validation';
import { fixturesDir, launch, lesson, makeVariant, openPlayer, serve, spotOnPage, waitForStep, watchPlayer } from './support.js';

const validate = /** @type {any} */ (validation).default ?? validation;
// The run-time's browser builds, found beside its package's entry point.
const scormAgain = path.join(path.dirname(createRequire(import.meta.url).resolve('scorm-again')), '..');
const platformDir = new URL('./platform/', import.meta.url).pathname;
for (const name of ['platform.html', 'platform.js']) cpSync(path.join(platformDir, name), path.join(fixturesDir, name));
for (const name of ['scorm12.min.js', 'scorm2004.min.js']) cpSync(path.join(scormAgain, 'dist', name), path.join(fixturesDir, name));
makeVariant('scorm12', { lms: 'scorm12' });
makeVariant('scorm2004', { lms: 'scorm2004' });
makeVariant('cmi5', { lms: 'cmi5' }, (html) => html.replace("connect-src 'self'", 'connect-src *'));
const browser = await launch();
const server = await serve(fixturesDir);
test.after(async () => {
  await browser.close();
  await server.close();
});

/** @typedef {import('playwright-core').Page} Page */
/** @typedef {import('playwright-core').Frame} Frame */

/**
 * Answers the steps from the one the player waits at to the end, or until
 * it waits at `stopAt`; `missClick` misses the click step until it fails.
 * @param {Page} page
 * @param {Page | Frame} frame
 * @param {{missClick?: boolean, stopAt?: number}} [how]
 */
async function answer(page, frame, how = {}) {
  for (;;) {
    const at = await Promise.race([
      waitForStep(frame),
      frame.waitForFunction(() => /** @type {any} */ (window).pladeno.state === 'ended').then(() => -1),
    ]);
    if (at === -1 || at === how.stopAt) return at;
    const visit = lesson.visits.find((v) => v.frame === at);
    if (visit?.action === 'click') {
      const [x, y] = await spotOnPage(frame, visit.spot ?? { x: 0, y: 0 });
      if (how.missClick) for (let i = 0; i < 3; i++) await page.mouse.click(x + 80, y);
      else await page.mouse.click(x, y);
    } else if (visit?.action === 'key') {
      await page.keyboard.press('b');
    } else {
      await page.keyboard.press('Space');
    }
    await frame.waitForFunction((f) => /** @type {any} */ (window).pladeno.current?.frame !== f, at);
  }
}

/** The test platform's page, with no lesson yet. */
async function openPlatform() {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  /** @type {string[]} */
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(server.url + 'platform.html');
  return { context, page, problems };
}

/**
 * A session of the test platform with the lesson in its iframe.
 * @param {Page} page
 * @param {'scorm12' | 'scorm2004'} format
 * @param {string} query
 * @param {object | null} saved
 */
async function openSession(page, format, query, saved) {
  await page.evaluate(([f, url, s]) => /** @type {any} */ (window).launch(f, url, s), [format, format + '/index.html' + query, saved]);
  await page.waitForFunction(() => /** @type {any} */ (document.querySelector('iframe'))?.contentWindow?.pladeno?.on);
  const frame = page.frames().find((f) => !f.isDetached() && f.url().includes(format + '/index.html'));
  assert.ok(frame);
  await watchPlayer(frame);
  return frame;
}

/** @param {Page} page */
function sessionOf(page) {
  return page.evaluate(() => /** @type {{calls: {name: string, args: string[], result: string, error: string}[], values: Record<string, string>, finished: boolean, lateCalls: number}} */ (/** @type {any} */ (window).session));
}

const formats = {
  scorm12: {
    init: 'LMSInitialize', finish: 'LMSFinish', status: 'cmi.core.lesson_status', location: 'cmi.core.lesson_location',
    exit: 'cmi.core.exit', time: /^\d{4}:\d{2}:\d{2}\.\d{2}$/, sessionTime: 'cmi.core.session_time', wrong: 'wrong',
    resume: (/** @type {Record<string, string>} */ v) => ({
      core: { entry: 'resume', lesson_status: 'incomplete', lesson_location: v['cmi.core.lesson_location'] }, suspend_data: v['cmi.suspend_data'],
    }),
  },
  scorm2004: {
    init: 'Initialize', finish: 'Terminate', status: 'cmi.completion_status', location: 'cmi.location',
    exit: 'cmi.exit', time: /^PT(\d+H)?(\d+M)?(\d+(\.\d+)?S)?$/, sessionTime: 'cmi.session_time', wrong: 'incorrect',
    resume: (/** @type {Record<string, string>} */ v) => ({
      entry: 'resume', completion_status: 'incomplete', location: v['cmi.location'], suspend_data: v['cmi.suspend_data'],
    }),
  },
};

/**
 * One initialise, one finish as the last call, every value taken.
 * @param {Awaited<ReturnType<typeof sessionOf>>} s
 * @param {typeof formats.scorm12 | typeof formats.scorm2004} f
 */
function assertProtocol(s, f) {
  assert.equal(s.calls.filter((c) => c.name === f.init).length, 1);
  assert.equal(s.calls.filter((c) => c.name === f.finish).length, 1);
  assert.equal(s.calls.at(-1)?.name, f.finish);
  assert.equal(s.calls[0]?.name, f.init);
  assert.equal(s.lateCalls, 0);
  assert.deepEqual(s.calls.filter((c) => c.error !== '0' && !/GetValue$/.test(c.name)), [], 'calls the run-time refused');
  assert.match(s.values[f.sessionTime] ?? '', f.time);
}

for (const [format, f] of /** @type {const} */ ([['scorm12', formats.scorm12], ['scorm2004', formats.scorm2004]])) {
  const v12 = format === 'scorm12';

  test(`${format}: a test passed and a test failed are recorded with their score and interactions`, async () => {
    const { page, context } = await openPlatform();
    for (const miss of [false, true]) {
      const frame = await openSession(page, format, '?mode=test', null);
      await frame.locator('.pd-screen button').first().click();
      assert.equal(await answer(page, frame, { missClick: miss }), -1);
      await page.waitForFunction(() => /** @type {any} */ (window).session.finished);
      const s = await sessionOf(page);
      assertProtocol(s, f);
      const v = s.values;
      const passed = miss ? 'failed' : 'passed';
      if (v12) {
        assert.deepEqual([v['cmi.core.lesson_status'], v['cmi.core.score.raw'], v['cmi.core.score.min'], v['cmi.core.score.max'], v['cmi.core.exit']],
          [passed, miss ? '50' : '100', '0', '100', '']);
      } else {
        assert.deepEqual([v['cmi.completion_status'], v['cmi.success_status'], v['cmi.score.scaled'], v['cmi.progress_measure'], v['cmi.exit']],
          ['completed', passed, miss ? '0.5' : '1', '1', 'normal']);
      }
      const interactions = [0, 1].map((n) => ['id', 'type', 'result', 'latency'].map((k) => v[`cmi.interactions.${n}.${k}`]));
      assert.deepEqual(interactions.map((i) => i.slice(0, 3)), [
        ['step-2', v12 ? 'performance' : 'other', miss ? f.wrong : 'correct'], ['step-3', v12 ? 'performance' : 'other', 'correct']]);
      for (const i of interactions) assert.match(i[3] ?? '', f.time);
      // A commit follows each step.
      assert.ok(s.calls.filter((c) => /Commit$/.test(c.name)).length >= 6);
    }
    await context.close();
  });

  test(`${format}: a learner who leaves midway resumes at the step reached, with the answers given`, async () => {
    const { page, context } = await openPlatform();
    let frame = await openSession(page, format, '?mode=test', null);
    await frame.locator('.pd-screen button').first().click();
    assert.equal(await answer(page, frame, { stopAt: 20 }), 20);
    await page.evaluate(() => /** @type {any} */ (window).leave());
    await page.waitForFunction(() => /** @type {any} */ (window).session.finished);
    const first = await sessionOf(page);
    assertProtocol(first, f);
    assert.equal(first.values[f.exit], 'suspend');
    assert.equal(first.values[f.location], '2');
    assert.equal(first.values[f.status], 'incomplete');
    assert.ok((first.values['cmi.suspend_data'] ?? '').length <= 4096);

    // The next session: no mode in the address, the test is taken up again.
    frame = await openSession(page, format, '', f.resume(first.values));
    assert.equal(await frame.locator('.pd-screen button').first().textContent(), 'Resume');
    await frame.locator('.pd-screen button').first().click();
    assert.equal(await waitForStep(frame), 20);
    assert.equal(await frame.evaluate(() => /** @type {any} */ (window).pladeno.mode), 'test');
    assert.equal(await answer(page, frame), -1);
    await page.waitForFunction(() => /** @type {any} */ (window).session.finished);
    const second = await sessionOf(page);
    assertProtocol(second, f);
    // Both answers count, the one from the first session too.
    assert.equal(second.values[v12 ? 'cmi.core.lesson_status' : 'cmi.success_status'], 'passed');
    assert.deepEqual(Object.keys(second.values).filter((k) => /interactions\.\d+\.id/.test(k)).map((k) => second.values[k]), ['step-3']);
    await context.close();
  });

  test(`${format}: saved data the lesson did not write starts it from the beginning, and says so`, async () => {
    const { page, context, problems } = await openPlatform();
    const frame = await openSession(page, format, '', f.resume({ [f.location]: '3', 'cmi.suspend_data': '1;t;3;<img src=x onerror=alert(1)>;' }));
    const notice = frame.locator('.pd-notice');
    assert.equal(await notice.textContent(), 'The saved place could not be read, so the lesson starts from the beginning.');
    assert.equal(await frame.locator('.pd-screen button').first().textContent(), 'Play');
    await frame.locator('.pd-screen button').first().click();
    assert.equal(await waitForStep(frame), 5);
    assert.equal(await frame.locator('img[src=x]').count(), 0);
    assert.deepEqual(problems.filter((p) => !/404|missing\.webm/.test(p)), []);
    await context.close();
  });
}

/**
 * A cmi5 platform and record store: hands out one token, the launch data,
 * keeps state documents, and records the statements it is sent.
 * @param {object} launchData
 */
function startPlatform(launchData) {
  /** @type {any[]} */
  const statements = [];
  /** @type {string[]} */
  const faults = [];
  /** @type {Map<string, string>} */
  const states = new Map();
  let tokens = 0;
  const cors = {
    'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Methods': 'GET, POST, PUT, OPTIONS',
    'Access-Control-Allow-Headers': 'Authorization, Content-Type, X-Experience-API-Version',
  };
  const http = createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://x');
    let body = '';
    req.on('data', (c) => { body += c; });
    req.on('end', () => {
      const send = (/** @type {number} */ status, /** @type {unknown} */ json) => {
        res.writeHead(status, { ...cors, 'Content-Type': 'application/json' }).end(json === undefined ? '' : JSON.stringify(json));
      };
      if (req.method === 'OPTIONS') return send(204, undefined);
      if (url.pathname === '/fetch') {
        if (req.method !== 'POST' || tokens++ > 0) return send(200, { 'error-code': '1', 'error-text': 'The token was handed out already' });
        return send(200, { 'auth-token': 'c2VjcmV0' });
      }
      if (req.headers.authorization !== 'Basic c2VjcmV0' || req.headers['x-experience-api-version'] !== '1.0.3') {
        faults.push(req.method + ' ' + url.pathname + ' without the token or version');
        return send(401, undefined);
      }
      if (url.pathname === '/xapi/activities/state') {
        const id = url.searchParams.get('stateId') ?? '';
        if (JSON.parse(url.searchParams.get('agent') ?? 'null')?.account?.name !== 'ada') faults.push('state for another agent');
        if (id === 'LMS.LaunchData') return req.method === 'GET' ? send(200, launchData) : send(403, undefined);
        if (req.method === 'PUT') { states.set(id, body); return send(204, undefined); }
        const kept = states.get(id);
        return kept === undefined ? send(404, undefined) : send(200, JSON.parse(kept));
      }
      if (url.pathname === '/xapi/statements' && req.method === 'POST') {
        const list = JSON.parse(body);
        for (const s of Array.isArray(list) ? list : [list]) {
          const warnings = validate(s);
          if (warnings.length) faults.push('invalid statement ' + JSON.stringify(s) + ': ' + JSON.stringify(warnings));
          statements.push(s);
        }
        return send(200, statements.slice(-list.length).map((s) => s.id));
      }
      faults.push('unexpected ' + req.method + ' ' + url.pathname);
      return send(404, undefined);
    });
  });
  return new Promise((resolve) => {
    http.listen(0, '127.0.0.1', () => {
      const address = http.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      const base = `http://127.0.0.1:${port}`;
      resolve({
        statements, faults, states, base,
        /** The launch address's query for a registration. */
        query: (/** @type {string} */ registration) => '?' + new URLSearchParams({
          endpoint: base + '/xapi/', fetch: base + '/fetch', registration, activityId: 'https://example.com/lessons/e2e',
          actor: JSON.stringify({ objectType: 'Agent', name: 'Ada', account: { homePage: 'https://lms.example.com', name: 'ada' } }),
        }),
        reset() { tokens = 0; },
        close: () => new Promise((done) => http.close(() => done(undefined))),
      });
    });
  });
}

const session = 'https://w3id.org/xapi/cmi5/context/extensions/sessionid';
const launchData = {
  launchMode: 'Normal', moveOn: 'Passed', masteryScore: 0.8, launchMethod: 'AnyWindow',
  contextTemplate: { contextActivities: { grouping: [{ objectType: 'Activity', id: 'https://example.com/courses/e2e' }] }, extensions: { [session]: 'session-1' } },
};

test('cmi5: initialized, completed, passed or failed and terminated, each as the profile wants it; a left lesson resumes', async () => {
  const lms = /** @type {any} */ (await startPlatform(launchData));
  try {
    const registration = '6b6c9a4e-1b5a-4d5e-9c3f-2a1b0c9d8e7f';
    const { page, context, problems } = await openPlayer(browser, server.url + 'cmi5/index.html' + lms.query(registration));
    // moveOn "Passed" needs a score: the lesson is a test.
    assert.equal(await page.evaluate(() => /** @type {any} */ (window).pladeno.mode), 'test');
    await page.keyboard.press('Enter');
    assert.equal(await answer(page, page, { missClick: true }), -1);
    const verbs = () => lms.statements.map((/** @type {any} */ s) => s.verb.display['en-US']);
    for (let i = 0; i < 100 && verbs().length < 4; i++) await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual(verbs(), ['initialized', 'completed', 'failed', 'terminated']);
    for (const s of lms.statements) {
      assert.equal(s.context.registration, registration);
      assert.equal(s.context.extensions[session], 'session-1');
      assert.equal(s.object.id, 'https://example.com/lessons/e2e');
      assert.deepEqual(s.context.contextActivities.grouping, launchData.contextTemplate.contextActivities.grouping);
      const categories = s.context.contextActivities.category.map((/** @type {any} */ c) => c.id);
      assert.equal(categories.includes('https://w3id.org/xapi/cmi5/context/categories/moveon'), ['completed', 'failed'].includes(s.verb.display['en-US']));
    }
    const [, completed, failed, terminated] = lms.statements;
    assert.equal(completed.result.completion, true);
    assert.deepEqual([failed.result.success, failed.result.score], [false, { scaled: 0.5 }]);
    assert.equal(failed.context.extensions['https://w3id.org/xapi/cmi5/context/extensions/masteryscore'], 0.8);
    for (const s of [completed, failed, terminated]) assert.match(s.result.duration, /^PT(\d+M)?\d+(\.\d+)?S$/);
    assert.deepEqual(lms.faults, []);

    // Again in the same registration: left midway, then resumed and passed;
    // completed is not said twice.
    lms.reset();
    lms.statements.length = 0;
    await page.goto(server.url + 'cmi5/index.html' + lms.query(registration));
    await watchPlayer(page);
    await page.keyboard.press('Enter');
    assert.equal(await answer(page, page, { stopAt: 20 }), 20);
    await page.goto('about:blank');
    for (let i = 0; i < 100 && verbs().length < 2; i++) await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual(verbs(), ['initialized', 'terminated']);
    lms.reset();
    await page.goto(server.url + 'cmi5/index.html' + lms.query(registration));
    await watchPlayer(page);
    assert.equal(await page.locator('.pd-screen button').first().textContent(), 'Resume');
    await page.keyboard.press('Enter');
    assert.equal(await waitForStep(page), 20);
    assert.equal(await answer(page, page), -1);
    for (let i = 0; i < 100 && verbs().length < 5; i++) await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual(verbs(), ['initialized', 'terminated', 'initialized', 'passed', 'terminated']);
    assert.deepEqual(lms.statements[3].result.score, { scaled: 1 });
    assert.deepEqual(lms.faults, []);
    assert.deepEqual(problems.filter((p) => !/404|missing\.webm/.test(p)), []);
    await context.close();
  } finally {
    await lms.close();
  }
});

test('cmi5: a launch address that is not one still plays the lesson, records nothing and says so', async () => {
  const lms = /** @type {any} */ (await startPlatform(launchData));
  try {
    const query = lms.query('not-a-registration').replace('actor=', 'actor=%7B');
    const { page, context } = await openPlayer(browser, server.url + 'cmi5/index.html' + query);
    assert.equal(await page.locator('.pd-notice').textContent(), 'The launch address could not be used, so the results are not recorded.');
    await page.keyboard.press('Enter');
    assert.equal(await waitForStep(page), 5);
    assert.deepEqual(lms.statements, []);
    await context.close();
  } finally {
    await lms.close();
  }
});
