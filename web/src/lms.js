// The learning platforms a lesson reports to, each behind the same small
// interface: SCORM 1.2 and SCORM 2004 through the API object the platform
// puts in a window above the lesson, cmi5 through its launch address and
// xAPI. Each keeps to its protocol's order: one start, a record after each
// step, one finish, and no call after it.
'use strict';

/**
 * @typedef {object} LmsRecord what the player hands over after a step and at the end
 * @property {number} index the visit reached
 * @property {string} place the encoded Place
 * @property {number} progress the share of visits passed, 0..1
 * @property {boolean} done whether the learner reached the end
 * @property {ReturnType<typeof scoreOf> | null} score in test mode
 * @typedef {{id: string, result: StepResult}} LmsStep
 * @typedef {{step: (r: LmsRecord, s: LmsStep | null) => void, finish: (r: LmsRecord) => void}} Lms
 * @typedef {object} LmsConnection
 * @property {Lms | null} lms null when nothing is recorded
 * @property {string} saved the saved place, '' when none
 * @property {number} [mastery] percent, when the platform sets it
 * @property {Mode} [mode] when the platform asks for one
 * @property {string} notice why nothing is recorded, '' when all is well
 */

const noPlatform = 'No learning platform answered, so the results are not recorded.';
const badLaunch = 'The launch address could not be used, so the results are not recorded.';

/**
 * The platform's API object: in this window or one above it, then in the
 * window that opened this one and those above it.
 * @param {Window} win
 * @param {string} name
 * @returns {any}
 */
function findScormApi(win, name) {
  for (const start of [win, win.opener]) {
    let w = start;
    for (let depth = 0; w && depth < 10; depth++) {
      try {
        const api = w[name];
        if (api && typeof api === 'object') return api;
        if (w.parent === w) break;
        w = w.parent;
      } catch {
        // A window of another origin: nothing above it can be reached either.
        break;
      }
    }
  }
  return null;
}

const scormCalls = {
  scorm12: { api: 'API', init: 'LMSInitialize', get: 'LMSGetValue', set: 'LMSSetValue', commit: 'LMSCommit', finish: 'LMSFinish' },
  scorm2004: { api: 'API_1484_11', init: 'Initialize', get: 'GetValue', set: 'SetValue', commit: 'Commit', finish: 'Terminate' },
};
/** Statuses in the order they may follow each other; a status is never set below the one the platform has. */
const statusRank = /** @type {Record<string, number>} */ ({ incomplete: 1, completed: 2, failed: 2, passed: 3 });

class ScormLms {
  /**
   * @param {any} api
   * @param {boolean} v12
   */
  constructor(api, v12) {
    this.api = api;
    this.v12 = v12;
    this.calls = v12 ? scormCalls.scorm12 : scormCalls.scorm2004;
    this.open = false;
    this.started = Date.now();
    this.interactions = 0;
  }

  /**
   * @param {string} fn
   * @param {string[]} args
   */
  call(fn, ...args) {
    if (!this.open) return '';
    try {
      return String(this.api[fn](...args) ?? '');
    } catch {
      return '';
    }
  }

  /** @param {string} name */
  get(name) {
    return this.call(this.calls.get, name);
  }

  /**
   * @param {string} name
   * @param {string | number} value
   */
  set(name, value) {
    this.call(this.calls.set, name, String(value));
  }

  /**
   * @param {string} name
   * @param {string} value
   */
  raise(name, value) {
    if ((statusRank[value] ?? 0) > (statusRank[this.get(name)] ?? 0)) this.set(name, value);
  }

  /** @returns {LmsConnection} */
  start() {
    this.open = true;
    if (this.call(this.calls.init, '') !== 'true') {
      this.open = false;
      return { lms: null, saved: '', notice: noPlatform };
    }
    const v12 = this.v12;
    const entry = this.get(v12 ? 'cmi.core.entry' : 'cmi.entry');
    const saved = entry === 'ab-initio' ? '' : this.get('cmi.suspend_data');
    this.interactions = Number(this.get('cmi.interactions._count')) || 0;
    const m = this.get(v12 ? 'cmi.student_data.mastery_score' : 'cmi.scaled_passing_score');
    const mastery = m === '' ? NaN : Number(m) * (v12 ? 1 : 100);
    this.raise(v12 ? 'cmi.core.lesson_status' : 'cmi.completion_status', 'incomplete');
    this.call(this.calls.commit, '');
    /** @type {LmsConnection} */
    const out = { lms: this, saved, notice: '' };
    if (mastery >= 0 && mastery <= 100) out.mastery = mastery;
    return out;
  }

