// Page script can neither close the window nor send the top frame away from
// the page, not even for a moment.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, makeMachine, tempDir, invoke, navigateThenCall, waitFor } from './harness.mjs';

let run;

// The driver does not wait for loads: a script it runs while the program
// sends the top frame back can otherwise wait for good.
before(async () => {
  run = await launch({ machine: makeMachine(), dataHome: tempDir(), capabilities: { pageLoadStrategy: 'none' } });
});
after(async () => { await run?.quit(); });

function alive(pid) {
  try { process.kill(pid, 0); return true; } catch { return false; }
}

test('window.close() from page script leaves the program running', async () => {
  const d = run.driver;
  const pid = run.programPid();
  // WebKit stops the page's loads when it takes a close request, so a call
  // in flight at that moment fails with "Load failed": the calls below start
  // once both closes have been taken.
  await d.executeAsyncScript(`const done = arguments[arguments.length - 1];
    window.close();
    setTimeout(() => { window.close(); setTimeout(done, 100); }, 0);`);
  // Each call below passes through the program's main loop after the close.
  let stats;
  await waitFor(async () => (stats = await invoke(d, 'monitor_stats', {})).ok, 10000);
  assert.equal(stats.ok, true, JSON.stringify(stats));
  assert.equal(await d.executeScript('return document.readyState'), 'complete');
  assert.ok(alive(pid));
  assert.equal((await d.getAllWindowHandles()).length, 1);
});

test('the top frame is never sent to about:blank or about:srcdoc, however often it is asked', async () => {
  const d = run.driver;
  await d.manage().setTimeouts({ script: 10000 });
  for (let i = 0; i < 20; ++i) {
    for (const target of ['about:blank', 'about:srcdoc']) {
      const seen = await navigateThenCall(d, target, `${target} ${i}`);
      assert.deepEqual(seen, ['norvik://localhost/index.html', true, null], `${target}, try ${i + 1}`);
    }
  }
  // Still the same document, seen on the page's origin.
  assert.deepEqual(await d.executeScript('return [location.origin, window.__mark, sessionStorage.getItem("left")]'),
    ['norvik://localhost', 'about:srcdoc 19', null]);
});
