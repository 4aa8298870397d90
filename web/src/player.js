// The web player: plays a lesson's video, stops frame-exact at every
// annotated frame, shows its windows and waits for the viewer as the desktop
// player does (practice), shows each answer by itself (watch) or counts the
// misses and scores the answers (test), and reports to the lesson's learning
// platform. Pladeno.create() is the whole public interface.
'use strict';

/**
 * @typedef {'ready' | 'playing' | 'waiting' | 'ended'} PlayerState
 * @typedef {{pace?: 'recorded' | 'glide', speed?: number, storage?: boolean, mode?: string | null, tries?: number, mastery?: number}} PlayerOptions
 * @typedef {{frame: number, kind: 'message' | 'key' | 'click', result: 'shown' | 'passed' | 'missed' | 'failed'}} StepDetail
 */

const defaultWindow = { width: 225, height: 142 };
const keyHintMs = 3000;
const clickFlashMs = 500;
/** How long a shown answer (the key named, the click marked) stays at 1x. */
const answerMs = 1200;
const allModes = /** @type {Mode[]} */ (['watch', 'practice', 'test']);
const badPlace = 'The saved place could not be read, so the lesson starts from the beginning.';

class Player extends EventTarget {
  /**
   * @param {HTMLElement} root
   * @param {unknown} lessonData
   * @param {PlayerOptions} [options]
   */
  constructor(root, lessonData, options = {}) {
    super();
    this.lesson = checkLesson(lessonData);
    const lesson = this.lesson;
    /** @type {'recorded' | 'glide'} */
    this.pace = options.pace === 'glide' ? 'glide' : 'recorded';
    this.speed = options.speed && options.speed > 0 ? options.speed : 1;
    // With a learning platform the platform keeps the place.
    this.placeKey = options.storage === false || lesson.lms ? '' : 'pladeno.place.' + (lesson.id ?? lesson.title ?? lesson.renditions[0]?.src ?? '');
    /** @type {Mode[]} */
    this.modes = lesson.modes ?? allModes;
    const asked = /** @type {Mode} */ (options.mode);
    /** @type {Mode} */
    this.mode = this.modes.includes(asked) ? asked : lesson.mode ?? (this.modes.includes('practice') ? 'practice' : this.modes[0] ?? 'practice');
    this.modeLocked = false;
    this.tries = options.tries && options.tries > 0 ? options.tries : lesson.tries ?? 3;
    this.mastery = options.mastery ?? lesson.mastery ?? 80;
    /** @type {(StepResult | null)[]} */
    this.results = lesson.visits.map(() => null);
    /** @type {Place | null} */
    this.resumePlace = null;
    this.stepMisses = 0;
    this.shownAt = 0;
    this.answering = false;
    /** @type {Lms | null} */
    this.lms = null;
    this.lmsDone = false;
    this.view = buildView(root, lesson.stage, lesson.frames, lesson.title ?? 'Pladeno');
    /** @type {PlayerState} */
    this.state = 'ready';
    this.frame = 0;
    /** @type {Point} */
    this.pointer = { x: 0, y: 0 };
    this.scale = 1;
    this.visitIndex = 0;
    /** @type {Visit | null} */
    this.current = null;
    this.keyMisses = 0;
    this.clickMisses = 0;
    /**
     * Keys typed on through a run of text (a key step answered with its key
     * and the next frame's step waiting for a key), kept for that frame.
     * @type {{ frame: number, keys: KeyLike[] } | null}
     */
    this.typedAhead = null;
    /** @type {AudioContext | null} */
    this.audio = null;
    this.rendition = 0;
    this.wholeLoaded = false;
    /** @type {ReturnType<typeof setTimeout>[]} */
    this.timers = [];
    this.glide = 0;
    this.generation = 0;
    this.confirmOpen = false;
    this.wasPlaying = false;
    /** @type {HTMLElement | null} */
    this.focusBefore = null;
    this.lastPointerKind = /** @type {'mouse' | 'touch'} */ (matchMedia('(pointer: coarse)').matches ? 'touch' : 'mouse');
    this.ready = this.setUp();
  }

  // --- set-up ---------------------------------------------------------

  async setUp() {
    const v = this.view;
    const lesson = this.lesson;
    v.video.style.left = -lesson.stage.left + 'px';
    v.video.style.top = -lesson.stage.top + 'px';
    v.video.width = lesson.video.width;
    v.video.height = lesson.video.height;
    v.cursor.src = lesson.cursor ?? cursorPicture;
    v.speed.value = String(this.speed);
    lesson.visits.forEach((visit, i) => {
      const label = 'Step ' + (i + 1) + ': ' + (visit.caption ?? 'Information');
      v.steps.append(h('option', { value: String(i), text: label }));
      const mark = h('span', {});
      mark.style.left = (visit.frame / Math.max(1, lesson.frames - 1)) * 100 + '%';
      v.marks.append(mark);
    });
    if (lesson.visits.length === 0) v.steps.hidden = true;
    this.wire();
    new ResizeObserver(() => this.layout()).observe(v.root);
    this.layout();
    await this.connect();
    const saved = this.savedFrame();
    if (saved > 0) {
      v.startButton.textContent = 'Resume';
      v.overButton.hidden = false;
    }
    await this.loadRendition();
    await this.seekFrame(0);
    this.movePointer(0, false);
    v.startButton.focus({ preventScroll: true });
  }

