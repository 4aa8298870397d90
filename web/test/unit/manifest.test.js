// The manifest templates, filled as web/README.md tells the exporter to,
// are valid against the SCORM schemas that the packages carry (xmllint), and
// no placeholder is left over.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const lms = fileURLToPath(new URL('../../lms/', import.meta.url));
const hasXmllint = spawnSync('xmllint', ['--version']).status === 0;

/**
 * @param {string} template
 * @param {Record<string, string>} values
 */
export function fill(template, values) {
  return readFileSync(path.join(lms, template), 'utf8').replace(/\{\{([A-Z_]+)\}\}/g, (_, name) => {
    assert.ok(name in values, 'no value for ' + name);
    return values[name] ?? '';
  });
}

const files = ['index.html', 'lesson.js', 'src/player.js', 'media/a & b.mp4']
  .map((f) => '      <file href="' + f.replace(/&/g, '&amp;') + '"/>').join('\n');
const values = {
  IDENTIFIER: 'pladeno-lesson-1', TITLE: 'Saving &amp; printing', MASTERY: '80', MASTERY_SCALED: '0.8',
  FILES: files, COURSE_ID: 'https://example.com/courses/1', ACTIVITY_ID: 'https://example.com/lessons/1', LANGUAGE: 'en-US',
  DESCRIPTION: 'A recorded demonstration', MOVE_ON: 'Passed',
};

/** Imports for one schema file that names every namespace a manifest uses. */
const entrySchemas = {
  scorm12: [['http://www.imsproject.org/xsd/imscp_rootv1p1p2', 'imscp_rootv1p1p2.xsd'], ['http://www.adlnet.org/xsd/adlcp_rootv1p2', 'adlcp_rootv1p2.xsd']],
  scorm2004: [['http://www.imsglobal.org/xsd/imscp_v1p1', 'imscp_v1p1.xsd'], ['http://www.adlnet.org/xsd/adlcp_v1p3', 'adlcp_v1p3.xsd'],
    ['http://www.adlnet.org/xsd/adlseq_v1p3', 'adlseq_v1p3.xsd'], ['http://www.adlnet.org/xsd/adlnav_v1p3', 'adlnav_v1p3.xsd'],
    ['http://www.imsglobal.org/xsd/imsss', 'imsss_v1p0.xsd']],
};

/**
 * Validates a manifest beside the schema files of its format.
 * @param {'scorm12' | 'scorm2004'} format
 * @param {string} manifest
 */
function validate(format, manifest) {
  const dir = mkdtempSync(path.join(tmpdir(), 'pladeno-manifest-'));
  try {
    cpSync(path.join(lms, format), dir, { recursive: true });
    writeFileSync(path.join(dir, 'imsmanifest.xml'), manifest);
    writeFileSync(path.join(dir, 'entry.xsd'), '<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">' +
      entrySchemas[format].map(([ns, file]) => `<xs:import namespace="${ns}" schemaLocation="${file}"/>`).join('') + '</xs:schema>');
    const r = spawnSync('xmllint', ['--noout', '--schema', 'entry.xsd', 'imsmanifest.xml'], { cwd: dir, encoding: 'utf8' });
    return { ok: r.status === 0, output: r.stderr };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('the SCORM manifests are valid against the schemas the package carries', { skip: !hasXmllint && 'xmllint is missing' }, () => {
  for (const [format, template] of /** @type {const} */ ([['scorm12', 'imsmanifest-12.xml'], ['scorm2004', 'imsmanifest-2004.xml']])) {
    const manifest = fill(template, values);
    const r = validate(format, manifest);
    assert.ok(r.ok, format + ': ' + r.output);
    // The check is real: the extensions' own schemas are applied too.
    const broken = format === 'scorm12' ? manifest.replace('adlcp:scormtype="sco"', 'adlcp:scormtype="lesson"')
      : manifest.replace('>0.8<', '>high<');
    assert.notEqual(broken, manifest);
    assert.equal(validate(format, broken).ok, false, format + ' accepted a broken manifest');
  }
});

test('the cmi5 course structure is well formed and filled', { skip: !hasXmllint && 'xmllint is missing' }, () => {
  const structure = fill('cmi5.xml', values);
  assert.doesNotMatch(structure, /\{\{/);
  execFileSync('xmllint', ['--noout', '-'], { input: structure });
  assert.match(structure, /<au id="https:\/\/example.com\/lessons\/1" moveOn="Passed" masteryScore="0.8"/);
});
