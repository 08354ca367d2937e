// The 30-second baseline recording in the real window: stored under bench_a
// and still shown after the program is started again.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  launch, makeMachine, tempDir, winsim, winsimRun, sleep,
  text, clickByText, openTab, until, untilText, screenshot,
} from './page_harness.mjs';

const FIVEM = 'FiveM_GTAProcess.exe';
let machine;
let dataHome;
let run;

before(async () => {
  machine = makeMachine();
  dataHome = tempDir();
  winsimRun(machine, ['proc', 'start', FIVEM, '--fps', '75']);
  run = await launch({ machine, dataHome });
  await openTab(run.driver, 'Monitor');
});

after(async () => {
  try {
    execFileSync(winsim, ['proc', 'stop', FIVEM], { env: { ...process.env, NORVIK_MACHINE: machine }, stdio: 'ignore' });
  } catch { /* not running */ }
  await run?.quit();
});

test('a baseline recording is stored under bench_a and outlives the program', async () => {
  let d = run.driver;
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
  await run.quit();
  run = await launch({ machine, dataHome });
  d = run.driver;
  await openTab(d, 'Monitor');
  assert.equal(await text(d, '.bcard .bv'), line);
  assert.equal(await d.executeScript("return localStorage.getItem('bench_a')"), stored);
});