  /** Opens the lesson's platform, if it has one, and takes the place and settings it keeps. */
  async connect() {
    const v = this.view;
    const link = await connectLms(this.lesson.lms, window);
    this.lms = link.lms;
    if (link.mastery !== undefined) this.mastery = link.mastery;
    let notice = link.notice;
    if (link.saved) {
      this.resumePlace = decodePlace(link.saved, this.lesson.visits);
      if (!this.resumePlace) notice = badPlace;
    }
    const mode = link.mode ?? this.resumePlace?.mode;
    if (mode) {
      this.mode = mode;
      this.modeLocked = true;
    }
    v.notice.textContent = notice;
    v.notice.hidden = notice === '';
    if (this.modes.length > 1 && !this.modeLocked) {
      for (const label of Array.from(v.modeChoice.querySelectorAll('label'))) {
        const input = /** @type {HTMLInputElement} */ (label.firstElementChild);
        label.hidden = !this.modes.includes(/** @type {Mode} */ (input.value));
        input.checked = input.value === this.mode;
      }
      v.modeChoice.hidden = false;
    }
    addEventListener('pagehide', () => this.finishLms(false));
  }

  loadRendition() {
    const v = this.view.video;
    const list = this.lesson.renditions;
    while (this.rendition < list.length && v.canPlayType(list[this.rendition]?.type ?? '') === '') this.rendition++;
    const r = list[Math.min(this.rendition, list.length - 1)];
    return new Promise((resolve) => {
      const done = () => { v.removeEventListener('loadeddata', done); v.removeEventListener('error', failed); resolve(undefined); };
      const failed = () => {
        v.removeEventListener('loadeddata', done);
        v.removeEventListener('error', failed);
        if (++this.rendition < list.length) this.loadRendition().then(resolve);
        else { this.showProblem('This video cannot be played here.'); resolve(undefined); }
      };
      v.addEventListener('loadeddata', done);
      v.addEventListener('error', failed);
      v.src = r?.src ?? '';
      v.load();
    });
  }

  /** Replaces the video with the whole file in memory, for servers that cannot serve a part of it. */
  async loadWhole() {
    const v = this.view.video;
    if (this.wholeLoaded || location.protocol === 'file:') return false;
    this.wholeLoaded = true;
    try {
      const response = await fetch(v.currentSrc);
      if (!response.ok) return false;
      const blob = await response.blob();
      await new Promise((resolve) => {
        v.addEventListener('loadeddata', resolve, { once: true });
        v.addEventListener('error', resolve, { once: true });
        v.src = URL.createObjectURL(blob);
      });
      return true;
    } catch {
      return false;
    }
  }

  /** @param {string} text */
  showProblem(text) {
    this.view.startText.textContent = text;
  }

  wire() {
    const v = this.view;
    v.startButton.addEventListener('click', () => this.start(false));
    v.overButton.addEventListener('click', () => this.start(true));
    v.start.addEventListener('click', (e) => {
      // Choosing a mode or reading the result does not start the lesson.
      const inside = e.target instanceof Node && (v.modeChoice.contains(e.target) || v.result.contains(e.target));
      if (!(e.target instanceof HTMLButtonElement) && !inside) this.play();
    });
    v.play.addEventListener('click', () => (this.state === 'playing' ? this.pause() : this.play()));
    v.restart.addEventListener('click', () => this.restart());
    v.progress.addEventListener('change', () => this.seek(Number(v.progress.value)));
    v.steps.addEventListener('change', () => this.goToStep(Number(v.steps.value)));
    v.speed.addEventListener('change', () => this.setSpeed(Number(v.speed.value)));
    v.full.addEventListener('click', () => this.toggleFullScreen());
    v.helpButton.addEventListener('click', () => this.showHelp());
    v.helpClose.addEventListener('click', () => this.closeHelp());
    v.yes.addEventListener('click', () => this.answerQuit(true));
    v.no.addEventListener('click', () => this.answerQuit(false));
    v.osk.addEventListener('click', () => {
      const code = this.current?.action === 'key' ? this.current.key ?? 0 : 32;
      this.onKey(keyEventFor(code), true);
    });
    v.target.addEventListener('click', (e) => {
      // Pointer presses are judged where they land; this is Return or Space on the focused target.
      if (e.detail === 0 && this.mode !== 'watch' && !this.answering) this.passVisit();
    });
    v.frame.addEventListener('pointerdown', (e) => this.onPress(e));
    document.addEventListener('keydown', (e) => {
      if (this.onKey(e, false)) e.preventDefault();
    });
    document.addEventListener('fullscreenchange', () => this.layout());
    v.video.addEventListener('ended', () => this.onVideoEnded());
  }

