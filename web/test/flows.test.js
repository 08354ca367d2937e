// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { flushSync } from 'svelte';
import BoostTab from '../src/boost/BoostTab.svelte';
import SetupTab from '../src/setup/SetupTab.svelte';
import MonitorTab from '../src/monitor/MonitorTab.svelte';
import MainScreen from '../src/MainScreen.svelte';
import { clear_message, message_line } from '../src/lib/message_line.svelte.js';
import { install_bridge, render, settle } from './support/fake_bridge.js';

let view;
beforeEach(() => {
  clear_message();
  vi.useFakeTimers();
  localStorage.clear();
  HTMLCanvasElement.prototype.getContext = () => null;
});
afterEach(() => {
  view?.destroy();
  view = null;
  vi.useRealTimers();
  delete globalThis.__NORVIK__;
});

const idle = { active: false, applied: [], fivem_running: false, auto_boost: false, session_secs: 0, windows: true };
const steps = [
  { id: 'power_plan', label: 'High Performance power plan', ok: false, detail: 'Access is denied.' },
  { id: 'timer', label: '1 ms timer resolution', ok: true, detail: '' },
];
const active = { ...idle, active: true, applied: steps, session_secs: 65 };

describe('Boost tab', () => {
  test('a failing poll shows its text, keeps the last status, and the next poll runs on time', async () => {
    const answers = [() => idle, () => { throw 'tasklist could not start'; }, () => ({ ...idle, fivem_running: true })];
    const bridge = install_bridge({ boost_status: () => answers.shift()() });
    view = render(BoostTab);
    expect(view.$('.dial').disabled).toBe(true); // before the first status
    expect(view.text('.core')).toBe('BOOST');
    await settle();
    expect(view.$('.dial').disabled).toBe(false);
    expect(view.text('.hintline')).toBe('PRESS TO ENGAGE');

    await settle(5000);
    expect(message_line.text).toBe('tasklist could not start');
    expect(view.$('.dial').disabled).toBe(false);
    expect(view.text('.pill')).toBe('FiveM not running');

    await settle(5000);
    expect(bridge.names()).toEqual(['boost_status', 'boost_status', 'boost_status']);
    expect(view.text('.pill')).toBe('FiveM running');
    expect(message_line.text).toBe('tasklist could not start'); // a good poll leaves the message
  });

  test('auto-engage turns the boost on from a poll without storing that answer', async () => {
    let on = false;
    const bridge = install_bridge({
      boost_status: () => (on ? { ...active, fivem_running: true, auto_boost: true } : { ...idle, fivem_running: true, auto_boost: true }),
      boost_on: () => {
        on = true;
        return steps;
      },
    });
    view = render(BoostTab);
    await settle();
    expect(bridge.names()).toEqual(['boost_status', 'boost_on', 'boost_status']);
    expect(view.text('.txt')).toBe('ACTIVE');
    expect(view.text('.time')).toBe('01:05');
    expect(view.$('.dial').getAttribute('aria-label')).toBe('Stop boost');
    expect(view.$$('.row').map((r) => r.textContent.trim())).toEqual([
      'High Performance power plan Access is denied.',
      '1 ms timer resolution',
    ]);
    expect(view.$$('.row .ic').map((i) => i.className.includes('warn'))).toEqual([true, false]);
    expect(view.$('.hint')).toBeNull(); // the failure is the tool's own, not one of rights
  });

  test('a revert with warnings, and a click on the switch before the first status', async () => {
    let on = true;
    let release;
    let finish_off;
    const first = new Promise((r) => (release = r));
    const bridge = install_bridge({
      boost_status: () => (bridge.calls.length === 1 ? first : on ? active : idle),
      boost_off: () =>
        new Promise((r) => {
          finish_off = () => {
            on = false;
            r(['sc stop wuauserv could not start', 'powercfg missing']);
          };
        }),
      set_auto_boost: () => null,
    });
    view = render(BoostTab);
    view.$('.sw').click();
    release(active);
    await settle();
    expect(bridge.names()).toEqual(['boost_status']);

    view.$('.dial').click();
    await settle();
    expect(view.text('.txt')).toBe('···');
    expect(view.text('.hintline')).toBeNull();
    expect(view.$('.dial').disabled).toBe(false); // busy, but keeps focus
    expect(view.$('.dial').getAttribute('aria-busy')).toBe('true');
    view.$('.dial').click();
    finish_off();
    await settle();
    expect(message_line.text).toBe('Reverted with warnings: sc stop wuauserv could not start; powercfg missing');
    expect(view.text('.txt')).toBe('BOOST');
    expect(view.$('.list')).toBeNull();
  });

  test('a poll answered after the switch\'s own status does not set the switch back', async () => {
    let auto = false;
    let answer_poll;
    const bridge = install_bridge({
      boost_status: () => {
        const status = { ...idle, auto_boost: auto };
        if (bridge.calls.length !== 2) return status;
        return new Promise((r) => (answer_poll = () => r(status))); // the timer's poll, held
      },
      set_auto_boost: ({ on }) => {
        auto = on;
        return null;
      },
    });
    view = render(BoostTab);
    await settle();
    await settle(5000);
    const sw = view.$('.auto .sw');
    sw.click();
    await settle();
    expect(sw.classList.contains('on')).toBe(true);
    answer_poll(); // it still says the switch is off
    await settle();
    expect(sw.classList.contains('on')).toBe(true);
    sw.click();
    await settle();
    expect(bridge.calls.filter(([n]) => n === 'set_auto_boost').map(([, a]) => a.on)).toEqual([true, false]);
    expect(sw.classList.contains('on')).toBe(false);
  });
});

