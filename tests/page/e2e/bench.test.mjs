// The 30-second baseline recording in the real window: stored under bench_a
// and still shown after the program is started again.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  windowForTests, FIVEM, launch, winsimRun, sleep, text, clickByText, openTab, until, untilText, screenshot,
} from './page_harness.mjs';

const session = windowForTests({
  prepare: (machine) => winsimRun(machine, ['proc', 'start', FIVEM, '--fps', '75']),
  ready: (d) => openTab(d, 'Monitor'),
});

test('a baseline recording is stored under bench_a and outlives the program', async () => {
  let d = session.run.driver;
  await clickByText(d, '.head .btn.solid', 'Start monitoring');
  await untilText(d, '.head .btn', 'Stop', 4000);
  await until('frames counted', async () => /^\d+$/.test(await text(d, '.fps')));
  await clickByText(d, '.bcard .btn', 'Record baseline');
  await until('the recording', async () => /^Recording \d+s…$/.test(await text(d, '.bcard .btn')));
  await untilText(d, '.bcard .btn', 'Record baseline', 45000);

  const stored = await d.executeScript("return localStorage.getItem('bench_a')");
  const result = JSON.parse(stored);
  assert.deepEqual(Object.keys(result), ['label', 'fps', 'low1', 'ts']);
  assert.equal(result.label, 'Baseline');
  assert.ok(result.fps > 65 && result.fps < 85, `mean fps ${result.fps}`);
  assert.ok(result.low1 > 0 && result.low1 <= result.fps, `1% low ${result.low1}`);
  assert.ok(Math.abs(result.ts - Date.now()) < 60000);
  const line = `${Math.round(result.fps)} FPS · ${Math.round(result.low1)} low`;
  assert.equal(await text(d, '.bcard .bv'), line);
  assert.equal(await d.executeScript("return localStorage.getItem('bench_b')"), null);
  assert.equal(await text(d, '.res p'), 'Record both runs to see your before/after.');
  await screenshot(d, 'monitor-baseline');

  await sleep(1500); // local storage reaches the disk
  await session.run.quit();
  session.run = await launch({ machine: session.machine, dataHome: session.dataHome });
  d = session.run.driver;
  await openTab(d, 'Monitor');
  assert.equal(await text(d, '.bcard .bv'), line);
  assert.equal(await d.executeScript("return localStorage.getItem('bench_a')"), stored);
});