  layout() {
    const v = this.view;
    const room = { width: v.room.clientWidth, height: v.room.clientHeight };
    if (room.width === 0 || room.height === 0) return;
    const fit = fitStage(this.lesson.stage, room);
    this.scale = fit.scale;
    v.stage.style.transform = 'scale(' + fit.scale + ')';
    place(v.frame, fit);
    if (this.current?.action === 'click') this.placeTarget(this.current);
  }

  // --- public interface ---------------------------------------------------

  play() {
    this.wakeAudio();
    if (!this.view.start.hidden) { this.start(false); return; }
    if (this.state === 'ended') { this.restart(); return; }
    if (this.state === 'waiting') {
      if (this.current && ['space', 'quit', 'watch'].includes(this.current.action)) this.passVisit();
      return;
    }
    if (this.state === 'ready') this.resume();
  }

  pause() {
    if (this.state !== 'playing') return;
    this.generation++;
    this.view.video.pause();
    this.setState('ready');
  }

  /** @param {number} frame */
  async seek(frame) {
    const f = Math.max(0, Math.min(this.lesson.frames - 1, Math.round(frame)));
    const wasPlaying = this.state === 'playing' || this.state === 'waiting';
    this.generation++;
    this.view.video.pause();
    this.closeVisit();
    this.typedAhead = null;
    this.view.start.hidden = true;
    this.visitIndex = this.lesson.visits.findIndex((visit) => visit.frame >= f);
    if (this.visitIndex < 0) this.visitIndex = this.lesson.visits.length;
    this.setState('ready');
    await this.seekFrame(f);
    this.movePointer(lastPointerFrame(this.lesson.pointer, f - 1), false);
    if (wasPlaying) this.resume();
  }

  /**
   * @param {string} type
   * @param {(detail: any) => void} fn
   */
  on(type, fn) {
    /** @param {Event} e */
    const listener = (e) => fn(/** @type {CustomEvent} */ (e).detail);
    this.addEventListener(type, listener);
    return () => this.removeEventListener(type, listener);
  }

  // --- playback ---------------------------------------------------------------

  /** @param {boolean} over */
  async start(over) {
    this.wakeAudio();
    await this.ready;
    const v = this.view;
    if (this.state === 'ended') over = true;
    const chosen = /** @type {HTMLInputElement | null} */ (v.modeChoice.querySelector('input:checked'));
    if (!v.modeChoice.hidden && chosen) this.mode = /** @type {Mode} */ (chosen.value);
    v.modeChoice.hidden = true;
    v.notice.hidden = true;
    v.result.hidden = true;
    const test = this.mode === 'test';
    v.progress.disabled = v.steps.disabled = v.restart.disabled = test;
    const from = over ? 0 : this.savedFrame();
    this.results = !over && this.resumePlace ? this.resumePlace.results.slice() : this.lesson.visits.map(() => null);
    this.resumePlace = null;
    v.start.hidden = true;
    if (from > 0 || over) await this.seek(from);
    v.play.focus({ preventScroll: true });
    this.resume();
  }

  restart() {
    this.view.start.hidden = true;
    this.keyMisses = 0;
    this.clickMisses = 0;
    this.seek(0).then(() => this.resume());
  }

  /** @param {number} i */
  async goToStep(i) {
    const visit = this.lesson.visits[i];
    if (!visit) return;
    await this.seek(visit.frame);
    this.resume();
  }

  /** @param {number} speed */
  setSpeed(speed) {
    this.speed = speed > 0 ? speed : 1;
    this.view.video.playbackRate = playbackRateFor(periodOf(this.lesson.period, this.frame), this.lesson.rate, this.speed);
  }

  resume() {
    if (this.state === 'waiting' || this.state === 'playing') return;
    const next = this.lesson.visits[this.visitIndex];
    if (next && next.frame <= this.frame) { this.setState('playing'); this.arrive(next); return; }
    if (this.frame >= this.lesson.frames - 1) { this.end(); return; }
    this.setState('playing');
    const v = this.view.video;
    v.playbackRate = playbackRateFor(periodOf(this.lesson.period, this.frame), this.lesson.rate, this.speed);
    const generation = ++this.generation;
    /** @type {VideoFrameRequestCallback} */
    const onFrame = (_now, meta) => {
      if (generation !== this.generation) return;
      const f = frameAt(meta.mediaTime, this.lesson.rate);
      if (f !== this.frame) this.presented(f, true);
      const visit = this.lesson.visits[this.visitIndex];
      if (visit && f >= visit.frame) { this.arrive(visit); return; }
      v.playbackRate = playbackRateFor(periodOf(this.lesson.period, f), this.lesson.rate, this.speed);
      v.requestVideoFrameCallback(onFrame);
    };
    v.requestVideoFrameCallback(onFrame);
    v.play().catch(() => {
      if (generation === this.generation) this.setState('ready');
    });
  }

