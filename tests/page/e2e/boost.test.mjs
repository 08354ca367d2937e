// The Boost tab in the real window, on a demo machine without administrator
// rights: the dial before and after the first status, a boost started and
// stopped, and auto-engage following a simulated FiveM.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  windowForTests, FIVEM, invoke, winsimRun, sleep, text, texts, exists, hasClass, isDisabled, click,
  clickByText, openTab, until, untilText, screenshot,
} from './page_harness.mjs';

const session = windowForTests();

test('before the first status the dial is disabled and shows no hint', async () => {
  const d = session.run.driver;
  await untilText(d, '.hintline', 'PRESS TO ENGAGE', 30000);
  await screenshot(d, 'boost-idle');
  // Mount the tab again and look within the same task, before its first
  // boost_status can have been answered.
  const first = await d.executeAsyncScript(`
    const done = arguments[0];
    const nav = [...document.querySelectorAll('nav .nitem')];
    nav[1].click();
    queueMicrotask(() => {
      nav[0].click();
      setTimeout(() => {}, 0);
      Promise.resolve().then(() => Promise.resolve()).then(() => {
        const dial = document.querySelector('.dial');
        done({ disabled: dial.disabled, word: dial.querySelector('.txt').textContent,
               hint: dial.querySelector('.hintline') !== null,
               pill: document.querySelector('.head .pill').textContent.trim(),
               pillOn: document.querySelector('.head .pill').classList.contains('on'),
               label: dial.getAttribute('aria-label') });
      });
    });`);
  assert.deepEqual(first, { disabled: true, word: 'BOOST', hint: false, pill: 'FiveM not running', pillOn: false,
    label: 'Start boost' });
  await untilText(d, '.hintline', 'PRESS TO ENGAGE', 30000);
  assert.equal(await isDisabled(d, '.dial'), false);
  assert.equal(await text(d, '.sub'), 'One click. Reverts automatically when you stop.');
  // This build's update check reaches no release: no update button.
  assert.equal(await exists(d, '.upd'), false);
  // The empty message line keeps its height, without its backing.
  assert.deepEqual(await d.executeScript(`const m = document.querySelector('.msg');
    return [m.textContent, getComputedStyle(m).backgroundColor, m.getBoundingClientRect().height];`),
  ['', 'rgba(0, 0, 0, 0)', 45]);
});

test('the dial starts the boost, lists its steps with the hint, and stops it', async () => {
  const d = session.run.driver;
  await click(d, '.dial');
  await untilText(d, '.dial .txt', 'ACTIVE', 15000);
  assert.equal(await hasClass(d, '.dial', 'on'), true);
  assert.equal(await d.findElement({ css: '.dial' }).getAttribute('aria-label'), 'Stop boost');
  assert.match(await text(d, '.dial .time'), /^\d\d:\d\d$/);
  assert.equal(await exists(d, '.dial .fill'), true);
  // The fill grows once over 1.9 s and then stays.
  assert.deepEqual(await d.executeScript(`const a = document.querySelector('.dial .fill').getAnimations();
    const t = a[0].effect.getComputedTiming();
    return [a.length, t.duration, t.iterations, a[0].effect.getKeyframes()[0].easing, t.fill];`),
  [1, 1900, 1, 'cubic-bezier(0.4, 0, 0.2, 1)', 'both']);
  assert.equal(await text(d, '.sub'), 'Every tweak reverts when you stop — even after a crash.');

  // The list shows the status's steps: icon by outcome, label, detail when set.
  const status = (await invoke(d, 'boost_status', {})).value;
  assert.equal(status.active, true);
  const rows = await d.executeScript(`return [...document.querySelectorAll('.list .row')].map((r) => ({
    ok: r.querySelector('.ic').classList.contains('ok'), warn: r.querySelector('.ic').classList.contains('warn'),
    label: r.querySelector('.lbl').textContent, detail: r.querySelector('.det')?.textContent ?? null }))`);
  assert.deepEqual(rows, status.applied.map((s) => ({ ok: s.ok, warn: !s.ok, label: s.label,
    detail: s.detail === '' ? null : s.detail })));
  assert.ok(status.applied.some((s) => !s.ok), 'without administrator rights some steps fail');
  assert.equal(await text(d, '.list .hint'),
    'Skipped items need administrator rights — right-click Norvik and "Run as administrator".');
  await sleep(1900); // the fill has grown
  await screenshot(d, 'boost-active');

  await click(d, '.dial');
  await untilText(d, '.dial .txt', 'BOOST', 15000);
  assert.equal(await exists(d, '.list'), false);
  assert.equal(await exists(d, '.dial .fill'), false);
  assert.equal(await text(d, '.hintline'), 'PRESS TO ENGAGE');
  assert.equal((await invoke(d, 'boost_status', {})).value.active, false);
  assert.equal(await text(d, '.msg'), '');
});

