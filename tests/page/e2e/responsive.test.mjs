// The window while commands run: it answers WebDriver and paints the dial's
// busy face during a boost that waits for services, and a double click on
// a button whose call is out does not run it twice.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  windowForTests, FIVEM, invoke, winsimRun, pollUntil, screenshotDir, text, click, clickByText, openTab, until,
  untilText,
} from './page_harness.mjs';

const session = windowForTests();

async function timed(call) {
  const start = performance.now();
  const value = await call();
  return { value, ms: performance.now() - start };
}

async function doubleClick(d, css) {
  await d.executeScript("document.querySelector(arguments[0]).scrollIntoView({ block: 'center' })", css);
  await d.actions().doubleClick(await d.findElement({ css })).perform();
}

test('during a boost the window answers and shows the busy dial', async (t) => {
  const d = session.run.driver;
  await untilText(d, '.hintline', 'PRESS TO ENGAGE', 30000);
  await d.takeScreenshot(); // the first one sets the capture up, which takes long
  // Animation frames the page gets while the dial shows its busy face.
  await d.executeScript(`window.busyFrames = 0;
    const count = () => {
      if (document.querySelector('.dial .txt').textContent === '···') window.busyFrames++;
      requestAnimationFrame(count);
    };
    requestAnimationFrame(count);`);
  const clicked = performance.now();
  await click(d, '.dial');
  // Each round: read the dial, ask the window for its size, and once capture
  // the dial with the busy face shown before and after the capture.
  const answers = [];
  let shot = null;
  await pollUntil(async () => {
    const read = await timed(() => text(d, '.dial .txt'));
    if (read.value !== '···') return true;
    answers.push(read.ms);
    answers.push((await timed(() => d.manage().window().getRect())).ms);
    if (shot === null) {
      const taken = await timed(async () => (await d.findElement({ css: '.dial' })).takeScreenshot());
      if ((await text(d, '.dial .txt')) === '···') shot = taken;
    }
    return false;
  }, Infinity, 0);
  const busyMs = performance.now() - clicked;
  assert.equal(await text(d, '.dial .txt'), 'ACTIVE');
  assert.ok(shot, 'the dial was captured while it showed ···');
  fs.mkdirSync(screenshotDir, { recursive: true });
  fs.writeFileSync(path.join(screenshotDir, 'boost-busy-dial.png'), shot.value, 'base64');
  const frames = await d.executeScript('return window.busyFrames');
  assert.ok(frames >= 2, `${frames} frames with the busy face`);
  // The boost waits about a second for services; the window answered all along.
  assert.ok(answers.length >= 4, `${answers.length} answers while busy`);
  const sorted = [...answers].sort((a, b) => a - b);
  t.diagnostic(`busy ${Math.round(busyMs)} ms, ${frames} frames; ${answers.length} WebDriver answers meanwhile, `
    + `median ${sorted[sorted.length >> 1].toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms; `
    + `dial capture ${shot.ms.toFixed(1)} ms`);
  assert.ok(sorted.at(-1) < busyMs / 2, 'no call waited for the command');

  await click(d, '.dial');
  await untilText(d, '.dial .txt', 'BOOST', 15000);
});

test('a double click on "Start monitoring" starts once and leaves no error', async () => {
  const d = session.run.driver;
  winsimRun(session.machine, ['proc', 'start', FIVEM, '--fps', '90']);
  await openTab(d, 'Monitor');
  await doubleClick(d, '.head .btn.solid');
  await untilText(d, '.head .btn', 'Stop', 4000);
  // Commands run one at a time in order: a second start would be answered first.
  assert.equal((await invoke(d, 'boost_status', {})).ok, true);
  assert.equal(await text(d, '.msg'), '');
  assert.equal(await text(d, '.head .btn'), 'Stop');
  await clickByText(d, '.head .btn', 'Stop');
  await untilText(d, '.head .btn', 'Start monitoring');
});

test('a double click on "Clean selected" cleans once and reports what it freed', async () => {
  const d = session.run.driver;
  await openTab(d, 'Setup');
  await until('the cache rows', async () => (await d.findElements({ css: '.crow' })).length > 0);
  const size = await text(d, '.crow .cs');
  assert.notEqual(size, '0 B');
  await doubleClick(d, '.cfoot .btn');
  await until('the clean to end', async () => (await text(d, '.cfoot .btn')) === 'Clean selected'
    && (await text(d, '.msg')) !== '');
  // A second clean would have found the caches empty: "0 B freed".
  const freed = /^Cleaned [1-9]\d* locations — [1-9][\d.]* [KMG]B freed\.$/;
  assert.match(await text(d, '.msg'), freed);
  // Commands run one at a time in order: a second clean would be answered first.
  assert.equal((await invoke(d, 'boost_status', {})).ok, true);
  assert.match(await text(d, '.msg'), freed);
});