  /** @param {LmsRecord} r */
  save(r) {
    const v12 = this.v12;
    const ms = Date.now() - this.started;
    // A finished lesson leaves nothing to resume; SCORM 2004 takes no empty location.
    if (!r.done) this.set(v12 ? 'cmi.core.lesson_location' : 'cmi.location', String(r.index));
    this.set('cmi.suspend_data', r.done ? '' : r.place);
    this.set(v12 ? 'cmi.core.session_time' : 'cmi.session_time', v12 ? scormTime(ms) : isoDuration(ms));
    if (!v12 && this.get('cmi.completion_status') !== 'completed') this.set('cmi.progress_measure', r.done ? 1 : Math.round(r.progress * 1000) / 1000);
  }

  /**
   * @param {LmsRecord} r
   * @param {LmsStep | null} s the step's answer, null for a step that takes none
   */
  step(r, s) {
    if (!this.open) return;
    if (s) {
      const p = 'cmi.interactions.' + this.interactions++ + '.';
      this.set(p + 'id', s.id);
      this.set(p + 'type', this.v12 ? 'performance' : 'other');
      this.set(p + 'result', s.result.outcome === 'first' ? 'correct' : this.v12 ? 'wrong' : 'incorrect');
      this.set(p + 'latency', this.v12 ? scormTime(s.result.ms) : isoDuration(s.result.ms));
    }
    this.save(r);
    this.call(this.calls.commit, '');
  }

  /** @param {LmsRecord} r */
  finish(r) {
    if (!this.open) return;
    const v12 = this.v12;
    const s = r.score;
    if (r.done && s) {
      const prefix = v12 ? 'cmi.core.score.' : 'cmi.score.';
      if (!v12) this.set(prefix + 'scaled', Math.round(s.scaled * 10000) / 10000);
      this.set(prefix + 'raw', Math.round(s.scaled * 100));
      this.set(prefix + 'min', 0);
      this.set(prefix + 'max', 100);
    }
    if (r.done) {
      if (v12) this.raise('cmi.core.lesson_status', s ? (s.passed ? 'passed' : 'failed') : 'completed');
      else {
        this.raise('cmi.completion_status', 'completed');
        if (s) this.raise('cmi.success_status', s.passed ? 'passed' : 'failed');
      }
    }
    this.set(v12 ? 'cmi.core.exit' : 'cmi.exit', r.done ? (v12 ? '' : 'normal') : 'suspend');
    this.save(r);
    this.call(this.calls.commit, '');
    this.call(this.calls.finish, '');
    this.open = false;
  }
}

/** @param {string} s */
function isWebUrl(s) {
  try {
    return /^https?:$/.test(new URL(s).protocol);
  } catch {
    return false;
  }
}

/**
 * The cmi5 launch parameters from the address, or null when any is missing
 * or not what cmi5 says it is.
 * @param {string} search the address's query
 * @returns {Omit<Cmi5Launch, 'data'> | null}
 */
function parseCmi5Launch(search) {
  const q = new URLSearchParams(search);
  const endpoint = q.get('endpoint') ?? '';
  const fetchUrl = q.get('fetch') ?? '';
  const registration = q.get('registration') ?? '';
  const activityId = q.get('activityId') ?? '';
  if (!isWebUrl(endpoint) || !isWebUrl(fetchUrl)) return null;
  if (!/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i.test(registration)) return null;
  if (!/^[a-z][a-z0-9+.-]*:\S+$/i.test(activityId) || activityId.length > 2000) return null;
  /** @type {any} */
  let actor;
  try {
    actor = JSON.parse(q.get('actor') ?? '');
  } catch {
    return null;
  }
  const account = actor?.account;
  const named = account && typeof account.homePage === 'string' && typeof account.name === 'string';
  if (!actor || typeof actor !== 'object' || Array.isArray(actor) || !(named || typeof actor.mbox === 'string')) return null;
  return { endpoint: endpoint.endsWith('/') ? endpoint : endpoint + '/', fetch: fetchUrl, actor, registration, activityId };
}

/** Where the lesson keeps its own place in the platform's State API. */
const cmi5PlaceState = 'pladeno.place';

class Cmi5Lms {
  /**
   * @param {Cmi5Launch} launch
   * @param {string} token
   * @param {{completed?: boolean, passed?: boolean}} sent what earlier sessions of the registration sent
   */
  constructor(launch, token, sent) {
    this.launch = launch;
    this.headers = { Authorization: 'Basic ' + token, 'X-Experience-API-Version': '1.0.3' };
    this.sent = { completed: !!sent.completed, passed: !!sent.passed };
    this.open = true;
    this.started = Date.now();
  }

