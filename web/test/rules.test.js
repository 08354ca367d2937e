import { describe, expect, test } from 'vitest';
import { fixed, round_half_up } from '../src/lib/rounding.js';
import {
  arc_path,
  auto_engage_decision,
  dial_ticks,
  format_session_time,
  needs_admin_hint,
  read_boost_status,
  revert_message,
  startup_message,
} from '../src/boost/boost_rules.js';
import {
  banner,
  clean_notice,
  clean_outcome,
  format_size,
  merge_cache_selection,
  preset_notice,
  restore_notice,
  selected_cache_ids,
  tweak_control,
  vram_text,
} from '../src/setup/setup_rules.js';

describe('halves upward', () => {
  test.each([
    [2.5, 0, 3],
    [3.5, 0, 4],
    [-2.5, 0, -2],
    [-2.6, 0, -3],
    [1.005, 2, 1.01],
    [1.45, 1, 1.5],
    [0.05, 1, 0.1],
    [-0.04, 1, 0],
    [59.49, 0, 59],
    [1e-7, 1, 0],
    [1e21, 0, 1e21],
  ])('%s to %s decimals is %s', (value, decimals, expected) => {
    expect(round_half_up(value, decimals)).toBe(expected);
  });

  test('fixed writes the rounded value with its decimals and never "-0"', () => {
    expect(fixed(1.25, 1)).toBe('1.3');
    expect(fixed(60, 1)).toBe('60.0');
    expect(fixed(-0.04, 1)).toBe('0.0');
    expect(fixed(-12.35, 1)).toBe('-12.3');
    expect(fixed(NaN)).toBe('0');
  });
});

test.each([
  [0, '00:00'],
  [59, '00:59'],
  [60, '01:00'],
  [3725, '62:05'],
  [6000, '100:00'],
  [-5, '00:00'],
  [undefined, '00:00'],
])('format_session_time(%s) is %s', (secs, text) => {
  expect(format_session_time(secs)).toBe(text);
});

test.each([
  [0, '0 B'],
  [1023, '1023 B'],
  [1024, '1 KB'],
  [1535, '1 KB'],
  [1536, '2 KB'],
  [2 ** 20 - 1, '1024 KB'],
  [2 ** 20, '1.0 MB'],
  [1310720, '1.3 MB'],
  [1310719, '1.2 MB'],
  [2 ** 30 - 1, '1024.0 MB'],
  [2 ** 30, '1.00 GB'],
  [1.5 * 2 ** 30, '1.50 GB'],
  [1207959552, '1.13 GB'],
  [1207959551, '1.12 GB'],
  [1024.9, '1 KB'],
  [2 ** 53, '8388608.00 GB'],
  [-7, '0 B'],
  ['x', '0 B'],
  [null, '0 B'],
])('format_size(%s) is %s', (bytes, text) => {
  expect(format_size(bytes)).toBe(text);
});

test.each([
  [8192, '8 GB VRAM detected'],
  [1536, '2 GB VRAM detected'],
  [1535, '1 GB VRAM detected'],
  [1024, '1 GB VRAM detected'],
  [1023, '1023 MB VRAM'],
  [512, '512 MB VRAM'],
  [0, ''],
  [null, ''],
  [undefined, ''],
])('vram_text(%s) is "%s"', (mb, text) => {
  expect(vram_text(mb)).toBe(text);
});

describe('auto-engage', () => {
  const status = (over) => ({ active: false, fivem_running: false, auto_boost: true, windows: true, ...over });
  test.each([
    ['FiveM started, boost off', status({ fivem_running: true }), false, 'engage'],
    ['FiveM stopped, boost on', status({ active: true }), false, 'disengage'],
    ['FiveM running, boost on', status({ fivem_running: true, active: true }), false, null],
    ['FiveM stopped, boost off', status({}), false, null],
    ['auto-engage off', status({ fivem_running: true, auto_boost: false }), false, null],
    ['not Windows', status({ fivem_running: true, windows: false }), false, null],
    ['an action runs', status({ fivem_running: true }), true, null],
    ['an action runs, FiveM gone', status({ active: true }), true, null],
  ])('%s', (_name, s, busy, decision) => {
    expect(auto_engage_decision(s, busy)).toBe(decision);
  });
});

test('a status answer is read with every field in its type', () => {
  expect(read_boost_status(null)).toEqual({
    active: false,
    applied: [],
    fivem_running: false,
    auto_boost: false,
    session_secs: 0,
    windows: false,
    startup_notices: [],
  });
  const s = read_boost_status({
    active: true,
    applied: [{ id: 'timer', label: '1 ms timer resolution', ok: true, detail: '' }, null, { label: 'x', ok: 1 }],
    fivem_running: 'yes',
    auto_boost: true,
    session_secs: 65,
    windows: true,
    startup_notices: ['journal: damaged', 7, null],
  });
  expect(s.startup_notices).toEqual(['journal: damaged']);
  expect(s.applied).toEqual([
    { id: 'timer', label: '1 ms timer resolution', ok: true, detail: '' },
    { id: '', label: 'x', ok: false, detail: '' },
  ]);
  expect([s.active, s.fivem_running, s.auto_boost, s.session_secs, s.windows]).toEqual([true, false, true, 65, true]);
});

test('revert warnings are joined after their lead text', () => {
  expect(revert_message([])).toBe('');
  expect(revert_message(null)).toBe('');
  expect(revert_message(['a failed', 'b failed'])).toBe('Reverted with warnings: a failed; b failed');
  expect(startup_message([])).toBe('');
  expect(startup_message(['the boost was reverted with warnings', 'b failed'])).toBe(
    'At start-up: the boost was reverted with warnings; b failed');
});

