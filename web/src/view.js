// The player's DOM: the scaled stage with the video, the annotation windows,
// the cursor and the hints; the start and end screens, the control bar and
// the dialogs. No playback logic: the player fills and shows these.
'use strict';

/**
 * @template {keyof HTMLElementTagNameMap} K
 * @param {K} tag
 * @param {Record<string, string>} [attrs]
 * @param {(Node | string)[]} [children]
 * @returns {HTMLElementTagNameMap[K]}
 */
function h(tag, attrs = {}, children = []) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (k === 'class') el.className = v;
    else if (k === 'text') el.textContent = v;
    else el.setAttribute(k, v);
  }
  for (const c of children) el.append(c);
  return el;
}

/**
 * Places an element on the stage.
 * @param {HTMLElement} el
 * @param {{left: number, top: number, width?: number, height?: number}} r in stage pixels
 */
function place(el, r) {
  el.style.left = r.left + 'px';
  el.style.top = r.top + 'px';
  if (r.width !== undefined) el.style.width = r.width + 'px';
  if (r.height !== undefined) el.style.height = r.height + 'px';
}

let viewCount = 0;

/**
 * Builds the player's elements inside `root`.
 * @param {HTMLElement} root
 * @param {{width: number, height: number}} stageSize
 * @param {number} frames
 * @param {string} title
 */