// What has keyboard focus: the class of the element, and whether it is `css`.
const focused = (d, css) => d.executeScript(`const e = document.activeElement;
  return [e === document.querySelector(arguments[0]), e.tagName.toLowerCase() + '.' + e.className.split(' ')[0],
    getComputedStyle(e).outlineStyle];`, css);

test('Space on the dial keeps its focus and ring while the boost starts, and a second Space stops it', async () => {
  const d = session.run.driver;
  await untilText(d, '.hintline', 'PRESS TO ENGAGE', 30000);
  // Tab from the start of the page: the three navigation items, then the dial.
  await d.executeScript('document.activeElement.blur()');
  for (let i = 0; i < 4; i++) await d.actions().sendKeys('\uE004').perform();
  assert.deepEqual(await focused(d, '.dial'), [true, 'button.dial', 'solid']);
  await d.actions().sendKeys(' ').perform();
  // Busy: marked so, and no hint under the dots.
  const busy = await until('the dial busy or done', () => d.executeScript(`const dial = document.querySelector('.dial');
    return dial.getAttribute('aria-busy') === 'true' || dial.classList.contains('on')
      ? [dial.querySelector('.txt').textContent, dial.querySelector('.hintline') !== null] : null;`));
  if (busy[0] === '···') assert.equal(busy[1], false, 'the busy dial shows no hint');
  await untilText(d, '.dial .txt', 'ACTIVE', 15000);
  assert.deepEqual(await focused(d, '.dial'), [true, 'button.dial', 'solid']);
  await d.actions().sendKeys(' ').perform();
  await untilText(d, '.dial .txt', 'BOOST', 15000);
  assert.deepEqual(await focused(d, '.dial'), [true, 'button.dial', 'solid']);
  assert.equal((await invoke(d, 'boost_status', {})).value.active, false);
});

test('auto-engage follows FiveM while the tab is shown, and only then', async () => {
  const d = session.run.driver;
  // The caption clicks the switch; the switch shows the stored setting.
  await clickByText(d, '.auto', 'Auto-engage when FiveM starts');
  await until('auto switch on', () => hasClass(d, '.auto .sw', 'on'));
  await click(d, '.auto .sw');
  await until('auto switch off', async () => (await hasClass(d, '.auto .sw', 'on')) === false);
  await click(d, '.auto .sw');
  await until('auto switch on again', () => hasClass(d, '.auto .sw', 'on'));

  // FiveM starts while another tab is shown: nothing engages.
  await openTab(d, 'Setup');
  winsimRun(session.machine, ['proc', 'start', FIVEM]);
  await sleep(6000);
  assert.equal((await invoke(d, 'boost_status', {})).value.active, false);

  // Back on the Boost tab, the first poll engages.
  await openTab(d, 'Boost');
  await untilText(d, '.dial .txt', 'ACTIVE', 8000);
  assert.equal(await text(d, '.head .pill'), 'FiveM running');
  assert.equal(await hasClass(d, '.head .pill', 'on'), true);

  // A manual stop while FiveM runs is engaged again by a later poll.
  await click(d, '.dial');
  await untilText(d, '.dial .txt', 'BOOST', 15000);
  await untilText(d, '.dial .txt', 'ACTIVE', 12000);

  // FiveM stops: the boost follows.
  winsimRun(session.machine, ['proc', 'stop', FIVEM]);
  await untilText(d, '.dial .txt', 'BOOST', 12000);
  await untilText(d, '.head .pill', 'FiveM not running', 6000);
  assert.equal((await invoke(d, 'boost_status', {})).value.active, false);
  assert.deepEqual(await texts(d, '.list .row'), []);
});
