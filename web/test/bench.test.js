import { describe, expect, test } from 'vitest';
import {
  bench_delta,
  bench_result,
  delta_paragraph,
  delta_value_text,
  load_bench_results,
  record_label,
  result_line,
} from '../src/monitor/bench.js';
import { chart_points, chart_top, draw_frametime_chart, value_y } from '../src/monitor/chart.js';

const TAIL = '. Boost fights stutter; big average gains come from Setup presets.';

test('a result is the mean FPS and the last 1% low, keys in stored order', () => {
  const r = bench_result('a', [{ fps: 60, low1: 40 }, { fps: 61, low1: 45 }, { fps: 65, low1: 38.5 }], 1234);
  expect(JSON.stringify(r)).toBe('{"label":"Baseline","fps":62,"low1":38.5,"ts":1234}');
  expect(bench_result('b', [{ fps: 90.25, low1: 70 }], 5).label).toBe('Boosted');
  expect(bench_result('a', [], 5)).toBeNull();
});

describe('delta', () => {
  const res = (fps, low1) => ({ label: 'x', fps, low1, ts: 0 });
  test.each([
    ['no baseline', null, res(60, 40), null],
    ['no boosted', res(60, 40), null, null],
    ['baseline fps 0', res(0, 40), res(60, 40), null],
    ['both', res(50, 40), res(60, 30), { fps: 20, low: -25 }],
    ['baseline low 0', res(50, 0), res(55, 30), { fps: 10, low: 0 }],
  ])('%s', (_name, a, b, expected) => {
    expect(bench_delta(a, b)).toEqual(expected);
  });

  test.each([
    [{ fps: 12.34, low: 20.05 }, '+20.1%', `1% lows (stutter), +12.3% avg FPS${TAIL}`],
    [{ fps: -3.25, low: -7.45 }, '-7.4%', `1% lows (stutter), -3.2% avg FPS${TAIL}`],
    [{ fps: 0, low: 0 }, '0.0%', `1% lows (stutter)${TAIL}`],
    [{ fps: 0.01, low: 0.01 }, '+0.0%', `1% lows (stutter), +0.0% avg FPS${TAIL}`],
  ])('texts of %o', (delta, value, paragraph) => {
    expect(delta_value_text(delta)).toBe(value);
    expect(delta_paragraph(delta)).toBe(paragraph);
  });
});

test('result line and record label', () => {
  expect(result_line({ fps: 59.5, low1: 40.49 })).toBe('60 FPS · 40 low');
  expect(record_label(30, true, 'Record baseline')).toBe('Recording 30s…');
  expect(record_label(12.5, true, 'Record baseline')).toBe('Recording 13s…');
  expect(record_label(0.5, true, 'Record baseline')).toBe('Recording 1s…');
  expect(record_label(12.5, false, 'Record boosted')).toBe('Record boosted');
  expect(record_label(0, true, 'Record baseline')).toBe('Record baseline');
});

describe('loading saved results', () => {
  const storage = (items) => ({ getItem: (k) => (k in items ? items[k] : null) });
  const a = '{"label":"Baseline","fps":60,"low1":40,"ts":1}';
  const b = '{"label":"Boosted","fps":70,"low1":50,"ts":2}';
  test.each([
    ['both', { bench_a: a, bench_b: b }, [60, 70]],
    ['none', {}, [null, null]],
    ['only boosted', { bench_b: b }, [null, 70]],
    ['a bad baseline loads neither', { bench_a: '{oops', bench_b: b }, [null, null]],
    ['a baseline that is no result loads neither', { bench_a: '5', bench_b: b }, [null, null]],
    ['a bad boosted result keeps the baseline', { bench_a: a, bench_b: 'nope' }, [60, null]],
  ])('%s', (_name, items, [fa, fb]) => {
    const { baseline, boosted } = load_bench_results(storage(items));
    expect(baseline?.fps ?? null).toBe(fa);
    expect(boosted?.fps ?? null).toBe(fb);
  });
});

describe('chart', () => {
  test('the top is at least 33.4 ms and grows to the slowest frame', () => {
    expect(chart_top([8, 16.7, 30])).toBe(33.4);
    expect(chart_top([8, 50.5, 12])).toBe(50.5);
    // the 16.7 ms line is at mid-height while frames stay under 33.4 ms, lower once one is slower
    expect(value_y(16.7, 33.4, 200)).toBe(100);
    expect(value_y(16.7, chart_top([66.8]), 200)).toBe(150);
  });

  test('points run oldest on the left to newest on the right', () => {
    expect(chart_points([0, 33.4, 16.7], 100, 50)).toEqual([
      [0, 50],
      [50, 0],
      [100, 25],
    ]);
  });

  function fake_canvas(width, height) {
    const calls = [];
    const ctx = new Proxy(
      {},
      {
        get: (_t, name) => (...args) => calls.push([name, ...args]),
        set: (_t, name, value) => calls.push([`${name}=`, value]) > 0,
      },
    );
    return { calls, clientWidth: width, clientHeight: height, getContext: () => ctx };
  }

  test('it draws at the device pixel ratio: dashed reference line, then the series', () => {
    const canvas = fake_canvas(300, 110);
    draw_frametime_chart(canvas, [10, 20, 40], 2);
    expect([canvas.width, canvas.height]).toEqual([600, 220]);
    const y_ref = 220 - (16.7 / 40) * 220;
    expect(canvas.calls).toEqual([
      ['clearRect', 0, 0, 600, 220],
      ['strokeStyle=', 'rgba(160,190,255,.18)'],
      ['lineWidth=', 1],
      ['setLineDash', [8, 12]],
      ['beginPath'],
      ['moveTo', 0, y_ref],
      ['lineTo', 600, y_ref],
      ['stroke'],
      ['setLineDash', []],
      ['strokeStyle=', '#4fd6ff'],
      ['lineWidth=', 3],
      ['beginPath'],
      ['moveTo', 0, 220 - (10 / 40) * 220],
      ['lineTo', 300, 220 - (20 / 40) * 220],
      ['lineTo', 600, 0],
      ['stroke'],
    ]);
  });

  test('fewer than two values only clear it; no context does nothing', () => {
    const canvas = fake_canvas(100, 50);
    draw_frametime_chart(canvas, [12], 1);
    expect(canvas.calls).toEqual([['clearRect', 0, 0, 100, 50]]);
    expect(() => draw_frametime_chart(null, [1, 2])).not.toThrow();
    expect(() => draw_frametime_chart({ getContext: () => null }, [1, 2])).not.toThrow();
  });
});
