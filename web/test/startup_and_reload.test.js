// @vitest-environment jsdom
// The start-up recovery seen on the Boost tab, and the notice of a page
// that the shell loaded again.
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { RELOADED_TEXT, take_reload_notice } from '../src/frame/reload_notice.js';

// The page and its helpers are imported anew for each test (after
// vi.resetModules), so the page's once-per-load state starts anew.
let view;
let settle;
beforeEach(() => {
  vi.useFakeTimers();
  vi.resetModules();
});
afterEach(() => {
  view?.destroy();
  view = null;
  vi.useRealTimers();
  delete globalThis.__NORVIK__;
});

const idle = { active: false, applied: [], fivem_running: false, auto_boost: false, session_secs: 0, windows: true };
const usual = 'One click. Reverts automatically when you stop.';

async function page(handlers) {
  const support = await import('./support/fake_bridge.js');
  settle = support.settle;
  support.install_bridge({ 'plugin:updater|check': () => null, ...handlers });
  const { default: MainScreen } = await import('../src/MainScreen.svelte');
  view = support.render(MainScreen);
  await settle();
}

test('while the recovery runs the Boost tab says so, until the first status comes, and not again', async () => {
  let answer;
  await page({ 'plugin:app|setup_running': () => true, boost_status: () => new Promise((r) => (answer = r)) });
  expect(view.text('.sub')).toBe("Restoring the last session's boost…");
  expect(view.$('.dial').disabled).toBe(true);
  answer(idle);
  await settle();
  expect(view.text('.sub')).toBe(usual);
  // Back on the tab later: its first poll is pending, and nothing is restoring.
  [...view.$$('nav .nitem')][1].click();
  await settle();
  [...view.$$('nav .nitem')][0].click();
  await settle();
  expect(view.text('.sub')).toBe(usual);
});

test('no recovery running, or a shell that cannot say: the usual text', async () => {
  for (const running of [() => false, () => { throw 'not provided'; }]) {
    await page({ 'plugin:app|setup_running': running, boost_status: () => new Promise(() => {}) });
    expect(view.text('.sub')).toBe(usual);
    view.destroy();
    view = null;
    vi.resetModules();
  }
});

test('a status that came before the shell answered is not covered by the restoring text', async () => {
  let running;
  await page({ 'plugin:app|setup_running': () => new Promise((r) => (running = r)), boost_status: () => idle });
  running(true);
  await settle();
  expect(view.text('.sub')).toBe(usual);
});

test('the reload mark is taken once and removed from the address', () => {
  const replaced = [];
  const history = { replaceState: (_, __, url) => replaced.push(url) };
  expect(take_reload_notice({ hash: '#reloaded', pathname: '/index.html', search: '' }, history)).toBe(true);
  expect(replaced).toEqual(['/index.html']);
  expect(take_reload_notice({ hash: '', pathname: '/index.html', search: '' }, history)).toBe(false);
  expect(take_reload_notice({ hash: '#other', pathname: '/index.html', search: '' }, history)).toBe(false);
  expect(replaced).toHaveLength(1);
  expect(RELOADED_TEXT).toMatch(/loaded again/);
});