describe('update button', () => {
  test('a failing check shows no button', async () => {
    install_bridge({ boost_status: () => idle, 'plugin:updater|check': () => { throw 'endpoint unreachable'; } });
    view = render(MainScreen);
    await settle();
    expect(view.$('.upd')).toBeNull();
    expect(view.$('.msg').textContent).toBe('');
  });

  test('a failed install brings the button back, and a second click while updating does nothing', async () => {
    let fail_install;
    const bridge = install_bridge({
      boost_status: () => idle,
      'plugin:updater|check': () => ({ version: '0.4.0', current_version: '0.3.0' }),
      'plugin:updater|download_and_install': () => new Promise((_, reject) => (fail_install = reject)),
      'plugin:process|restart': () => null,
    });
    view = render(MainScreen);
    await settle();
    expect(view.text('.upd')).toBe('Update 0.4.0');
    view.$('.upd').click();
    await settle();
    expect(view.text('.upd')).toBe('Updating…');
    expect(view.$('.upd').getAttribute('aria-busy')).toBe('true');
    view.$('.upd').click();
    fail_install('the signature does not match the package');
    await settle();
    expect(view.text('.upd')).toBe('Update 0.4.0');
    expect(view.$('.upd').hasAttribute('aria-busy')).toBe(false);
    expect(view.text('.msg')).toBe('the signature does not match the package');
    expect(view.$('.msg').classList.contains('okmsg')).toBe(false);
    expect(bridge.names().filter((n) => n.startsWith('plugin:updater'))).toEqual([
      'plugin:updater|check',
      'plugin:updater|download_and_install',
    ]);
    view.$('.upd').click();
    await settle();
    expect(bridge.names().filter((n) => n === 'plugin:updater|download_and_install')).toHaveLength(2);
  });

  test('a restart that fails brings the button back too; a good install restarts', async () => {
    let restart_ok = false;
    const bridge = install_bridge({
      boost_status: () => idle,
      'plugin:updater|check': () => ({ version: '1.0.0' }),
      'plugin:updater|download_and_install': () => null,
      'plugin:process|restart': () => {
        if (!restart_ok) throw 'restart is not available';
        return null;
      },
    });
    view = render(MainScreen);
    await settle();
    view.$('.upd').click();
    await settle();
    expect(view.text('.upd')).toBe('Update 1.0.0');
    restart_ok = true;
    view.$('.upd').click();
    await settle();
    expect(view.text('.upd')).toBe('Updating…');
    expect(bridge.names().filter((n) => n === 'plugin:process|restart')).toHaveLength(2);
  });
});

