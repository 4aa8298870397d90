// How wrong answers are counted and when they beep or bring a hint. The
// counters live across steps; a hit clears its own counter.
'use strict';

/**
 * A wrong click: the first one after a hit beeps, every later one beeps and
 * flashes "Click" at the spot.
 * @param {number} misses wrong clicks counted so far
 */
function wrongClick(misses) {
  // The press counts once, and a miss that only beeps once more.
  const counted = misses + 1;
  if (counted <= 2) return { misses: counted + 1, beep: true, hint: false };
  return { misses: counted, beep: true, hint: true };
}

/**
 * A wrong key: a key that typed a character counts twice (typed and
 * released), others once; the hint names the key once more than two are
 * counted. Wrong keys never beep.
 * @param {number} misses wrong keys counted so far
 * @param {boolean} typed whether the key typed a character
 */
function wrongKey(misses, typed) {
  const counted = misses + (typed ? 2 : 1);
  return { misses: counted, hint: counted > 2 };
}
