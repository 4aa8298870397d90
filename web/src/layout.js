// Stage geometry: how the stage is scaled into the browser window, and the
// hit box of a click step in CSS pixels.
'use strict';

/**
 * The scale and place of a stage of `stage` video pixels in `room` CSS
 * pixels: as large as fits, never enlarged (1:1 when it fits), centred.
 * @param {{width: number, height: number}} stage
 * @param {{width: number, height: number}} room
 */
function fitStage(stage, room) {
  const fit = Math.min(room.width / stage.width, room.height / stage.height);
  const scale = Math.max(0.05, Math.min(1, Number.isFinite(fit) ? fit : 1));
  const width = stage.width * scale;
  const height = stage.height * scale;
  return { scale, width, height, left: Math.max(0, (room.width - width) / 2), top: Math.max(0, (room.height - height) / 2) };
}

/** Half the recorded hit box: 25 x 15 video pixels either side, open. */
const hitHalf = { x: 25, y: 15 };
/** The least side of a hit box in CSS pixels, by pointer kind. */
const minTarget = { mouse: 24, touch: 44 };

/**
 * Half sides of the hit box in CSS pixels at `scale`: the recorded box,
 * never smaller than the pointer's least target.
 * @param {number} scale
 * @param {'mouse' | 'touch'} kind
 */
function hitHalfSides(scale, kind) {
  const least = minTarget[kind] / 2;
  return { x: Math.max(hitHalf.x * scale, least), y: Math.max(hitHalf.y * scale, least) };
}

/**
 * Whether a point hits the box around `spot`; both in CSS pixels from the
 * same origin. Points on the border miss.
 * @param {{x: number, y: number}} spot
 * @param {{x: number, y: number}} point
 * @param {number} scale
 * @param {'mouse' | 'touch'} kind
 */
function inHitBox(spot, point, scale, kind) {
  const half = hitHalfSides(scale, kind);
  return Math.abs(point.x - spot.x) < half.x && Math.abs(point.y - spot.y) < half.y;
}

/**
 * The box's rectangle in stage (video) pixels, for the focusable target
 * placed over it.
 * @param {{x: number, y: number}} spot
 * @param {number} scale
 * @param {'mouse' | 'touch'} kind
 */
function hitBoxRect(spot, scale, kind) {
  const half = hitHalfSides(scale, kind);
  const hx = half.x / scale;
  const hy = half.y / scale;
  return { left: spot.x - hx, top: spot.y - hy, width: 2 * hx, height: 2 * hy };
}