describe('Setup tab', () => {
  const scan = {
    fivem_found: true,
    app_dir: 'C:\\FiveM\\FiveM.app',
    settings_kind: 'citizenfx',
    caches: [
      { id: 'server_cache', label: 'Server cache', path: 'C:\\FiveM\\FiveM.app\\data/server-cache', bytes: 5000, safe: true },
      { id: 'logs', label: 'Logs', path: 'C:\\FiveM\\FiveM.app\\logs', bytes: 0, safe: true },
      { id: 'game_storage', label: 'Game storage (protected)', path: 'C:\\x', bytes: 9, safe: false },
    ],
    tweaks: [{ id: 'hags', label: 'Hardware GPU scheduling (info)', on: null, available: false }],
    last_preset: null,
    vram_mb: 8192,
    windows: true,
  };
  const ramdisk = { active: false, imdisk: false, letter: null, recommend_mb: 1024, windows: true };

  test('a failed preset shows the core text, does not rescan, and frees the buttons', async () => {
    let fail;
    const bridge = install_bridge({
      setup_scan: () => scan,
      ramdisk_status: () => ramdisk,
      apply_preset: () => new Promise((_, reject) => (fail = reject)),
    });
    view = render(SetupTab);
    await settle();
    const apply = view.$$('.pcard .btn')[1];
    apply.click();
    await settle();
    expect(apply.textContent.trim()).toBe('Applying…');
    const others = view.$$('.btn.solid, .btn.line').filter((b) => b !== apply);
    expect(others.every((b) => b.disabled)).toBe(true);
    expect([apply.disabled, apply.getAttribute('aria-disabled'), apply.getAttribute('aria-busy')])
      .toEqual([false, 'true', 'true']);
    expect(view.$('.btn.ghost').disabled).toBe(false);
    fail('Could not read GPU VRAM');
    await settle();
    expect(message_line).toEqual({ text: 'Could not read GPU VRAM', ok: false });
    expect(apply.textContent.trim()).toBe('Apply');
    expect(bridge.calls.at(-1)).toEqual(['apply_preset', { id: 'balanced' }]);
    // without ImDisk the RAM disk stays off limits and the install line shows
    const ram_button = view.$$('.autocard .btn')[1];
    expect(ram_button.disabled).toBe(true);
    expect(view.$('.warnr a').getAttribute('href')).toBe('https://sourceforge.net/projects/imdisk-toolkit/');
    expect(view.$('.warnr a').getAttribute('target')).toBe('_blank');
  });

  test('cleaning sends only the selected safe caches; with none selected it cannot run', async () => {
    const bridge = install_bridge({
      setup_scan: () => scan,
      ramdisk_status: () => ramdisk,
      clean_cache: ({ ids }) => ({ freed_bytes: ids.length ? 5000 : 0, cleaned: ids }),
    });
    view = render(SetupTab);
    await settle();
    const boxes = view.$$('.crow input');
    expect(boxes.map((b) => [b.checked, b.disabled])).toEqual([
      [true, false],
      [false, false],
      [false, true],
    ]);
    view.$('.cfoot .btn').click();
    await settle();
    expect(bridge.calls.find(([n]) => n === 'clean_cache')[1]).toEqual({ ids: ['server_cache'] });
    expect(message_line).toEqual({ text: 'Cleaned 1 locations — 5 KB freed.', ok: true });

    // The emptied cache is unticked: nothing is left selected to clean.
    expect(boxes.map((b) => b.checked)).toEqual([false, false, false]);
    expect(view.$('.cfoot .btn').disabled).toBe(true);
    view.$('.cfoot .btn').click();
    await settle();
    expect(bridge.names().filter((n) => n === 'clean_cache')).toHaveLength(1);
    expect(message_line.text).toBe('Cleaned 1 locations — 5 KB freed.');
    boxes[1].click(); // an empty cache, selected by hand, may be cleaned
    await settle();
    expect(view.$('.cfoot .btn').disabled).toBe(false);
  });

  test('a failed tweak names its switch; a failed rescan after it does not', async () => {
    const tweaks = [
      { id: 'game_mode', label: 'Windows Game Mode', on: true, available: true },
      { id: 'game_dvr_off', label: 'Game DVR off', on: false, available: true },
    ];
    let scan_fails = false;
    install_bridge({
      setup_scan: () => {
        if (scan_fails) throw 'The system cannot find the path specified. (os error 3)';
        return { ...scan, tweaks };
      },
      ramdisk_status: () => ramdisk,
      set_tweak: ({ id }) => {
        if (id === 'game_dvr_off') throw 'Access is denied. (os error 5)';
        return null;
      },
    });
    view = render(SetupTab);
    await settle();
    const [game_mode, game_dvr] = view.$$('.trow .sw');
    game_dvr.click();
    await settle();
    expect(message_line).toEqual({ text: '"Game DVR off" was not changed: Access is denied. (os error 5)', ok: false });
    scan_fails = true;
    game_mode.click();
    await settle();
    expect(message_line.text).toBe('The system cannot find the path specified. (os error 3)');
  });
});

