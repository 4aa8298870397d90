// Opens an exported SCORM 1.2 package, unpacked, in the web player's test
// platform (scorm-again's run-time in the parent page, the lesson in an
// iframe) and checks that the lesson finds the platform, starts a session
// and, when the learner leaves, suspends it and finishes with no call refused.
// Usage: node sampleplatform.mjs WEB-FOLDER PLATFORM-FOLDER
// (PLATFORM-FOLDER holds the package under lesson/)
import { cpSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [web, root] = process.argv.slice(2);
const support = await import(pathToFileURL(path.join(web, 'test/e2e/support.js')).href);
const requireFromWeb = createRequire(path.join(web, 'package.json'));
const scormAgain = path.join(path.dirname(requireFromWeb.resolve('scorm-again')), '..');
for (const name of ['platform.html', 'platform.js']) cpSync(path.join(web, 'test/e2e/platform', name), path.join(root, name));
for (const name of ['scorm12.min.js', 'scorm2004.min.js']) cpSync(path.join(scormAgain, 'dist', name), path.join(root, name));

const browser = await support.launch();
const server = await support.serve(root);
try {
  const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  /** @type {string[]} */
  const problems = [];
  // The browser asks the test server for a favicon, which is not the lesson's.
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.location().url?.endsWith('/favicon.ico')) problems.push(m.text() + ' ' + (m.location().url ?? ''));
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(server.url + 'platform.html');
  await page.evaluate(() => /** @type {any} */ (window).launch('scorm12', 'lesson/index.html', null));
  await page.waitForFunction(() => /** @type {any} */ (window).session.values['cmi.core.lesson_status'] === 'incomplete');
  await page.evaluate(() => /** @type {any} */ (window).leave());
  await page.waitForFunction(() => /** @type {any} */ (window).session.finished);
  const s = await page.evaluate(() => /** @type {any} */ (window).session);
  console.log(JSON.stringify({ calls: s.calls.map((/** @type {any} */ c) => c.name), exit: s.values['cmi.core.exit'], problems }));
  if (s.calls[0]?.name !== 'LMSInitialize') throw new Error('the first call is not LMSInitialize');
  if (s.calls.at(-1)?.name !== 'LMSFinish') throw new Error('the last call is not LMSFinish');
  const refused = s.calls.filter((/** @type {any} */ c) => c.error !== '0' && !c.name.endsWith('GetValue'));
  if (refused.length) throw new Error('calls the run-time refused: ' + JSON.stringify(refused));
  if (s.values['cmi.core.exit'] !== 'suspend') throw new Error('leaving midway did not suspend the session');
  if (s.lateCalls) throw new Error('calls after LMSFinish');
  if (problems.length) throw new Error('page errors: ' + problems.join('; '));
} finally {
  await browser.close();
  await server.close();
}
