// Starts the player on the package's page: the lesson from lesson.js, the
// pace and speed from the address (?pace=glide&speed=1.5).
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
    });
  } catch (e) {
    root.textContent = e instanceof Error ? e.message : String(e);
  }
})();
