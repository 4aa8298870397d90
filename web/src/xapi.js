// xAPI statements for a lesson's result: plain ones for any learning record
// store, and the cmi5 profile's, which add the platform's context template,
// the registration and the cmi5 categories. Pure values: the cmi5 adapter
// sends them, and the desktop player writes the same ones.
'use strict';

const xapiVerbs = {
  initialized: 'http://adlnet.gov/expapi/verbs/initialized',
  completed: 'http://adlnet.gov/expapi/verbs/completed',
  passed: 'http://adlnet.gov/expapi/verbs/passed',
  failed: 'http://adlnet.gov/expapi/verbs/failed',
  terminated: 'http://adlnet.gov/expapi/verbs/terminated',
  answered: 'http://adlnet.gov/expapi/verbs/answered',
};
const cmi5Category = 'https://w3id.org/xapi/cmi5/context/categories/cmi5';
const moveOnCategory = 'https://w3id.org/xapi/cmi5/context/categories/moveon';
const masteryExtension = 'https://w3id.org/xapi/cmi5/context/extensions/masteryscore';

/** A random (version 4) UUID; crypto.randomUUID needs a secure page, this does not. */
function newUuid() {
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = ((b[6] ?? 0) & 0x0f) | 0x40;
  b[8] = ((b[8] ?? 0) & 0x3f) | 0x80;
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
  return hex.slice(0, 8) + '-' + hex.slice(8, 12) + '-' + hex.slice(12, 16) + '-' + hex.slice(16, 20) + '-' + hex.slice(20);
}

/**
 * @param {keyof typeof xapiVerbs} name
 */
function verb(name) {
  return { id: xapiVerbs[name], display: { 'en-US': name } };
}

/**
 * @typedef {object} LessonReport
 *   A finished or left lesson, as the statements tell it.
 * @property {object} actor the learner, an xAPI Agent
 * @property {string} activityId the lesson's IRI
 * @property {string} title
 * @property {Mode} mode
 * @property {boolean} done whether the learner reached the end
 * @property {ReturnType<typeof scoreOf> | null} score in test mode
 * @property {number} ms the time spent
 * @property {{caption: string, result: StepResult}[]} steps the answered steps, in order
 * @property {string} [timestamp] ISO 8601; default now
 */

/**
 * Plain xAPI statements for a lesson: one "answered" per answered step, then
 * "completed" (watch and practice) or "passed"/"failed" with the score (test)
 * once the lesson is done.
 * @param {LessonReport} report
 */
function xapiStatements(report) {
  const timestamp = report.timestamp ?? new Date().toISOString();
  const lesson = { objectType: 'Activity', id: report.activityId,
    definition: { name: { 'en-US': report.title }, type: 'http://adlnet.gov/expapi/activities/lesson' } };
  /** @type {object[]} */
  const out = report.steps.map((step, i) => ({
    id: newUuid(), actor: report.actor, verb: verb('answered'), timestamp,
    object: {
      objectType: 'Activity', id: report.activityId + '/step-' + (i + 1),
      definition: { name: { 'en-US': step.caption }, type: 'http://adlnet.gov/expapi/activities/cmi.interaction', interactionType: 'other' },
    },
    result: { success: step.result.outcome === 'first', completion: true, duration: isoDuration(step.result.ms) },
    context: { contextActivities: { parent: [{ objectType: 'Activity', id: report.activityId }] } },
  }));
  if (!report.done) return out;
  const s = report.score;
  /** @type {Record<string, unknown>} */
  const result = { completion: true, duration: isoDuration(report.ms) };
  if (s) {
    result.success = s.passed;
    result.score = { scaled: s.scaled, raw: s.first, min: 0, max: s.total };
  }
  out.push({ id: newUuid(), actor: report.actor, verb: verb(s ? (s.passed ? 'passed' : 'failed') : 'completed'), object: lesson, result, timestamp });
  return out;
}

/**
 * @typedef {object} Cmi5Launch
 *   What a cmi5 launch gives the lesson: the launch address's parameters and
 *   the platform's LMS.LaunchData.
 * @property {string} endpoint
 * @property {string} fetch
 * @property {object} actor
 * @property {string} registration
 * @property {string} activityId
 * @property {{contextTemplate?: any, launchMode?: string, moveOn?: string, masteryScore?: number, returnURL?: string}} data
 */

/**
 * A cmi5 defined statement about the lesson: the context template with the
 * registration and the cmi5 category; completed, passed and failed also carry
 * the moveOn category, passed and failed the mastery score the platform set.
 * @param {Cmi5Launch} launch
 * @param {'initialized' | 'completed' | 'passed' | 'failed' | 'terminated'} name
 * @param {Record<string, unknown>} [result]
 * @param {string} [timestamp]
 */
function cmi5Statement(launch, name, result, timestamp) {
  const template = launch.data.contextTemplate && typeof launch.data.contextTemplate === 'object' ? launch.data.contextTemplate : {};
  const context = JSON.parse(JSON.stringify(template));
  context.registration = launch.registration;
  const activities = (context.contextActivities ??= {});
  const category = Array.isArray(activities.category) ? activities.category : [];
  const ids = [cmi5Category];
  const judged = name === 'completed' || name === 'passed' || name === 'failed';
  if (judged) ids.push(moveOnCategory);
  for (const id of ids) if (!category.some((/** @type {any} */ a) => a?.id === id)) category.push({ objectType: 'Activity', id });
  activities.category = category;
  if ((name === 'passed' || name === 'failed') && typeof launch.data.masteryScore === 'number') {
    context.extensions = { ...context.extensions, [masteryExtension]: launch.data.masteryScore };
  }
  /** @type {Record<string, unknown>} */
  const statement = {
    id: newUuid(), actor: launch.actor, verb: verb(name),
    object: { objectType: 'Activity', id: launch.activityId }, context, timestamp: timestamp ?? new Date().toISOString(),
  };
  if (result) statement.result = result;
  return statement;
}