function buildView(root, stageSize, frames, title) {
  const id = 'pd' + ++viewCount;
  root.classList.add('pladeno');
  root.replaceChildren();

  const video = h('video', { class: 'pd-video', preload: 'auto', playsinline: '', 'aria-hidden': 'true', tabindex: '-1' });
  video.muted = true;
  video.disablePictureInPicture = true;

  const caption = h('div', { class: 'pd-caption', id: id + '-caption' });
  const message = h('div', { class: 'pd-message', id: id + '-message' });
  const instruction = h('p', { class: 'pd-sr', id: id + '-instruction' });
  const info = h('section', {
    class: 'pd-info', role: 'dialog', tabindex: '-1', hidden: '',
    'aria-labelledby': caption.id, 'aria-describedby': message.id + ' ' + instruction.id,
  }, [caption, message, instruction]);

  const arrow = h('img', { class: 'pd-placed pd-arrow', hidden: '', alt: '' });
  const pictures = h('div', { class: 'pd-pictures' });
  const target = h('button', { class: 'pd-target', type: 'button', hidden: '', 'aria-label': 'Click here' });
  const clickHint = h('div', { class: 'pd-click-hint', hidden: '', 'aria-hidden': 'true', text: 'Click' });
  const cursor = h('img', { class: 'pd-cursor', alt: '', 'aria-hidden': 'true', hidden: '' });
  const keyHint = h('div', { class: 'pd-keyhint', role: 'status', hidden: '' });
  const clickMark = h('div', { class: 'pd-click-mark', hidden: '', 'aria-hidden': 'true' });
  // The target follows the message, so that Tab from the message reaches it.
  const stage = h('div', { class: 'pd-stage' }, [video, pictures, arrow, clickHint, clickMark, cursor, info, target, keyHint]);
  stage.style.width = stageSize.width + 'px';
  stage.style.height = stageSize.height + 'px';
  const frame = h('div', { class: 'pd-frame' }, [stage]);

  const startButton = h('button', { class: 'pd-big', type: 'button', text: 'Play' });
  const overButton = h('button', { class: 'pd-big pd-quiet', type: 'button', hidden: '', text: 'Start over' });
  const startText = h('p', { text: 'Press Return or Space to start.' });
  const startTitle = h('h1', { text: title });
  const notice = h('p', { class: 'pd-notice', role: 'status', hidden: '' });
  const modeChoice = h('fieldset', { class: 'pd-modes', hidden: '' }, [h('legend', { text: 'Mode' })]);
  /** @type {[string, string][]} */
  const modeNames = [['watch', 'Watch'], ['practice', 'Practise'], ['test', 'Test']];
  for (const [mode, label] of modeNames) {
    modeChoice.append(h('label', { 'data-mode': mode }, [h('input', { type: 'radio', name: id + '-mode', value: mode }), label]));
  }
  const result = h('div', { class: 'pd-result', hidden: '' });
  const start = h('div', { class: 'pd-screen' },
    [startTitle, notice, result, startText, modeChoice, h('div', {}, [startButton, overButton])]);

  const osk = h('button', { class: 'pd-osk', type: 'button', hidden: '' });
  const room = h('div', { class: 'pd-room' }, [frame, start, osk]);

  const play = h('button', { class: 'pd-btn', type: 'button', 'aria-label': 'Play', text: '\u25b6' });
  const restart = h('button', { class: 'pd-btn', type: 'button', 'aria-label': 'Restart', text: '\u23ee' });
  const progress = h('input', { class: 'pd-progress', type: 'range', min: '0', max: String(frames - 1), value: '0', 'aria-label': 'Position' });
  const marks = h('div', { class: 'pd-marks', 'aria-hidden': 'true' });
  const track = h('div', { class: 'pd-track' }, [progress, marks]);
  const steps = h('select', { class: 'pd-select', 'aria-label': 'Go to step' });
  const speed = h('select', { class: 'pd-select', 'aria-label': 'Speed' });
  for (const s of [0.5, 0.75, 1, 1.25, 1.5, 2]) speed.append(h('option', { value: String(s), text: s + '\u00d7' }));
  const full = h('button', { class: 'pd-btn', type: 'button', 'aria-label': 'Full screen', text: '\u26f6' });
  const helpButton = h('button', { class: 'pd-btn', type: 'button', 'aria-label': 'Keyboard shortcuts', 'aria-haspopup': 'dialog', text: '?' });
  const bar = h('div', { class: 'pd-bar', role: 'toolbar', 'aria-label': 'Playback' },
    [play, restart, track, steps, speed, full, helpButton]);

  const live = h('div', { class: 'pd-sr', 'aria-live': 'polite' });

  const yes = h('button', { type: 'button', text: 'Yes' });
  const no = h('button', { type: 'button', text: 'No' });
  const confirmText = h('p', { id: id + '-confirm', text: 'Do you want to exit Pladeno?' });
  const confirm = h('div', { class: 'pd-modal', role: 'alertdialog', 'aria-modal': 'true', 'aria-labelledby': confirmText.id, hidden: '' },
    [h('div', { class: 'pd-box' }, [confirmText, h('div', { class: 'pd-buttons' }, [yes, no])])]);

  const helpTitle = h('h2', { id: id + '-help', text: 'Keyboard shortcuts' });
  const helpClose = h('button', { type: 'button', text: 'Close' });
  const keysList = h('dl', {});
  /** @type {[string, string][]} */
  const shortcuts = [['Space', 'Close the message; play or pause'], ['Escape', 'Ask whether to stop'],
    ['\u2190 \u2192', 'Previous or next step'], ['Home', 'Restart'], ['F', 'Full screen'], ['?', 'These shortcuts'],
    ['Tab', 'Reach the spot to click, then Return']];
  for (const [k, what] of shortcuts) {
    keysList.append(h('dt', { text: k }), h('dd', { text: what }));
  }
  const help = h('div', { class: 'pd-modal', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': helpTitle.id, hidden: '' },
    [h('div', { class: 'pd-box' }, [helpTitle, keysList, h('div', { class: 'pd-buttons' }, [helpClose])])]);

  root.append(room, bar, live, confirm, help);
  return {
    root, room, frame, stage, video, info, caption, message, instruction, arrow, pictures, target, clickHint, clickMark, cursor,
    keyHint, start, startText, startTitle, startButton, overButton, notice, modeChoice, result, osk, bar, play, restart, progress, marks, steps,
    speed, full, helpButton, live, confirm, yes, no, help, helpClose,
  };
}

/** @typedef {ReturnType<typeof buildView>} View */

/**
 * The test's result: the counts, the score against the mastery score and a
 * row per interactive step with its time.
 * @param {ReturnType<typeof scoreOf>} score
 * @param {number} mastery percent
 * @param {{label: string, result: StepResult | null}[]} rows
 */
function buildResult(score, mastery, rows) {
  const percent = Math.round(score.scaled * 100);
  const verdict = score.passed ? 'Passed.' : 'Not passed: ' + mastery + ' % is needed.';
  const counts = h('dl', {}, [
    h('dt', { text: 'Passed on the first try' }), h('dd', { text: score.first + ' of ' + score.total }),
    h('dt', { text: 'Passed later' }), h('dd', { text: String(score.later) }),
    h('dt', { text: 'Failed' }), h('dd', { text: String(score.failed) }),
  ]);
  const names = { first: 'Passed', later: 'Passed later', failed: 'Failed' };
  const body = h('tbody', {}, rows.map((row) => h('tr', {}, [
    h('th', { scope: 'row', text: row.label }),
    h('td', { text: row.result ? names[row.result.outcome] : 'Not reached' }),
    h('td', { text: row.result ? (row.result.ms / 1000).toFixed(1) + ' s' : '' }),
  ])));
  const table = h('table', {}, [h('thead', {}, [h('tr', {}, [h('th', { text: 'Step' }), h('th', { text: 'Result' }), h('th', { text: 'Time' })])]), body]);
  return [h('p', { class: 'pd-score', text: 'Score: ' + percent + ' %. ' + verdict }), counts, table];
}
