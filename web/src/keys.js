// The player's key codes (the character code of the key as typed, upper case
// for letters; 8 Backspace, 9 Tab, 13 Return, 27 Escape, Ctrl+letter 1..26)
// against the browser's KeyboardEvent, and the names the hints use.
'use strict';

/**
 * @typedef {{key: string, code?: string, ctrlKey?: boolean, altKey?: boolean, metaKey?: boolean, shiftKey?: boolean}} KeyLike
 */

/** Keys whose KeyboardEvent.key names them rather than giving a character. */
const namedKeys = /** @type {Record<number, string>} */ ({ 8: 'Backspace', 9: 'Tab', 13: 'Enter', 27: 'Escape', 32: ' ' });

/** Windows-1252's characters 128..159, which differ from Latin-1. */
const cp1252High = '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
  '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';

/**
 * The character a key code stands for: its low 8 bits read as Windows-1252.
 * @param {number} code
 */
function keyCharacter(code) {
  const c = code & 0xff;
  return c >= 128 && c < 160 ? cp1252High.charAt(c - 128) : String.fromCharCode(c);
}

/** @param {string} s a to z become A to Z; nothing else changes, as in the recording's comparison. */
function upCase(s) {
  return s.replace(/[a-z]/g, (c) => c.toUpperCase());
}

/**
 * Whether a key press is the recorded key. Letters match in either case;
 * Ctrl+letter (codes 1..26) needs Ctrl and no Alt.
 * @param {number} code
 * @param {KeyLike} ev
 */
function keyMatches(code, ev) {
  const c = code & 0xff;
  if (c === 0) return false;
  const named = namedKeys[c];
  if (named !== undefined) return ev.key === named || (c === 13 && ev.code === 'NumpadEnter');
  if (c < 32) {
    if (c > 26 || !ev.ctrlKey || ev.altKey || ev.metaKey) return false;
    return upCase(ev.key) === String.fromCharCode(64 + c) || ev.code === 'Key' + String.fromCharCode(64 + c);
  }
  if (ev.ctrlKey || ev.altKey || ev.metaKey) return false;
  return [...ev.key].length === 1 && upCase(ev.key) === upCase(keyCharacter(c));
}

/**
 * Whether a key press typed a character (so that the recording counted it
 * twice when wrong: once typed, once released).
 * @param {KeyLike} ev
 */
function typesCharacter(ev) {
  if (ev.altKey || ev.metaKey) return false;
  return [...ev.key].length === 1 || ev.key === 'Enter' || ev.key === 'Tab' || ev.key === 'Backspace' ||
    ev.key === 'Escape' || (!!ev.ctrlKey && /^[a-z]$/i.test(ev.key));
}

/** @param {KeyLike} ev Keys that only change others, never an answer. */
function isModifierKey(ev) {
  return ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock', 'OS', 'Fn'].includes(ev.key);
}

/**
 * The key's name in a hint: Press "NAME".
 * @param {number} code
 */
function keyName(code) {
  const c = code & 0xff;
  if (c === 8) return 'Backspace';
  if (c === 9) return 'Tab';
  if (c === 13) return 'Enter';
  if (c === 27) return 'Esc';
  if (c === 32) return 'Space';
  if (c >= 1 && c <= 26) return 'Ctrl+' + String.fromCharCode(64 + c);
  return keyCharacter(c);
}

/**
 * The KeyboardEvent an on-screen key sends for a code.
 * @param {number} code
 * @returns {KeyLike}
 */
function keyEventFor(code) {
  const c = code & 0xff;
  const named = namedKeys[c];
  if (named !== undefined) return { key: named, code: named === ' ' ? 'Space' : named };
  if (c >= 1 && c <= 26) {
    const letter = String.fromCharCode(96 + c);
    return { key: letter, code: 'Key' + letter.toUpperCase(), ctrlKey: true };
  }
  const ch = keyCharacter(c);
  return { key: /[A-Z]/.test(ch) ? ch.toLowerCase() : ch };
}
