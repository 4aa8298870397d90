// Frame timing: which frame a media time shows, where to seek for a frame,
// each frame's period and the glide of the pointer between positions.
'use strict';

/**
 * The frame a presented media time belongs to.
 * @param {number} mediaTime seconds
 * @param {number} rate frames per second of the rendition
 */
function frameAt(mediaTime, rate) {
  return Math.max(0, Math.round(mediaTime * rate));
}

/**
 * Where to seek to show a frame: its middle, since a seek to its start lands
 * on the frame before when the time rounds down.
 * @param {number} frame
 * @param {number} rate
 */
function seekTime(frame, rate) {
  return (frame + 0.5) / rate;
}

/**
 * The period of a frame in milliseconds.
 * @param {number | number[]} period one for all frames, or one per frame
 * @param {number} frame
 */
function periodOf(period, frame) {
  if (typeof period === 'number') return period;
  return period[Math.min(frame, period.length - 1)] ?? 0;
}

/**
 * The playback rate that gives a frame its period at a speed, within what
 * browsers accept.
 * @param {number} periodMs
 * @param {number} rate
 * @param {number} speed
 */
function playbackRateFor(periodMs, rate, speed) {
  const r = periodMs > 0 ? (1000 / rate / periodMs) * speed : 16;
  return Math.min(16, Math.max(0.0625, r));
}

/** The pointer's glide speed in video pixels per second. */
const glideSpeed = 300;

/**
 * Where a glide from `from` to `to` stands after `ms`, and whether it has
 * arrived.
 * @param {{x: number, y: number}} from
 * @param {{x: number, y: number}} to
 * @param {number} ms
 * @param {number} speed pixels per second
 */
function glideAt(from, to, ms, speed) {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const d = Math.hypot(dx, dy);
  const along = (speed * ms) / 1000;
  if (along >= d || d === 0) return { x: to.x, y: to.y, arrived: true };
  return { x: from.x + (dx * along) / d, y: from.y + (dy * along) / d, arrived: false };
}
