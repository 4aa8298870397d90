// The recorded key codes against browser key presses, and their names.
import test from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.js';

const { keyMatches, keyName, keyEventFor, typesCharacter, isModifierKey } =
  load(['keys.js'], ['keyMatches', 'keyName', 'keyEventFor', 'typesCharacter', 'isModifierKey']);

test('key codes match the presses that type them', () => {
  /** @type {[number, object, boolean][]} */
  const cases = [
    [65, { key: 'a' }, true],
    [65, { key: 'A', shiftKey: true }, true],
    [65, { key: 'b' }, false],
    [65, { key: 'a', ctrlKey: true }, false],
    [49, { key: '1' }, true],
    [33, { key: '!' }, true],
    [46, { key: '.' }, true],
    [13, { key: 'Enter' }, true],
    [13, { key: 'Enter', code: 'NumpadEnter' }, true],
    [9, { key: 'Tab' }, true],
    [8, { key: 'Backspace' }, true],
    [27, { key: 'Escape' }, true],
    [32, { key: ' ' }, true],
    [32, { key: 'Enter' }, false],
    [3, { key: 'c', ctrlKey: true }, true],
    [3, { key: 'C', ctrlKey: true, shiftKey: true }, true],
    [3, { key: 'c' }, false],
    [3, { key: 'c', ctrlKey: true, altKey: true }, false],
    [26, { key: 'z', ctrlKey: true }, true],
    // A Ctrl+letter whose layout gives another character still names the key's place.
    [1, { key: '\u0444', code: 'KeyA', ctrlKey: true }, true],
    [0x141, { key: 'A' }, true],
    [0x80, { key: '\u20ac' }, true],
    [0xe9, { key: '\u00e9' }, true],
    // Only a to z change case: \u00e9 and \u00c9 are different keys, as in the recording.
    [0xc9, { key: '\u00e9' }, false],
    [65, { key: 'ArrowLeft' }, false],
    [0, { key: '' }, false],
  ];
  for (const [code, ev, expected] of cases) {
    assert.equal(keyMatches(code, ev), expected, `code ${code} with ${JSON.stringify(ev)}`);
  }
});

test('every code is matched by the on-screen key offered for it', () => {
  for (const code of [1, 3, 8, 9, 13, 26, 27, 32, 44, 48, 57, 65, 90, 97, 0x80, 0xe9]) {
    assert.ok(keyMatches(code, keyEventFor(code)), `code ${code}`);
  }
});

test('hints name keys as the viewer knows them', () => {
  assert.deepEqual([65, 13, 9, 8, 27, 32, 3, 0x141, 50].map(keyName),
    ['A', 'Enter', 'Tab', 'Backspace', 'Esc', 'Space', 'Ctrl+C', 'A', '2']);
});

test('typed characters and modifiers are told apart', () => {
  assert.equal(typesCharacter({ key: 'x' }), true);
  assert.equal(typesCharacter({ key: 'Enter' }), true);
  assert.equal(typesCharacter({ key: 'ArrowUp' }), false);
  assert.equal(typesCharacter({ key: 'F5' }), false);
  assert.equal(typesCharacter({ key: 'x', altKey: true }), false);
  assert.equal(isModifierKey({ key: 'Shift' }), true);
  assert.equal(isModifierKey({ key: 'a' }), false);
});
