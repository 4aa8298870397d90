// A lesson's results as values: which steps are answered, the score, the
// reading time of a message, the time formats learning platforms ask for, and
// the saved place (suspend data) that a platform keeps for a learner who
// leaves midway.
'use strict';

/**
 * @typedef {'watch' | 'practice' | 'test'} Mode
 * @typedef {'first' | 'later' | 'failed'} Outcome
 *   first: passed without a miss; later: passed after misses; failed: the
 *   tries ran out and the answer was shown.
 * @typedef {{outcome: Outcome, ms: number}} StepResult
 * @typedef {{index: number, mode: Mode, results: (StepResult | null)[]}} Place
 *   The visit reached (the next to answer) and each visit's result.
 */

/** @param {{action: string}} visit Steps that take an answer: the score counts these. */
function isInteractive(visit) {
  return visit.action === 'key' || visit.action === 'click';
}

/**
 * How long a message stays when it is only watched: about 180 words a
 * minute of its text, never less than 2.5 s.
 * @param {string} html
 */
function readingTime(html) {
  const text = html.replace(/<[^>]*>/g, ' ').replace(/&[a-z#0-9]+;/gi, 'x');
  const words = text.split(/\s+/).filter((w) => w !== '').length;
  return Math.max(2500, Math.round((words * 60000) / 180));
}

/**
 * The counts and score over the interactive steps; a lesson without one
 * scores 1.
 * @param {{action: string}[]} visits
 * @param {(StepResult | null)[]} results
 * @param {number} mastery percent needed to pass
 */
function scoreOf(visits, results, mastery) {
  let total = 0;
  let first = 0;
  let later = 0;
  let failed = 0;
  visits.forEach((visit, i) => {
    if (!isInteractive(visit)) return;
    total++;
    const r = results[i]?.outcome;
    if (r === 'first') first++;
    else if (r === 'later') later++;
    else if (r === 'failed') failed++;
  });
  const scaled = total === 0 ? 1 : first / total;
  // A whole percentage, so that 4 of 5 passes at 80 % despite rounding.
  return { total, first, later, failed, scaled, passed: Math.round(scaled * 10000) >= Math.round(mastery * 100) };
}

/** @param {number} n @param {number} width */
function pad(n, width) {
  return String(n).padStart(width, '0');
}

/**
 * SCORM 1.2's timespan, HHHH:MM:SS.SS (at most 9999:59:59.99).
 * @param {number} ms
 */
function scormTime(ms) {
  const cs = Math.max(0, Math.round(ms / 10));
  if (cs >= 10000 * 360000) return '9999:59:59.99';
  const s = Math.floor(cs / 100);
  return pad(Math.floor(s / 3600), 4) + ':' + pad(Math.floor(s / 60) % 60, 2) + ':' + pad(s % 60, 2) + '.' + pad(cs % 100, 2);
}

/**
 * An ISO 8601 duration to the hundredth of a second, as SCORM 2004 and
 * xAPI take it: PT1H2M3.4S.
 * @param {number} ms
 */
function isoDuration(ms) {
  const cs = Math.max(0, Math.round(ms / 10));
  const h = Math.floor(cs / 360000);
  const m = Math.floor(cs / 6000) % 60;
  const s = (cs % 6000) / 100;
  return 'PT' + (h ? h + 'H' : '') + (m ? m + 'M' : '') + (s || !(h || m) ? s + 'S' : '');
}

/** What a platform keeps at most for one learner (SCORM 1.2's limit). */
const suspendLimit = 4096;
const modeLetters = { watch: 'w', practice: 'p', test: 't' };
const outcomeLetters = { first: 'a', later: 'b', failed: 'f' };

/**
 * The place as a short text: "1;MODE;INDEX;RESULTS;TIMES", one letter per
 * visit and its time in tenths of a second (base 36). Always within the
 * limit: the times go first, then the results.
 * @param {Place} place
 */
function encodePlace(place) {
  const letters = place.results.map((r) => (r ? outcomeLetters[r.outcome] : '.')).join('');
  const times = place.results.map((r) => (r ? Math.round(r.ms / 100).toString(36) : '')).join(',');
  const head = '1;' + modeLetters[place.mode] + ';' + place.index.toString(36) + ';';
  for (const text of [head + letters + ';' + times, head + letters + ';', head + ';']) {
    if (text.length <= suspendLimit) return text;
  }
  return head + ';';
}

/**
 * Reads a saved place back for this lesson; null when it is not one this
 * player wrote for it (then the lesson starts from the beginning).
 * @param {unknown} text
 * @param {{action: string}[]} visits
 * @returns {Place | null}
 */
function decodePlace(text, visits) {
  if (typeof text !== 'string' || text.length > suspendLimit) return null;
  const m = /^1;([wpt]);([0-9a-z]{1,6});([.abf]*);([0-9a-z,]*)$/.exec(text);
  if (!m) return null;
  const [, modeLetter = '', index36 = '', letters = '', timeText = ''] = m;
  const index = parseInt(index36, 36);
  if (index > visits.length) return null;
  if (letters !== '' && letters.length !== visits.length) return null;
  const times = timeText === '' ? [] : timeText.split(',');
  if (times.length !== 0 && times.length !== visits.length) return null;
  /** @type {(StepResult | null)[]} */
  const results = [];
  for (let i = 0; i < visits.length; i++) {
    const letter = letters.charAt(i);
    const visit = visits[i];
    const outcome = letter === 'a' ? 'first' : letter === 'b' ? 'later' : letter === 'f' ? 'failed' : null;
    if (outcome && !(visit && isInteractive(visit))) return null;
    const time = times[i] ?? '';
    if ((time !== '') !== (outcome !== null && times.length > 0)) return null;
    results.push(outcome ? { outcome, ms: time ? parseInt(time, 36) * 100 : 0 } : null);
  }
  const mode = modeLetter === 'w' ? 'watch' : modeLetter === 't' ? 'test' : 'practice';
  return { index, mode, results };
}
