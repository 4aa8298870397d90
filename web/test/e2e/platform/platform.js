// A learning platform for the browser tests: scorm-again's run-time in this
// window, the lesson in an iframe below it. Every call the lesson makes is
// recorded with its answer and the run-time's error code, so that a test can
// see the order of calls, which scorm-again itself does not hold against a
// lesson.
'use strict';

const methods = {
  scorm12: ['LMSInitialize', 'LMSFinish', 'LMSGetValue', 'LMSSetValue', 'LMSCommit', 'LMSGetLastError', 'LMSGetErrorString', 'LMSGetDiagnostic'],
  scorm2004: ['Initialize', 'Terminate', 'GetValue', 'SetValue', 'Commit', 'GetLastError', 'GetErrorString', 'GetDiagnostic'],
};

/**
 * Opens a session: a new run-time holding `saved` (its data model as JSON),
 * its spy as the window's API, and the lesson in a new iframe.
 * @param {'scorm12' | 'scorm2004'} format
 * @param {string} lessonUrl
 * @param {object | null} saved
 */
window.launch = (format, lessonUrl, saved) => {
  const v12 = format === 'scorm12';
  const settings = { autocommit: false, lmsCommitUrl: false, logLevel: 5 };
  const api = v12 ? new window.Scorm12API(settings) : new window.Scorm2004API(settings);
  if (saved) api.loadFromJSON(saved);
  const [, finish, , set, , lastError] = methods[format];
  const session = { calls: [], values: {}, finished: false, lateCalls: 0 };
  const spy = {};
  for (const name of methods[format]) {
    spy[name] = (...args) => {
      if (session.finished) session.lateCalls++;
      const result = api[name](...args);
      const error = String(api[lastError]());
      session.calls.push({ name, args, result: String(result), error });
      if (name === set) session.values[args[0]] = args[1];
      if (name === finish) session.finished = true;
      return result;
    };
  }
  delete window.API;
  delete window.API_1484_11;
  window[v12 ? 'API' : 'API_1484_11'] = spy;
  window.session = session;
  window.runtime = api;
  document.querySelector('iframe')?.remove();
  const frame = document.createElement('iframe');
  frame.src = lessonUrl;
  document.body.append(frame);
};

/** The learner leaves: the lesson's frame goes away. */
window.leave = () => document.querySelector('iframe')?.remove();
