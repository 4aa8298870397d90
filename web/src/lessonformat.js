// The lesson: what an exported demonstration hands the web player. The
// exporter writes it to lesson.js as `globalThis.PLADENO_LESSON = {...}`, a
// classic script, so that it loads from file:// too. Positions and sizes are
// in video pixels from the video's top-left corner.
'use strict';

/**
 * @typedef {{x: number, y: number}} Point
 * @typedef {{left: number, top: number, width: number, height: number}} Rect
 * @typedef {{src: string, type: string}} Rendition
 *   A source of the video: `type` is a full MIME type with codecs, e.g.
 *   'video/mp4; codecs="av01.0.05M.08"'. The first the browser can play is used.
 * @typedef {Rect & {src: string, alt: string}} Placed
 *   A picture or arrow: `src` a data: URL or a file of the package.
 * @typedef {'watch' | 'space' | 'key' | 'click' | 'quit'} Action
 *   watch: shown for `hold` ms while playback pauses, then gone;
 *   space: waits until Space closes the message;
 *   key: waits for the recorded key (`key`);
 *   click: waits for a click on the recorded spot (`spot`);
 *   quit: the message ends the lesson once Space closes it.
 * @typedef {object} Visit
 *   An annotated frame.
 * @property {number} frame
 * @property {string} [caption] the information window's title ("Information" when absent)
 * @property {string} [html] the message, sanitised rich text; no window when absent
 * @property {Rect} [window] the information window's outer place and size
 * @property {string} [background] the message's background, a CSS colour
 * @property {Placed} [arrow]
 * @property {Placed[]} [pictures]
 * @property {Action} action
 * @property {number} [key] the player's key code: the typed character's code,
 *   upper case for letters; 8 Backspace, 9 Tab, 13 Return, 27 Escape, 32 Space,
 *   1..26 Ctrl+A..Ctrl+Z
 * @property {Point} [spot] the recorded click position
 * @property {number} [hold] ms a watch visit stays (default 3000)
 * @typedef {object} Lesson
 * @property {number} version 1
 * @property {string} [id] names the place kept across reloads (default: the title)
 * @property {string} [title]
 * @property {{width: number, height: number}} video
 * @property {Rect} [stage] what the stage holds, around the video (default: the video)
 * @property {number} frames
 * @property {number} rate frames per second of the renditions
 * @property {number | number[]} period ms each frame is shown: one for all, or one per frame
 * @property {Rendition[]} renditions main first, fallbacks after
 * @property {(Point | null)[]} [pointer] the recorded pointer per frame; null where none
 * @property {string} [cursor] the cursor picture (default: the standard arrow)
 * @property {Visit[]} visits in frame order
 * @property {Mode[]} [modes] the modes the learner may choose on the start screen (default: only `mode`)
 * @property {Mode} [mode] the mode it starts in (default: practice)
 * @property {number} [tries] misses before a test step is failed (default 3)
 * @property {number} [mastery] percent of the interactive steps to pass on the first try to pass the test (default 80)
 * @property {'scorm12' | 'scorm2004' | 'cmi5'} [lms] the learning platform the results go to
 */

/** @param {string} what */
function lessonError(what) {
  return new Error('Not a Pladeno lesson: ' + what);
}

/** @param {unknown} v */
function isNumber(v) {
  return typeof v === 'number' && Number.isFinite(v);
}

const actions = ['watch', 'space', 'key', 'click', 'quit'];

/**
 * Checks a lesson and fills in its defaults; throws an Error naming the
 * first fault.
 * @param {any} raw
 * @returns {Lesson & {stage: Rect, pointer: (Point | null)[]}}
 */
function checkLesson(raw) {
  if (!raw || typeof raw !== 'object') throw lessonError('no lesson data');
  if (raw.version !== 1) throw lessonError('version ' + String(raw.version));
  const v = raw.video;
  if (!v || !(v.width > 0) || !(v.height > 0)) throw lessonError('video size');
  if (!(raw.frames > 0) || !(raw.rate > 0)) throw lessonError('frames or rate');
  const p = raw.period;
  if (!(isNumber(p) && p >= 0) && !(Array.isArray(p) && p.length > 0 && p.every((x) => isNumber(x) && x >= 0))) {
    throw lessonError('period');
  }
  if (!Array.isArray(raw.renditions) || raw.renditions.length === 0) throw lessonError('renditions');
  const visits = Array.isArray(raw.visits) ? raw.visits : [];
  let last = -1;
  for (const visit of visits) {
    if (!isNumber(visit.frame) || visit.frame < 0 || visit.frame >= raw.frames || visit.frame <= last) {
      throw lessonError('visit frame ' + String(visit.frame));
    }
    last = visit.frame;
    if (!actions.includes(visit.action)) throw lessonError('action at frame ' + visit.frame);
    if (visit.action === 'key' && !(isNumber(visit.key) && visit.key > 0)) throw lessonError('key at frame ' + visit.frame);
    if (visit.action === 'click' && !(visit.spot && isNumber(visit.spot.x) && isNumber(visit.spot.y))) {
      throw lessonError('spot at frame ' + visit.frame);
    }
  }
  const modes = ['watch', 'practice', 'test'];
  if (raw.modes !== undefined && !(Array.isArray(raw.modes) && raw.modes.length > 0 && raw.modes.every((/** @type {unknown} */ m) => modes.includes(String(m))))) {
    throw lessonError('modes');
  }
  if (raw.mode !== undefined && !(raw.modes ?? modes).includes(raw.mode)) throw lessonError('mode');
  if (raw.tries !== undefined && !(Number.isInteger(raw.tries) && raw.tries > 0)) throw lessonError('tries');
  if (raw.mastery !== undefined && !(isNumber(raw.mastery) && raw.mastery >= 0 && raw.mastery <= 100)) throw lessonError('mastery');
  if (raw.lms !== undefined && !['scorm12', 'scorm2004', 'cmi5'].includes(raw.lms)) throw lessonError('lms');
  return {
    ...raw,
    visits,
    stage: raw.stage ?? { left: 0, top: 0, width: v.width, height: v.height },
    pointer: Array.isArray(raw.pointer) ? raw.pointer : [],
  };
}
