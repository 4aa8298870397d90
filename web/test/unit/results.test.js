// The values a learning platform gets: time formats, the score, the saved
// place within SCORM 1.2's 4,096 characters, the launch parameters, and
// xAPI statements that a record store accepts.
import test from 'node:test';
import assert from 'node:assert/strict';
import validation from '@learninglocker/xapi-validation';
import { load } from './load.js';

const validate = /** @type {any} */ (validation).default ?? validation;
const t = load(['results.js', 'xapi.js', 'lms.js'],
  ['readingTime', 'scoreOf', 'scormTime', 'isoDuration', 'encodePlace', 'decodePlace', 'xapiStatements', 'cmi5Statement', 'parseCmi5Launch']);

test('times are written as SCORM 1.2 and ISO 8601 want them', () => {
  /** @type {[number, string, string][]} */
  const cases = [
    [0, '0000:00:00.00', 'PT0S'],
    [1234, '0000:00:01.23', 'PT1.23S'],
    [59995, '0000:01:00.00', 'PT1M'],
    [3723450, '0001:02:03.45', 'PT1H2M3.45S'],
    [7200000, '0002:00:00.00', 'PT2H'],
    [-5, '0000:00:00.00', 'PT0S'],
    [1e12, '9999:59:59.99', 'PT277777H46M40S'],
  ];
  for (const [ms, scorm, iso] of cases) {
    assert.equal(t.scormTime(ms), scorm, `scormTime(${ms})`);
    assert.equal(t.isoDuration(ms), iso, `isoDuration(${ms})`);
  }
});

test('a message stays at least 2.5 s, else about 180 words a minute', () => {
  assert.equal(t.readingTime('<p>Press <b>Space</b>.</p>'), 2500);
  const words = Array.from({ length: 90 }, () => 'word').join(' ');
  assert.equal(t.readingTime('<p>' + words + '</p>'), 30000);
  // Tags and entities do not make words of their own.
  assert.equal(t.readingTime('<p>a</p><p>b</p>&nbsp;'.repeat(30)), 30000);
});

const visits = [{ action: 'space' }, { action: 'click' }, { action: 'key' }, { action: 'click' }, { action: 'key' }, { action: 'key' }];

test('the score is the share of interactive steps passed on the first try', () => {
  const r = (/** @type {string} */ outcome) => ({ outcome, ms: 1000 });
  const four = [null, r('first'), r('first'), r('first'), r('first'), r('later')];
  assert.deepEqual(t.scoreOf(visits.slice(0, 5), four, 80), { total: 4, first: 4, later: 0, failed: 0, scaled: 1, passed: true });
  const s = t.scoreOf([...visits, { action: 'key' }], [...four, r('failed')], 80);
  assert.deepEqual({ ...s, scaled: Math.round(s.scaled * 1000) }, { total: 6, first: 4, later: 1, failed: 1, scaled: 667, passed: false });
  // 4 of 5 is 80 % exactly, which passes despite floating point.
  const fifth = t.scoreOf([{ action: 'key' }, ...visits.slice(1, 5)], [r('later'), ...four.slice(1, 5)], 80);
  assert.equal(fifth.passed, true);
  assert.equal(t.scoreOf([{ action: 'space' }], [null], 80).scaled, 1);
});

test('the saved place reads back as written, and stays within 4,096 characters', () => {
  const place = { index: 4, mode: 'test', results: [null, { outcome: 'first', ms: 1200 }, { outcome: 'failed', ms: 9000 }, { outcome: 'later', ms: 300 }, null, null] };
  const text = t.encodePlace(place);
  assert.equal(text, '1;t;4;.afb..;,c,2i,3,,');
  assert.deepEqual(t.decodePlace(text, visits), place);
  // A lesson of thousands of steps drops the times first, then the results.
  const many = Array.from({ length: 1500 }, () => ({ action: 'key' }));
  const long = { index: 1499, mode: 'practice', results: many.map(() => ({ outcome: 'later', ms: 123456789 })) };
  const kept = t.encodePlace(long);
  assert.ok(kept.length <= 4096);
  assert.deepEqual(t.decodePlace(kept, many), { ...long, results: many.map(() => ({ outcome: 'later', ms: 0 })) });
  const huge = Array.from({ length: 5000 }, () => ({ action: 'key' }));
  const bare = t.encodePlace({ index: 7, mode: 'watch', results: huge.map(() => null) });
  assert.equal(bare, '1;w;7;;');
  assert.deepEqual(t.decodePlace(bare, huge), { index: 7, mode: 'watch', results: huge.map(() => null) });
});

test('a saved place that this lesson did not write is refused', () => {
  const hostile = [
    undefined, 42, '', 'x', '1;t;4;.afb..', '2;t;4;.afb..;', '1;q;4;.afb..;', '1;t;9;.afb..;',
    '1;t;4;.afb.;', // one result short
    '1;t;4;aafb..;', // a result on a message
    '1;t;4;.afb..;1,2', // times of the wrong length
    '1;t;4;.afb..;1,c,2i,3,,', // a time without a result
    '1;t;4;.afb..;<script>alert(1)</script>', '1;t;4;.afb..;' + 'a,'.repeat(3000),
  ];
  for (const text of hostile) assert.equal(t.decodePlace(text, visits), null, JSON.stringify(text)?.slice(0, 40));
});

