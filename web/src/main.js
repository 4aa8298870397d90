// Starts the player on the package's page: the lesson from lesson.js, the
// pace, speed and mode from the address (?pace=glide&speed=1.5&mode=test).
'use strict';

(() => {
  const root = document.getElementById('pladeno');
  if (!root) return;
  const params = new URLSearchParams(location.search);
  const lesson = /** @type {any} */ (globalThis).PLADENO_LESSON;
  try {
    /** @type {any} */ (window).pladeno = Pladeno.create(root, lesson, {
      pace: params.get('pace') === 'glide' ? 'glide' : 'recorded',
      speed: Number(params.get('speed')) || 1,
      mode: params.get('mode'),
    });
  } catch (e) {
    root.textContent = e instanceof Error ? e.message : String(e);
  }
})();