  /**
   * Opens a session: the token, the launch data, the lesson's own saved
   * place, and "initialized".
   * @param {string} search
   * @returns {Promise<LmsConnection>}
   */
  static async connect(search) {
    const launch = parseCmi5Launch(search);
    if (!launch) return { lms: null, saved: '', notice: badLaunch };
    try {
      const answer = await fetch(launch.fetch, { method: 'POST' });
      const token = answer.ok ? (await answer.json())['auth-token'] : undefined;
      if (typeof token !== 'string' || token === '') return { lms: null, saved: '', notice: noPlatform };
      const probe = new Cmi5Lms({ ...launch, data: {} }, token, {});
      const data = await probe.getState('LMS.LaunchData');
      if (!data || typeof data !== 'object') return { lms: null, saved: '', notice: noPlatform };
      const kept = await probe.getState(cmi5PlaceState);
      const lms = new Cmi5Lms({ ...launch, data }, token, kept && typeof kept === 'object' ? kept : {});
      await lms.post([cmi5Statement(lms.launch, 'initialized')], false);
      /** @type {LmsConnection} */
      const out = { lms, saved: typeof kept?.place === 'string' ? kept.place : '', notice: '' };
      if (typeof data.masteryScore === 'number' && data.masteryScore >= 0 && data.masteryScore <= 1) out.mastery = data.masteryScore * 100;
      // Passing needs a score, and only the test gives one.
      if (data.moveOn === 'Passed' || data.moveOn === 'CompletedAndPassed') out.mode = 'test';
      return out;
    } catch {
      return { lms: null, saved: '', notice: noPlatform };
    }
  }

  /** @param {string} stateId */
  stateUrl(stateId) {
    const l = this.launch;
    const q = new URLSearchParams({ stateId, activityId: l.activityId, agent: JSON.stringify(l.actor), registration: l.registration });
    return l.endpoint + 'activities/state?' + q;
  }

  /**
   * @param {string} stateId
   * @returns {Promise<any>}
   */
  async getState(stateId) {
    const r = await fetch(this.stateUrl(stateId), { headers: this.headers });
    if (r.status === 404) return null;
    if (!r.ok) throw new Error('state ' + r.status);
    try {
      return await r.json();
    } catch {
      return null;
    }
  }

  /**
   * @param {string} place
   * @param {boolean} keepalive
   */
  putPlace(place, keepalive) {
    fetch(this.stateUrl(cmi5PlaceState), {
      method: 'PUT', keepalive, headers: { ...this.headers, 'Content-Type': 'application/json' },
      body: JSON.stringify({ place, ...this.sent }),
    }).catch(() => {});
  }

  /**
   * @param {object[]} statements in the order they happened
   * @param {boolean} keepalive whether it must arrive after the page is gone
   */
  post(statements, keepalive) {
    return fetch(this.launch.endpoint + 'statements', {
      method: 'POST', keepalive, headers: { ...this.headers, 'Content-Type': 'application/json' }, body: JSON.stringify(statements),
    });
  }

  /** @param {LmsRecord} r */
  step(r) {
    if (this.open) this.putPlace(r.place, false);
  }

  /** @param {LmsRecord} r */
  finish(r) {
    if (!this.open) return;
    this.open = false;
    const duration = isoDuration(Date.now() - this.started);
    const statements = [];
    // Browse and Review launches record nothing but the session itself.
    const judged = r.done && (this.launch.data.launchMode ?? 'Normal') === 'Normal';
    if (judged && !this.sent.completed) {
      statements.push(cmi5Statement(this.launch, 'completed', { completion: true, duration }));
      this.sent.completed = true;
    }
    const s = r.score;
    if (judged && s && !this.sent.passed) {
      statements.push(cmi5Statement(this.launch, s.passed ? 'passed' : 'failed', { success: s.passed, score: { scaled: s.scaled }, duration }));
      this.sent.passed = s.passed;
    }
    statements.push(cmi5Statement(this.launch, 'terminated', { duration }));
    this.post(statements, true).catch(() => {});
    this.putPlace(r.done ? '' : r.place, true);
  }
}

/**
 * Connects to the lesson's platform.
 * @param {string | undefined} kind the lesson's `lms`
 * @param {Window} win
 * @returns {Promise<LmsConnection>}
 */
async function connectLms(kind, win) {
  if (kind === 'cmi5') return Cmi5Lms.connect(win.location.search);
  if (kind !== 'scorm12' && kind !== 'scorm2004') return { lms: null, saved: '', notice: '' };
  const api = findScormApi(win, scormCalls[kind].api);
  if (!api) return { lms: null, saved: '', notice: noPlatform };
  return new ScormLms(api, kind === 'scorm12').start();
}
