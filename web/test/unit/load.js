// Loads the player's classic scripts into a function scope of their own and
// hands back the names a test asks for.
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

/**
 * @param {string[]} files under src/
 * @param {string[]} names
 * @returns {Record<string, any>}
 */
export function load(files, names) {
  const source = files.map((f) => readFileSync(new URL('../../src/' + f, import.meta.url), 'utf8')).join('\n;\n');
  return vm.runInThisContext('(() => {\n' + source + '\n;return {' + names.join(',') + '};\n})()');
}