test('a scan with a repeated cache id and odd fields still renders every row', async () => {
  install_bridge({
    setup_scan: () => ({
      fivem_found: true, app_dir: null, settings_kind: 'none', last_preset: null, vram_mb: null, windows: true,
      caches: [
        { id: 'logs', label: 'Logs', path: 'a', bytes: 'many', safe: true },
        { id: 'logs', label: 'Logs again', path: 'b', bytes: 2048, safe: true },
      ],
      tweaks: [{ id: 'x', label: 'X', on: 'yes', available: false }],
    }),
    ramdisk_status: () => null,
  });
  view = render(SetupTab);
  await settle();
  expect(view.$$('.crow .cs').map((e) => e.textContent)).toEqual(['0 B', '2 KB']);
  expect(view.text('.trow .pill')).toBe('n/a');
  expect(view.text('.banner')).toBe('FiveM detected no settings file');
  expect(view.$$('.autocard .btn')[1].disabled).toBe(true); // no RAM disk status
});

describe('Monitor tab', () => {
  const running = (fps, low1) => ({ running: true, proc: 'FiveM_GTAProcess.exe', fps, low1, series: [16, 17] });
  const stopped = { running: false, proc: '', fps: 0, low1: 0, series: [] };

  test('a recording takes 60 running polls; stopped or failing polls do not count', async () => {
    const queue = [];
    let n = 0;
    const bridge = install_bridge({
      monitor_stats: () => {
        const next = queue.shift();
        if (next === 'fail') throw 'PresentMon ended';
        return next ?? running(60 + (n++ % 2), 40);
      },
      monitor_reset: () => null,
    });
    view = render(MonitorTab);
    await settle(500);
    expect(view.text('.fps')).toBe('60');
    const [record_a, record_b] = view.$$('.bcard .btn');
    record_a.click();
    await settle();
    expect(bridge.names()).toContain('monitor_reset');
    expect(record_a.textContent.trim()).toBe('Recording 30s…');
    expect([record_a.disabled, record_a.getAttribute('aria-busy')]).toEqual([false, 'true']);
    expect(record_b.disabled).toBe(true);

    await settle(500 * 30); // 30 polls: 15 s recorded
    queue.push(stopped, 'fail', stopped);
    await settle(500 * 3);
    expect(record_a.textContent.trim()).toBe('Recording 15s…');
    expect(view.text('.fps')).toBe('—');
    expect(message_line.text).toBe('PresentMon ended');
    expect(view.$('.head .btn').textContent.trim()).toBe('Start monitoring');

    await settle(500 * 29);
    expect(record_a.textContent.trim()).toBe('Recording 1s…');
    expect(localStorage.getItem('bench_a')).toBeNull();
    await settle(500);
    expect(record_a.textContent.trim()).toBe('Record baseline');
    expect(record_b.disabled).toBe(false);
    const saved = JSON.parse(localStorage.getItem('bench_a'));
    expect(Object.keys(saved)).toEqual(['label', 'fps', 'low1', 'ts']);
    expect(saved).toMatchObject({ label: 'Baseline', fps: 60.5, low1: 40 });
    expect(view.text('.bv')).toBe('61 FPS · 40 low');
    expect(localStorage.getItem('bench_b')).toBeNull();
  });

  test('recording needs a running monitor; saved results load at mount, and the delta shows', async () => {
    localStorage.setItem('bench_a', JSON.stringify({ label: 'Baseline', fps: 50, low1: 40, ts: 1 }));
    localStorage.setItem('bench_b', JSON.stringify({ label: 'Boosted', fps: 55, low1: 30, ts: 2 }));
    const bridge = install_bridge({ monitor_stats: () => stopped, monitor_reset: () => null });
    view = render(MonitorTab);
    expect(view.text('.dv')).toBe('-25.0%');
    expect(view.$('.dv').classList.contains('pos')).toBe(false);
    expect(view.$('.res').classList.contains('won')).toBe(true);
    expect(view.text('.res p')).toBe(
      '1% lows (stutter), +10.0% avg FPS. Boost fights stutter; big average gains come from Setup presets.',
    );
    view.$$('.bcard .btn')[0].click();
    flushSync();
    expect(message_line.text).toBe('Start the monitor first (FiveM must be running).');
    await settle(500);
    view.$$('.bcard .btn')[0].click();
    await settle();
    expect(bridge.names()).not.toContain('monitor_reset');
  });

  test('a poll sent before Start and answered after the start\'s own poll changes nothing', async () => {
    let started = false;
    let answer_poll;
    install_bridge({
      monitor_start: () => {
        started = true;
        return 'FiveM_GTAProcess.exe';
      },
      monitor_stats: () => {
        const stats = started ? running(60, 40) : stopped;
        if (answer_poll !== undefined || started) return stats;
        return new Promise((r) => (answer_poll = () => r(stats))); // the timer's first poll, held
      },
    });
    view = render(MonitorTab);
    await settle(500);
    view.$('.head .btn').click();
    await settle();
    expect(view.text('.head .btn')).toBe('Stop');
    answer_poll(); // it still says stopped
    await settle();
    expect(view.text('.head .btn')).toBe('Stop');
    expect(view.text('.fps')).toBe('60');
  });
});