  /**
   * A frame is on screen.
   * @param {number} f
   * @param {boolean} movePointer
   */
  presented(f, movePointer) {
    this.frame = f;
    this.view.progress.value = String(f);
    this.view.clickHint.hidden = true;
    if (movePointer && !this.lesson.visits.some((visit) => visit.frame === f)) this.movePointer(f, true);
    this.emit('frame', { frame: f });
  }

  /**
   * Shows exactly `f`: pauses, and seeks to its middle when the video is elsewhere.
   * @param {number} f
   */
  async seekFrame(f) {
    const v = this.view.video;
    const rate = this.lesson.rate;
    v.pause();
    if (Math.floor(v.currentTime * rate + 1e-6) === f && this.frame === f && v.readyState >= 2) return;
    for (let attempt = 0; attempt < 2; attempt++) {
      const target = seekTime(f, rate);
      await new Promise((resolve) => {
        let settled = false;
        let seeked = false;
        let shown = false;
        const finish = () => { if (!settled) { settled = true; resolve(undefined); } };
        // Asked for before the seek: the frame it lands on can be presented
        // before 'seeked' is handled, and a paused video presents no other.
        v.requestVideoFrameCallback(() => { shown = true; if (seeked) finish(); });
        v.addEventListener('seeked', () => {
          seeked = true;
          if (shown) finish();
          // Seeking to where it already is presents no new frame.
          setTimeout(finish, 250);
        }, { once: true });
        v.currentTime = target;
      });
      if (Math.abs(v.currentTime - target) < 0.5 / rate) break;
      // The server sent the video without seeking: take it whole.
      if (!(await this.loadWhole())) break;
    }
    this.presented(f, false);
  }

  /** @param {Visit} visit */
  async arrive(visit) {
    const generation = ++this.generation;
    this.view.video.pause();
    await this.seekFrame(visit.frame);
    if (generation !== this.generation) return;
    this.showVisit(visit);
  }

  onVideoEnded() {
    if (this.state !== 'playing') return;
    const visit = this.lesson.visits[this.visitIndex];
    if (visit) this.arrive(visit);
    else this.end();
  }

  /** @param {boolean} [done] false when the learner left before the end */
  end(done = true) {
    this.generation++;
    this.view.video.pause();
    this.closeVisit();
    this.setState('ended');
    this.savePlace(0);
    this.finishLms(done);
    const v = this.view;
    const score = this.mode === 'test' ? scoreOf(this.lesson.visits, this.results, this.mastery) : null;
    v.startTitle.textContent = 'The end';
    v.startText.textContent = score ? 'Press Return or Space to take the test again.' : 'Press Return or Space to watch it again.';
    v.startButton.textContent = score ? 'Test again' : 'Watch again';
    v.overButton.hidden = true;
    if (score) {
      const rows = [];
      for (const [i, visit] of this.lesson.visits.entries()) {
        if (isInteractive(visit)) rows.push({ label: (i + 1) + ': ' + (visit.caption ?? 'Information'), result: this.results[i] ?? null });
      }
      v.result.replaceChildren(...buildResult(score, this.mastery, rows));
      v.result.hidden = false;
    }
    v.start.hidden = false;
    v.startButton.focus({ preventScroll: true });
    this.say(score ? 'The end. Score: ' + Math.round(score.scaled * 100) + ' %.' : 'The end.');
    this.emit('ended', { done, score });
  }

  /**
   * What the platform is told: the place reached, each step's result and,
   * in a test, the score.
   * @param {boolean} done
   * @returns {LmsRecord}
   */
  record(done) {
    const visits = this.lesson.visits;
    const index = Math.min(this.visitIndex, visits.length);
    return {
      index, done, progress: visits.length ? index / visits.length : 1,
      place: encodePlace({ index, mode: this.mode, results: this.results }),
      score: this.mode === 'test' ? scoreOf(visits, this.results, this.mastery) : null,
    };
  }

  /** @param {boolean} done Ends the platform's session, once. */
  finishLms(done) {
    if (!this.lms || this.lmsDone) return;
    this.lmsDone = true;
    this.lms.finish(this.record(done));
  }

  /** @param {PlayerState} state */
  setState(state) {
    this.state = state;
    const playing = state === 'playing';
    this.view.play.setAttribute('aria-label', playing ? 'Pause' : 'Play');
    this.view.play.textContent = playing ? '\u23f8' : '\u25b6';
  }

