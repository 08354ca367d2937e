// The Monitor tab in the real window: start without and with a running
// simulated game, FPS and 1% low boxes, the chart, and recordings that end
// without a result (Stop, the game stopping, leaving the tab).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  windowForTests, FIVEM, winsimRun, sleep, text, texts, hasClass, clickByText, openTab, until, untilText,
  screenshot,
} from './page_harness.mjs';

// Each record button's label and whether it takes clicks: disabled, or busy
// with its own recording (which keeps it focusable).
const recordButtons = (d) => d.executeScript(`return [...document.querySelectorAll('.bcard .btn')]
  .map((b) => [b.textContent.trim(), b.disabled || b.getAttribute('aria-disabled') === 'true'])`);
const chartFacts = (d) => d.executeScript(`const c = document.querySelector('.chart canvas');
  const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let lit = 0;
  for (let i = 3; i < px.length; i += 4) if (px[i] > 0) lit++;
  return { width: c.width, height: c.height, expected: [Math.round(c.clientWidth * devicePixelRatio),
    Math.round(c.clientHeight * devicePixelRatio)], lit, image: c.toDataURL() };`);

const session = windowForTests({ ready: (d) => openTab(d, 'Monitor') });

test('without the game: the core refuses to start, and recording asks for the monitor first', async () => {
  const d = session.run.driver;
  assert.deepEqual(await texts(d, '.fpsbox'), ['— FPS', '— 1% LOW']);
  assert.equal(await text(d, '.chart .cl'), 'start monitoring with FiveM running');
  await clickByText(d, '.head .btn.solid', 'Start monitoring');
  await untilText(d, '.msg', 'FiveM is not running — start the game first');
  await clickByText(d, '.bcard .btn', 'Record baseline');
  await untilText(d, '.msg', 'Start the monitor first (FiveM must be running).');
  assert.deepEqual(await recordButtons(d), [['Record baseline', false], ['Record boosted', false]]);
  assert.equal(await text(d, '.res p'), 'Record both runs to see your before/after.');
});

test('with the game running: FPS, 1% low, caption and a chart at the device pixel ratio', async () => {
  const d = session.run.driver;
  winsimRun(session.machine, ['proc', 'start', FIVEM, '--fps', '90']);
  await clickByText(d, '.head .btn.solid', 'Start monitoring');
  await untilText(d, '.head .btn', 'Stop', 4000);
  assert.equal(await hasClass(d, '.head .btn', 'line'), true);
  assert.equal(await text(d, '.msg'), ''); // cleared by the start
  // The first polls may count no frames yet (a slow start of the capture
  // reads as 0); the figures then settle on the game's rate.
  let figures = [];
  await until('the game\'s frame rate', async () => {
    figures = (await texts(d, '.fps')).map(Number);
    return figures[0] > 80 && figures[0] < 100;
  });
  const [fps, low] = figures;
  assert.ok(low > 0 && low <= fps, `1% low ${low}`);
  assert.equal(await text(d, '.chart .cl'), `frametime · ${FIVEM}`);
  // A poll whose series holds fewer than two frame times draws no line yet.
  let chart = null;
  await until('the series drawn', async () => {
    chart = await chartFacts(d);
    return chart.lit > 100;
  });
  assert.deepEqual([chart.width, chart.height], chart.expected);
  await screenshot(d, 'monitor-running');
});

test('Stop during a recording ends it without a result', async () => {
  const d = session.run.driver;
  await clickByText(d, '.bcard .btn', 'Record boosted');
  await until('the countdown', async () => (await recordButtons(d))[1][0] === 'Recording 29s…');
  assert.deepEqual((await recordButtons(d)).map(([, disabled]) => disabled), [true, true]);
  assert.equal((await recordButtons(d))[0][0], 'Record baseline');
  await clickByText(d, '.head .btn', 'Stop');
  await untilText(d, '.head .btn', 'Start monitoring');
  assert.deepEqual(await recordButtons(d), [['Record baseline', false], ['Record boosted', false]]);
  assert.equal(await d.executeScript("return localStorage.getItem('bench_b')"), null);
});

test('the game stopping halts a recording; leaving the tab drops it', async () => {
  const d = session.run.driver;
  await clickByText(d, '.head .btn.solid', 'Start monitoring');
  await untilText(d, '.head .btn', 'Stop', 4000);
  await until('frames counted', async () => /^\d+$/.test(await text(d, '.fps')));
  await clickByText(d, '.bcard .btn', 'Record baseline');
  await until('the countdown', async () => (await recordButtons(d))[0][0] === 'Recording 29s…');

  winsimRun(session.machine, ['proc', 'stop', FIVEM]);
  await untilText(d, '.head .btn', 'Start monitoring', 5000);
  const halted = (await recordButtons(d))[0][0];
  const drawing = (await chartFacts(d)).image;
  await sleep(1500);
  assert.deepEqual(await recordButtons(d), [[halted, true], ['Record boosted', true]]);
  assert.match(halted, /^Recording \d+s…$/);
  assert.deepEqual(await texts(d, '.fps'), ['—', '—']);
  assert.equal(await text(d, '.chart .cl'), 'start monitoring with FiveM running');
  assert.equal((await chartFacts(d)).image, drawing, 'the last drawing stays');

  await openTab(d, 'Boost');
  await openTab(d, 'Monitor');
  assert.deepEqual(await recordButtons(d), [['Record baseline', false], ['Record boosted', false]]);
  assert.equal(await d.executeScript("return localStorage.getItem('bench_a')"), null);
});

test('Enter on Start monitoring and on Stop leaves focus on the button that takes its place', async () => {
  const d = session.run.driver;
  winsimRun(session.machine, ['proc', 'start', FIVEM, '--fps', '60']);
  const focused = () => d.executeScript(`const a = document.activeElement;
    return a === document.querySelector('.head .btn') ? a.textContent.trim() : a.tagName;`);
  await d.executeScript("document.querySelector('.head .btn').focus()");
  await d.actions().sendKeys('\uE007').perform();
  await untilText(d, '.head .btn', 'Stop', 4000);
  assert.equal(await focused(), 'Stop');
  await d.actions().sendKeys('\uE007').perform();
  await untilText(d, '.head .btn', 'Start monitoring', 4000);
  assert.equal(await focused(), 'Start monitoring');
  winsimRun(session.machine, ['proc', 'stop', FIVEM]);
});
