// The before/after benchmark: results, their change, and their texts.
import { fixed } from '../lib/rounding.js';

export const BENCH_KEYS = { a: 'bench_a', b: 'bench_b' };
export const RECORD_SECONDS = 30;

// The result of one recording, keys in their stored order; null without samples.
export function bench_result(slot, samples, now_ms) {
  if (!samples.length) return null;
  const sum = samples.reduce((acc, s) => acc + s.fps, 0);
  return {
    label: slot === 'a' ? 'Baseline' : 'Boosted',
    fps: sum / samples.length,
    low1: samples[samples.length - 1].low1,
    ts: now_ms,
  };
}

// Changes in percent from baseline to boosted; null unless both exist and
// the baseline FPS is above 0.
export function bench_delta(baseline, boosted) {
  if (!baseline || !boosted || !(baseline.fps > 0)) return null;
  return {
    fps: ((boosted.fps - baseline.fps) / baseline.fps) * 100,
    low: baseline.low1 > 0 ? ((boosted.low1 - baseline.low1) / baseline.low1) * 100 : 0,
  };
}

export function result_line(result) {
  return `${fixed(result.fps)} FPS · ${fixed(result.low1)} low`;
}

function signed(change) {
  return `${change > 0 ? '+' : ''}${fixed(change, 1)}%`;
}

export function delta_value_text(delta) {
  return signed(delta.low);
}

export function delta_paragraph(delta) {
  const avg = delta.fps !== 0 ? `, ${signed(delta.fps)} avg FPS` : '';
  return `1% lows (stutter)${avg}. Boost fights stutter; big average gains come from Setup presets.`;
}

export function record_label(remaining, recording_this_slot, idle_text) {
  return recording_this_slot && remaining > 0 ? `Recording ${Math.ceil(remaining)}s…` : idle_text;
}

// One stored result; throws when the text is not JSON or not a result.
function parse_result(text) {
  if (text === null || text === undefined) return null;
  const v = JSON.parse(text);
  if (!v || typeof v !== 'object' || !Number.isFinite(v.fps) || !Number.isFinite(v.low1)) {
    throw new Error('not a benchmark result');
  }
  return v;
}

// Both saved results. A bad baseline loads neither; a bad boosted result
// loads the baseline alone.
export function load_bench_results(storage) {
  const out = { baseline: null, boosted: null };
  try {
    out.baseline = parse_result(storage.getItem(BENCH_KEYS.a));
    out.boosted = parse_result(storage.getItem(BENCH_KEYS.b));
  } catch {
    // what was read before the failure stays
  }
  return out;
}

export function save_bench_result(storage, slot, result) {
  try {
    storage.setItem(BENCH_KEYS[slot], JSON.stringify(result));
  } catch {
    // storage full or refused: the result is still shown
  }
}