const actor = { objectType: 'Agent', name: 'Ada', account: { homePage: 'https://lms.example.com', name: 'ada' } };

test('the cmi5 launch parameters are taken only when each is what cmi5 says', () => {
  const good = {
    endpoint: 'https://lrs.example.com/xapi', fetch: 'https://lms.example.com/token?k=1', actor: JSON.stringify(actor),
    registration: '6b6c9a4e-1b5a-4d5e-9c3f-2a1b0c9d8e7f', activityId: 'https://example.com/lessons/1',
  };
  const q = (/** @type {Record<string, string>} */ o) => '?' + new URLSearchParams(o);
  assert.deepEqual(t.parseCmi5Launch(q(good)), { ...good, endpoint: 'https://lrs.example.com/xapi/', actor });
  /** @type {Record<string, string>[]} */
  const bad = [
    { ...good, endpoint: 'javascript:alert(1)' }, { ...good, fetch: '' }, { ...good, actor: '{"name":' },
    { ...good, actor: '[]' }, { ...good, actor: '{"name":"x"}' }, { ...good, registration: 'abc' },
    { ...good, activityId: 'no scheme' }, { ...good, activityId: '' },
  ];
  for (const params of bad) assert.equal(t.parseCmi5Launch(q(params)), null, JSON.stringify(params));
  assert.equal(t.parseCmi5Launch(''), null);
});

test('plain xAPI statements for a result are valid, one per answered step and one for the lesson', () => {
  const score = { total: 2, first: 1, later: 1, failed: 0, scaled: 0.5, passed: false };
  const steps = [{ caption: 'Click the box', result: { outcome: 'first', ms: 1500 } }, { caption: 'Type', result: { outcome: 'later', ms: 4000 } }];
  const report = { actor, activityId: 'https://example.com/lessons/1', title: 'Lesson', mode: 'test', done: true, score, ms: 65000, steps };
  const statements = t.xapiStatements(report);
  for (const s of statements) assert.deepEqual(validate(s), [], JSON.stringify(s));
  assert.deepEqual(statements.map((/** @type {any} */ s) => s.verb.id.split('/').pop()), ['answered', 'answered', 'failed']);
  assert.deepEqual(statements.map((/** @type {any} */ s) => s.result.success), [true, false, false]);
  assert.deepEqual(statements[2].result, { completion: true, success: false, duration: 'PT1M5S', score: { scaled: 0.5, raw: 1, min: 0, max: 2 } });
  assert.equal(new Set(statements.map((/** @type {any} */ s) => s.id)).size, 3);
  const practice = t.xapiStatements({ ...report, mode: 'practice', score: null });
  assert.equal(practice[2].verb.id, 'http://adlnet.gov/expapi/verbs/completed');
  assert.equal(t.xapiStatements({ ...report, done: false }).length, 2);
});

test('cmi5 statements carry the context template, the registration and the categories', () => {
  const session = 'https://w3id.org/xapi/cmi5/context/extensions/sessionid';
  const launch = {
    endpoint: 'https://lrs.example.com/xapi/', fetch: 'https://lms.example.com/token', actor,
    registration: '6b6c9a4e-1b5a-4d5e-9c3f-2a1b0c9d8e7f', activityId: 'https://example.com/lessons/1',
    data: {
      masteryScore: 0.8,
      contextTemplate: { contextActivities: { grouping: [{ id: 'https://example.com/course' }] }, extensions: { [session]: 'abc' } },
    },
  };
  const passed = t.cmi5Statement(launch, 'passed', { success: true, score: { scaled: 0.9 }, duration: 'PT5S' });
  const initialized = t.cmi5Statement(launch, 'initialized');
  for (const s of [passed, initialized]) assert.deepEqual(validate(s), [], JSON.stringify(s));
  assert.equal(passed.context.registration, launch.registration);
  assert.deepEqual(passed.context.contextActivities.grouping, [{ id: 'https://example.com/course' }]);
  assert.deepEqual(passed.context.contextActivities.category.map((/** @type {any} */ c) => c.id),
    ['https://w3id.org/xapi/cmi5/context/categories/cmi5', 'https://w3id.org/xapi/cmi5/context/categories/moveon']);
  assert.deepEqual(passed.context.extensions, { [session]: 'abc', 'https://w3id.org/xapi/cmi5/context/extensions/masteryscore': 0.8 });
  assert.deepEqual(initialized.context.contextActivities.category.map((/** @type {any} */ c) => c.id),
    ['https://w3id.org/xapi/cmi5/context/categories/cmi5']);
  assert.deepEqual(initialized.context.extensions, { [session]: 'abc' });
  // The template itself is left as it was.
  assert.equal(/** @type {any} */ (launch.data.contextTemplate.contextActivities).category, undefined);
});