test('the dial has 28 ticks from the track start to its end, long every seventh, the last four red', () => {
  const ticks = dial_ticks();
  expect(ticks).toHaveLength(28);
  const length = (t) => Math.hypot(t.x2 - t.x1, t.y2 - t.y1);
  expect(ticks.filter((t) => Math.abs(length(t) - 12) < 0.01).map((t) => t.i)).toEqual([0, 7, 14, 21]);
  expect(ticks.every((t) => Math.abs(length(t) - 12) < 0.01 || Math.abs(length(t) - 7) < 0.01)).toBe(true);
  expect(ticks.filter((t) => t.red).map((t) => t.i)).toEqual([24, 25, 26, 27]);
  // first at the lower left (135 degrees), last at the lower right (405)
  expect([ticks[0].x1, ticks[0].y1]).toEqual([49.289, 190.711]);
  expect([ticks[27].x1, ticks[27].y1]).toEqual([190.711, 190.711]);
  // the track takes the long way round, clockwise; the red zone the short way
  expect(arc_path(135, 405)).toBe('M 46.461 193.539 A 104 104 0 1 1 193.539 193.539');
  expect(arc_path(365.4, 405)).toMatch(/ 0 0 1 193.539 193.539$/);
});

describe('administrator hint', () => {
  const ok = { id: 'a', label: 'A', ok: true, detail: '' };
  test.each([
    ['all ok', [ok], false],
    ['refused for rights', [ok, { id: 'b', label: 'B', ok: false, detail: 'administrator rights required' }], true],
    [
      'refused by the tool',
      [{ id: 'p', label: 'P', ok: false, detail: 'Unable to set the active power scheme.' }],
      false,
    ],
    ['no list', null, false],
  ])('%s', (_name, applied, shown) => {
    expect(needs_admin_hint(applied)).toBe(shown);
  });
});

describe('setup texts', () => {
  test('preset, clean and restore notices', () => {
    expect(preset_notice({ changed: [], backed_up: [] })).toBe('Applied — 0 settings changed.');
    expect(preset_notice({ changed: ['a', 'b'], backed_up: ['f'] })).toBe(
      'Applied — 2 settings changed, originals backed up.',
    );
    expect(clean_notice({ freed_bytes: 0, cleaned: [] })).toBe('Cleaned 0 locations — 0 B freed.');
    expect(clean_notice({ freed_bytes: 3 * 2 ** 20, cleaned: ['logs', 'crashes'] })).toBe(
      'Cleaned 2 locations — 3.0 MB freed.',
    );
    expect(clean_outcome({ freed_bytes: 2048, cleaned: ['logs'], not_removed: [] })).toEqual({
      text: 'Cleaned 1 locations — 2 KB freed.',
      ok: true,
    });
    expect(
      clean_outcome({
        freed_bytes: 0,
        cleaned: ['logs'],
        not_removed: ['Logs: 100 bytes could not be removed: Access is denied. (os error 5)'],
      }),
    ).toEqual({
      text: 'Cleaned 1 locations — 0 B freed. Logs: 100 bytes could not be removed: Access is denied. (os error 5)',
      ok: false,
    });
    expect(restore_notice([])).toBe('Nothing to restore yet.');
    expect(restore_notice(['C:/a', 'C:/b'])).toBe('Restored 2 original file(s).');
  });

  test.each([
    ['no scan', null, null],
    [
      'not found',
      { fivem_found: false, app_dir: null, settings_kind: 'none' },
      { kind: 'warn', text: 'FiveM installation not found. Start FiveM once, then reopen this tab.' },
    ],
    [
      'found with a folder',
      { fivem_found: true, app_dir: 'C:\\FiveM', settings_kind: 'citizenfx' },
      { kind: 'ok', text: 'FiveM detected — C:\\FiveM ', pill: 'settings: citizenfx' },
    ],
    [
      'found without folder or settings file',
      { fivem_found: true, app_dir: null, settings_kind: 'none' },
      { kind: 'ok', text: 'FiveM detected ', pill: 'no settings file' },
    ],
  ])('banner: %s', (_name, scan, expected) => {
    expect(banner(scan)).toEqual(expected);
  });

  test.each([
    [{ available: true, on: true }, { kind: 'switch', on: true }],
    [{ available: true, on: null }, { kind: 'switch', on: false }],
    [{ available: false, on: true }, { kind: 'pill', on: true, text: 'ON' }],
    [{ available: false, on: false }, { kind: 'pill', on: false, text: 'OFF' }],
    [{ available: false, on: null }, { kind: 'pill', on: false, text: 'n/a' }],
  ])('tweak control of %o', (tweak, control) => {
    expect(tweak_control(tweak)).toEqual(control);
  });
});

test('the cache selection adds new safe caches only, selected when they hold data', () => {
  const selection = new Map();
  merge_cache_selection(selection, [
    { id: 'server_cache', bytes: 10, safe: true },
    { id: 'logs', bytes: 0, safe: true },
    { id: 'game_storage', bytes: 99, safe: false },
  ]);
  expect([...selection]).toEqual([
    ['server_cache', true],
    ['logs', false],
  ]);
  // after a clean: the emptied cache keeps its flag, a new one joins at the end
  selection.set('logs', true);
  merge_cache_selection(selection, [
    { id: 'server_cache', bytes: 0, safe: true },
    { id: 'logs', bytes: 0, safe: true },
    { id: '7', bytes: 5, safe: true },
  ]);
  expect([...selection]).toEqual([
    ['server_cache', true],
    ['logs', true],
    ['7', true],
  ]);
  selection.set('server_cache', false);
  expect(selected_cache_ids(selection)).toEqual(['logs', '7']);
  merge_cache_selection(selection, null);
  expect(selection.size).toBe(3);
});