  // --- pointer ------------------------------------------------------------------

  /**
   * Takes the cursor to the frame's recorded position, if it has one.
   * @param {number} f
   * @param {boolean} animate
   */
  movePointer(f, animate) {
    const at = this.lesson.pointer[f];
    if (at) this.glideTo(at, animate && this.pace === 'glide');
  }

  /**
   * Takes the cursor to a point, gliding or at once; gives the glide's
   * length in ms.
   * @param {Point} at
   * @param {boolean} animate
   */
  glideTo(at, animate) {
    this.view.cursor.hidden = false;
    cancelAnimationFrame(this.glide);
    const reduced = matchMedia('(prefers-reduced-motion: reduce)').matches;
    if (!animate || reduced) { this.setPointer(at); return 0; }
    const from = { ...this.pointer };
    const t0 = performance.now();
    /** @param {number} now */
    const step = (now) => {
      const p = glideAt(from, at, now - t0, glideSpeed * this.speed);
      this.setPointer(p);
      if (!p.arrived) this.glide = requestAnimationFrame(step);
    };
    this.glide = requestAnimationFrame(step);
    return (Math.hypot(at.x - from.x, at.y - from.y) / (glideSpeed * this.speed)) * 1000;
  }

  /** @param {Point} p */
  setPointer(p) {
    this.pointer = { x: p.x, y: p.y };
    place(this.view.cursor, { left: p.x - this.lesson.stage.left, top: p.y - this.lesson.stage.top });
  }

  // --- visits ---------------------------------------------------------------------

  /** @param {Visit} visit */
  kindOf(visit) {
    return visit.action === 'key' ? 'key' : visit.action === 'click' ? 'click' : 'message';
  }

  /** @param {Visit} visit */
  showVisit(visit) {
    const v = this.view;
    const stage = this.lesson.stage;
    this.current = visit;
    this.stepMisses = 0;
    this.shownAt = performance.now();
    this.setState('waiting');
    const index = this.lesson.visits.indexOf(visit);
    const watching = this.mode === 'watch';
    v.steps.value = String(index);
    this.savePlace(visit.frame);

    if (visit.arrow) this.showPlaced(v.arrow, visit.arrow);
    v.pictures.replaceChildren();
    for (const picture of visit.pictures ?? []) {
      const img = h('img', { class: 'pd-placed' });
      this.showPlaced(img, picture);
      v.pictures.append(img);
    }

    const touch = this.lastPointerKind === 'touch';
    const what = visit.action === 'watch' ? '' : watching ? 'Press Space to go on.'
      : visit.action === 'key' ? 'Type the key the message asks for.'
        : visit.action === 'click' ? 'Click the spot the message shows, or press Tab to reach it and then Return.'
          : touch ? 'Tap Continue to go on.' : 'Press Space to go on.';
    if (visit.html !== undefined) {
      const r = visit.window ?? {
        left: (stage.width - defaultWindow.width) / 2 + stage.left,
        top: (stage.height - defaultWindow.height) / 2 + stage.top, ...defaultWindow,
      };
      place(v.info, { left: r.left - stage.left, top: r.top - stage.top, width: r.width, height: r.height });
      v.caption.textContent = visit.caption ?? 'Information';
      v.message.replaceChildren(buildMessage(visit.html, document));
      v.message.style.backgroundColor = visit.background ?? '';
      v.instruction.textContent = what;
      v.info.hidden = false;
      v.info.focus({ preventScroll: true });
    }
    if (visit.action === 'click') this.placeTarget(visit);
    // The on-screen key would name a test's answer.
    if (visit.action !== 'watch' && visit.action !== 'click' && touch && !watching && !(this.mode === 'test' && visit.action === 'key')) {
      v.osk.textContent = visit.action === 'key' ? 'Press ' + keyName(visit.key ?? 0) : 'Continue';
      v.osk.hidden = false;
    }
    this.say('Step ' + (index + 1) + ' of ' + this.lesson.visits.length + '. ' + (visit.html === undefined ? what : ''));
    this.emit('step', { frame: visit.frame, kind: this.kindOf(visit), result: 'shown' });
    const ahead = this.typedAhead;
    this.typedAhead = null;
    if (ahead && ahead.frame === visit.frame && visit.action === 'key' && !watching) {
      // In the order typed: the first answers this step, and those after it
      // are kept again for the run's next frame, or dropped at its end.
      for (const key of ahead.keys) {
        if (this.current !== visit && !this.typedAhead) break;
        this.onKey(key, true);
      }
    }
    if (visit.action === 'watch') {
      this.later(() => { if (this.current === visit) this.passVisit(); }, (visit.hold ?? 3000) / this.speed);
    } else if (watching) {
      const reading = visit.html !== undefined ? readingTime(visit.html) : answerMs;
      this.later(() => {
        if (this.current !== visit) return;
        if (isInteractive(visit)) this.showAnswer(visit, () => this.passVisit());
        else this.passVisit();
      }, reading / this.speed);
    }
  }