describe('a poll goes out only once the last one was answered', () => {
  const stopped = { running: false, proc: '', fps: 0, low1: 0, series: [] };
  const tabs = [
    { name: 'Boost', Component: BoostTab, command: 'boost_status', answer: idle, every: 5000, first: 0 },
    { name: 'Monitor', Component: MonitorTab, command: 'monitor_stats', answer: stopped, every: 500, first: 500 },
  ];
  test.each(tabs)('$name tab', async ({ Component, command, answer, every, first }) => {
    let answer_held;
    const bridge = install_bridge({
      [command]: () => new Promise((r) => (answer_held = () => r(answer))),
      boost_on: () => [],
    });
    const polls = () => bridge.names().filter((n) => n === command).length;
    view = render(Component);
    await settle(first);
    expect(polls()).toBe(1);
    await settle(every * 10); // unanswered: no second poll
    expect(polls()).toBe(1);
    answer_held(); // late: the next poll goes out at once
    await settle();
    expect(polls()).toBe(2);
    await settle(every / 5);
    answer_held(); // on time: the next one keeps the interval from the last sending
    await settle(every - every / 5 - 1);
    expect(polls()).toBe(2);
    await settle(1);
    expect(polls()).toBe(3);
    view.destroy();
    view = null;
    answer_held(); // answered after the tab was left: nothing more is sent
    await settle(every * 2);
    expect(polls()).toBe(3);
  });
});

