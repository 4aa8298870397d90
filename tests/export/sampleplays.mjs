// Opens an exported package in Chromium with the web player's own harness
// and waits until it stops on the sample's first message, showing it.
// Usage: node sampleplays.mjs WEB-FOLDER PACKAGE-INDEX-HTML FIRST-FRAME TEXT
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const [web, index, firstFrame, text] = process.argv.slice(2);
const support = await import(pathToFileURL(path.join(web, 'test/e2e/support.js')).href);
const browser = await support.launch();
try {
  const { page, problems } = await support.openPlayer(browser, pathToFileURL(index).href);
  const rendition = await page.evaluate(() => /** @type {any} */ (window).pladeno.rendition);
  await page.keyboard.press('Space');
  const frame = await support.waitForStep(page);
  const shown = await page.evaluate(() => {
    const w = /** @type {any} */ (window).pladeno;
    return { caption: w.view.caption.textContent, message: w.view.message.textContent, hidden: w.view.info.hidden };
  });
  console.log(JSON.stringify({ rendition, frame, shown, problems }));
  if (frame !== Number(firstFrame)) throw new Error(`stopped at frame ${frame}, not ${firstFrame}`);
  if (shown.hidden || !shown.message.includes(text)) throw new Error('the first message is not shown');
  if (rendition !== 0) throw new Error('the AV1 rendition is not the one played: ' + rendition);
  if (problems.length) throw new Error('page errors: ' + problems.join('; '));
} finally {
  await browser.close();
}