  /**
   * Shows a step's answer by itself: the key named, or the pointer gliding
   * to the spot and the click marked; then `then`.
   * @param {Visit} visit
   * @param {() => void} then
   */
  showAnswer(visit, then) {
    const v = this.view;
    const stage = this.lesson.stage;
    this.answering = true;
    v.clickHint.hidden = true;
    if (visit.action === 'key') {
      v.keyHint.textContent = 'Press "' + keyName(visit.key ?? 0) + '".';
      v.keyHint.hidden = false;
      this.later(then, answerMs / this.speed);
      return;
    }
    const spot = visit.spot ?? this.pointer;
    const ms = this.glideTo(spot, true);
    this.later(() => {
      place(v.clickMark, { left: spot.x - stage.left, top: spot.y - stage.top });
      v.clickMark.hidden = false;
    }, ms);
    this.later(then, ms + answerMs / this.speed);
  }

  /**
   * A test step whose tries ran out: its answer is shown and the lesson goes on.
   * @param {Visit} visit
   */
  failVisit(visit) {
    const result = { outcome: /** @type {Outcome} */ ('failed'), ms: performance.now() - this.shownAt };
    this.emit('step', { frame: visit.frame, kind: this.kindOf(visit), result: 'failed' });
    this.showAnswer(visit, () => this.passVisit(result));
  }

  /**
   * @param {HTMLImageElement} img
   * @param {Placed} p
   */
  showPlaced(img, p) {
    img.src = p.src;
    img.alt = p.alt;
    place(img, { left: p.left - this.lesson.stage.left, top: p.top - this.lesson.stage.top, width: p.width, height: p.height });
    img.hidden = false;
  }

  /** @param {Visit} visit */
  placeTarget(visit) {
    if (!visit.spot) return;
    const stage = this.lesson.stage;
    const r = hitBoxRect({ x: visit.spot.x - stage.left, y: visit.spot.y - stage.top }, this.scale, this.lastPointerKind);
    place(this.view.target, r);
    this.view.target.hidden = false;
  }

  /** Hides everything the visit showed. */
  closeVisit() {
    const v = this.view;
    const hadFocus = v.info.contains(document.activeElement) || v.target === document.activeElement || v.osk === document.activeElement;
    for (const t of this.timers) clearTimeout(t);
    this.timers = [];
    v.info.hidden = true;
    v.arrow.hidden = true;
    v.pictures.replaceChildren();
    v.target.hidden = true;
    v.clickHint.hidden = true;
    v.keyHint.hidden = true;
    v.osk.hidden = true;
    v.clickMark.hidden = true;
    this.answering = false;
    this.current = null;
    if (hadFocus) v.play.focus({ preventScroll: true });
  }

  /** @param {StepResult} [failed] the result of a step whose tries ran out */
  passVisit(failed) {
    const visit = this.current;
    if (!visit) return;
    this.closeVisit();
    const index = this.lesson.visits.indexOf(visit);
    this.visitIndex = index + 1;
    // A step's first answer counts; going back to it later changes nothing.
    const result = this.mode === 'watch' || !isInteractive(visit) || this.results[index] ? null
      : failed ?? { outcome: this.stepMisses === 0 ? 'first' : 'later', ms: performance.now() - this.shownAt };
    if (result) this.results[index] = result;
    if (this.lms && !this.lmsDone) this.lms.step(this.record(false), result ? { id: 'step-' + (index + 1), result } : null);
    if (!failed) this.emit('step', { frame: visit.frame, kind: this.kindOf(visit), result: 'passed' });
    this.movePointer(visit.frame, true);
    this.setState('ready');
    if (visit.action === 'quit') { this.end(); return; }
    this.resume();
  }

  // --- the viewer's answers -------------------------------------------------------------