describe('a control whose call is out takes no second click', () => {
  const scan = {
    fivem_found: true, app_dir: null, settings_kind: 'none', last_preset: null, vram_mb: 0, windows: true,
    caches: [{ id: 'logs', label: 'Logs', path: 'C:\\logs', bytes: 4096, safe: true }],
    tweaks: [{ id: 'game_dvr', label: 'Game DVR off', on: false, available: true }],
  };
  const ramdisk = { active: false, imdisk: true, letter: null, windows: true };

  // A bridge whose `held` commands answer only when released, in call order.
  function held_bridge(handlers, held) {
    const waiting = [];
    const wrapped = { ...handlers };
    for (const name of held) {
      wrapped[name] = (args) => new Promise((resolve) => waiting.push(() => resolve(handlers[name](args))));
    }
    const bridge = install_bridge(wrapped);
    return { ...bridge, release: () => waiting.shift()(), count: (n) => bridge.names().filter((c) => c === n).length };
  }

  test('Setup: Clean selected, a tweak switch and Restore originals', async () => {
    const bridge = held_bridge({
      setup_scan: () => scan,
      ramdisk_status: () => ramdisk,
      clean_cache: ({ ids }) => ({ freed_bytes: 4096, cleaned: ids }),
      set_tweak: () => null,
      restore_setup_backups: () => ['C:\\a'],
    }, ['clean_cache', 'set_tweak', 'restore_setup_backups']);
    vi.stubGlobal('confirm', () => true);
    view = render(SetupTab);
    await settle();
    const clean = view.$('.cfoot .btn');
    clean.click();
    clean.dispatchEvent(new MouseEvent('click')); // the second click of a double click, before any render
    await settle();
    expect(bridge.count('clean_cache')).toBe(1);
    bridge.release();
    await settle();
    expect(message_line.text).toBe('Cleaned 1 locations — 4 KB freed.');

    const sw = view.$('.trow .sw');
    sw.click();
    sw.click();
    await settle();
    expect(bridge.count('set_tweak')).toBe(1);
    bridge.release();
    await settle();
    sw.click(); // answered: the switch takes clicks again
    await settle();
    expect(bridge.count('set_tweak')).toBe(2);
    bridge.release();

    const restore = view.$('.head .btn.ghost');
    restore.click();
    restore.click();
    await settle();
    expect(bridge.count('restore_setup_backups')).toBe(1);
    bridge.release();
    await settle();
    expect(message_line.text).toBe('Restored 1 original file(s).');
    vi.unstubAllGlobals();
  });

  test('Monitor: Start stays busy until a poll shows the running monitor; record buttons too', async () => {
    let started = false;
    const bridge = held_bridge({
      monitor_start: () => {
        if (started) throw 'Monitor already running';
        started = true;
        return 'FiveM_GTAProcess.exe';
      },
      monitor_stats: () => (started
        ? { running: true, proc: 'FiveM_GTAProcess.exe', fps: 60, low1: 50, series: [16, 17] }
        : { running: false, proc: '', fps: 0, low1: 0, series: [] }),
      monitor_reset: () => null,
    }, ['monitor_start', 'monitor_reset']);
    view = render(MonitorTab);
    const start = view.$('.head .btn');
    start.click();
    start.click();
    await settle();
    expect(start.getAttribute('aria-busy')).toBe('true');
    expect(bridge.count('monitor_start')).toBe(1);
    bridge.release();
    await settle();
    // The start's own poll has shown the monitor running, before the timer's first.
    expect(bridge.count('monitor_stats')).toBe(1);
    expect(view.text('.head .btn')).toBe('Stop');
    expect(message_line.text).toBe('');

    const record = view.$$('.bcard .btn')[0];
    record.click();
    record.click();
    await settle();
    expect(bridge.count('monitor_reset')).toBe(1);
    bridge.release();
    await settle();
    expect(record.textContent.trim()).toBe('Recording 30s…');
  });

  test('Boost: the auto switch', async () => {
    let auto = false;
    const bridge = held_bridge({
      boost_status: () => ({ ...idle, auto_boost: auto }),
      set_auto_boost: ({ on }) => {
        auto = on;
        return null;
      },
    }, ['set_auto_boost']);
    view = render(BoostTab);
    await settle();
    const sw = view.$('.auto .sw');
    sw.click();
    sw.click();
    await settle();
    expect(bridge.count('set_auto_boost')).toBe(1);
    bridge.release();
    await settle();
    expect(sw.classList.contains('on')).toBe(true);
    expect(bridge.calls.filter(([n]) => n === 'set_auto_boost')).toEqual([['set_auto_boost', { on: true }]]);
  });
});