  /**
   * A key press; true when the player took it.
   * @param {KeyLike} e
   * @param {boolean} onScreen
   */
  onKey(e, onScreen) {
    const v = this.view;
    if (!onScreen && e instanceof KeyboardEvent && (e.defaultPrevented || e.isComposing)) return false;
    if (this.confirmOpen) {
      if (e.key === 'Escape') { this.answerQuit(false); return true; }
      return false;
    }
    if (!v.help.hidden) {
      if (e.key === 'Escape' || e.key === '?') { this.closeHelp(); return true; }
      return false;
    }
    if (this.typedAhead && this.state !== 'waiting' && v.start.hidden && e.key !== 'Escape' && !isModifierKey(e)) {
      // A viewer types a few words ahead, not pages.
      if (this.typedAhead.keys.length < 256) this.typedAhead.keys.push(e);
      return true;
    }
    const inControl = !onScreen && document.activeElement instanceof HTMLElement && v.bar.contains(document.activeElement);
    const visit = this.current;
    const active = document.activeElement;
    if (!v.start.hidden) {
      // Space on a mode's button chooses it.
      if ((e.key === 'Enter' || (e.key === ' ' && !(active instanceof HTMLInputElement))) && !(active instanceof HTMLButtonElement)) {
        this.start(false);
        return true;
      }
      return false;
    }
    const test = this.mode === 'test';
    // Watched steps and shown answers take no answer; Space goes on sooner when watching.
    const judging = this.mode !== 'watch' && !this.answering;
    if (this.state === 'waiting' && visit && this.mode === 'watch' && e.key === ' ') { this.passVisit(); return true; }
    if (this.state === 'waiting' && visit?.action === 'key' && judging) {
      if (isModifierKey(e) || (inControl && e.key === 'Tab')) return false;
      if (keyMatches(visit.key ?? 0, e)) {
        this.keyMisses = 0;
        const next = this.lesson.visits[this.lesson.visits.indexOf(visit) + 1];
        this.typedAhead = next?.action === 'key' && next.frame === visit.frame + 1 ? { frame: next.frame, keys: [] } : null;
        this.passVisit();
        return true;
      }
      if (e.key === 'Escape') { this.askQuit(); return true; }
      if (inControl) return false;
      this.stepMisses++;
      if (test) {
        this.emit('step', { frame: visit.frame, kind: 'key', result: 'missed' });
        if (this.stepMisses >= this.tries) this.failVisit(visit);
        return true;
      }
      const r = wrongKey(this.keyMisses, typesCharacter(e));
      this.keyMisses = r.misses;
      this.emit('step', { frame: visit.frame, kind: 'key', result: 'missed' });
      if (r.hint) this.showKeyHint(visit.key ?? 0);
      return true;
    }
    if (e.key === 'Escape') { this.askQuit(); return true; }
    if (this.state === 'waiting' && visit?.action === 'click' && judging) {
      // Typed keys miss without a hint; the next key step remembers them.
      if (!inControl && !isModifierKey(e) && e.key !== 'Tab' && v.info.contains(document.activeElement)) {
        this.keyMisses = wrongKey(this.keyMisses, typesCharacter(e)).misses;
      }
      return false;
    }
    const onButton = document.activeElement instanceof HTMLButtonElement || document.activeElement instanceof HTMLSelectElement;
    if (e.key === ' ' && !(inControl && onButton)) {
      if (this.state === 'waiting') this.play();
      else if (this.state === 'playing') this.pause();
      else this.play();
      return true;
    }
    if (inControl && document.activeElement === v.progress) return false;
    // A test is taken in order.
    if (test && (e.key === 'ArrowRight' || e.key === 'ArrowLeft' || e.key === 'Home')) return false;
    if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
      const forward = e.key === 'ArrowRight';
      const visits = this.lesson.visits;
      const now = this.current ? visits.indexOf(this.current) : this.visitIndex - (forward ? 0 : 1);
      const i = forward ? visits.findIndex((vv) => vv.frame > (this.current ? this.current.frame : this.frame - 1))
        : now - (this.current ? 1 : 0);
      if (i >= 0 && i < visits.length) this.goToStep(i);
      return true;
    }
    if (e.key === 'Home') { this.restart(); return true; }
    if (e.key === 'f' || e.key === 'F') { this.toggleFullScreen(); return true; }
    if (e.key === '?') { this.showHelp(); return true; }
    return false;
  }

  /** @param {PointerEvent} e */
  onPress(e) {
    const v = this.view;
    this.lastPointerKind = e.pointerType === 'touch' ? 'touch' : 'mouse';
    const visit = this.current;
    if (this.state !== 'waiting' || !visit || this.mode === 'watch' || this.answering) return;
    this.wakeAudio();
    const test = this.mode === 'test';
    if (v.info.contains(/** @type {Node} */ (e.target))) {
      // Pressing the message's text beeps, as the desktop's does.
      if (!test) this.beep();
      return;
    }
    if (visit.action !== 'click' || !visit.spot) {
      if (test) return;
      this.beep();
      this.clickMisses++;
      return;
    }
    const box = v.frame.getBoundingClientRect();
    const stage = this.lesson.stage;
    const spot = { x: (visit.spot.x - stage.left) * this.scale, y: (visit.spot.y - stage.top) * this.scale };
    const point = { x: e.clientX - box.left, y: e.clientY - box.top };
    e.preventDefault();
    if (inHitBox(spot, point, this.scale, this.lastPointerKind)) {
      this.clickMisses = 0;
      this.passVisit();
      return;
    }
    this.stepMisses++;
    this.emit('step', { frame: visit.frame, kind: 'click', result: 'missed' });
    if (test) {
      if (this.stepMisses >= this.tries) this.failVisit(visit);
      return;
    }
    const r = wrongClick(this.clickMisses);
    this.clickMisses = r.misses;
    if (r.hint) this.flashClick(visit);
    if (r.beep) this.beep();
  }

  /** @param {number} code */
  showKeyHint(code) {
    const hint = this.view.keyHint;
    hint.textContent = 'Press "' + keyName(code) + '".';
    hint.hidden = false;
    this.later(() => { hint.hidden = true; }, keyHintMs);
  }

  /** "Click" written three times at the box's corner; the last one stays until the frame changes. @param {Visit} visit */
  flashClick(visit) {
    if (!visit.spot) return;
    const hint = this.view.clickHint;
    const stage = this.lesson.stage;
    place(hint, { left: visit.spot.x - 25 - stage.left, top: visit.spot.y - 15 - stage.top });
    for (let i = 0; i < 5; i++) this.later(() => { hint.hidden = i % 2 === 1; }, i * clickFlashMs);
  }

  /**
   * @param {() => void} fn
   * @param {number} ms
   */
  later(fn, ms) {
    this.timers.push(setTimeout(fn, ms));
  }

  wakeAudio() {
    if (this.audio || typeof AudioContext === 'undefined') return;
    this.audio = new AudioContext();
  }

  beep() {
    this.emit('beep', {});
    const a = this.audio;
    if (!a) return;
    if (a.state === 'suspended') a.resume().catch(() => {});
    const osc = a.createOscillator();
    const gain = a.createGain();
    osc.frequency.value = 800;
    gain.gain.setValueAtTime(0.2, a.currentTime);
    gain.gain.exponentialRampToValueAtTime(0.001, a.currentTime + 0.15);
    osc.connect(gain).connect(a.destination);
    osc.start();
    osc.stop(a.currentTime + 0.16);
  }

  // --- dialogs and the rest ------------------------------------------------------------

  askQuit() {
    if (this.confirmOpen) return;
    this.confirmOpen = true;
    this.wasPlaying = this.state === 'playing';
    if (this.wasPlaying) this.pause();
    this.focusBefore = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    this.view.confirm.hidden = false;
    this.view.yes.focus();
  }

  /** @param {boolean} yes */
  answerQuit(yes) {
    this.confirmOpen = false;
    this.view.confirm.hidden = true;
    if (yes) { this.end(false); return; }
    this.focusBefore?.focus({ preventScroll: true });
    if (this.wasPlaying) this.resume();
  }

  showHelp() {
    this.focusBefore = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    this.view.help.hidden = false;
    this.view.helpClose.focus();
  }

  closeHelp() {
    this.view.help.hidden = true;
    (this.focusBefore ?? this.view.helpButton).focus({ preventScroll: true });
  }

  toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else this.view.root.requestFullscreen?.().catch(() => {});
  }

  /** @param {string} text */
  say(text) {
    this.view.live.textContent = text;
  }

  /**
   * @param {string} type
   * @param {object} detail
   */
  emit(type, detail) {
    this.dispatchEvent(new CustomEvent(type, { detail }));
  }

  savedFrame() {
    const p = this.resumePlace;
    if (p) return p.index === 0 ? 0 : this.lesson.visits[p.index]?.frame ?? this.lesson.frames - 1;
    if (!this.placeKey) return 0;
    try {
      const f = Number(localStorage.getItem(this.placeKey) ?? 0);
      return f > 0 && f < this.lesson.frames ? f : 0;
    } catch {
      return 0;
    }
  }

  /** @param {number} frame */
  savePlace(frame) {
    if (!this.placeKey) return;
    try {
      if (frame > 0) localStorage.setItem(this.placeKey, String(frame));
      else localStorage.removeItem(this.placeKey);
    } catch {
      // Storage may be refused (private windows, file:// in some browsers); the place is then not kept.
    }
  }
}

/**
 * The last frame at or before `f` with a recorded position.
 * @param {(Point | null)[]} pointer
 * @param {number} f
 */
function lastPointerFrame(pointer, f) {
  for (let i = Math.min(f, pointer.length - 1); i >= 0; i--) if (pointer[i]) return i;
  return -1;
}

const cursorPicture = 'data:image/svg+xml,' + encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" width="12" height="19" viewBox="0 0 12 19">' +
  '<path d="M.5.5v16l4-4 2.7 6 2.2-1-2.6-5.9h5.7z" fill="#fff" stroke="#000"/></svg>');

const Pladeno = {
  /**
   * Makes a player for `lesson` inside `element`.
   * @param {HTMLElement} element
   * @param {unknown} lesson
   * @param {PlayerOptions} [options]
   */
  create(element, lesson, options) {
    return new Player(element, lesson, options);
  },
};
