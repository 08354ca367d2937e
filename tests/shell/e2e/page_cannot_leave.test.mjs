// Page script can neither close the window nor leave the top frame away from
// the page; subframes still load about:srcdoc.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, makeMachine, tempDir, invoke, waitFor } from './harness.mjs';

let run;

before(async () => { run = await launch({ machine: makeMachine(), dataHome: tempDir() }); });
after(async () => { await run?.quit(); });

function alive(pid) {
  try { process.kill(pid, 0); return true; } catch { return false; }
}

// The top frame's address once it is back on the page, within ten seconds.
async function backOnThePage(driver) {
  let seen = '';
  const back = await waitFor(async () => {
    seen = await driver.executeScript('return location.href + " " + document.readyState');
    return seen.startsWith('norvik://localhost/') && seen.endsWith(' complete');
  }, 10000);
  return back ? 'on the page' : seen;
}

test('window.close() from page script leaves the program running', async () => {
  const d = run.driver;
  const pid = run.programPid();
  await d.executeScript('window.close(); setTimeout(() => window.close(), 0);');
  // Each call below passes through the program's main loop after the close.
  assert.deepEqual((await invoke(d, 'monitor_stats', {})).ok, true);
  assert.equal(await d.executeScript('return document.readyState'), 'complete');
  assert.ok(alive(pid));
  assert.equal((await d.getAllWindowHandles()).length, 1);
});

test('the top frame returns to the page when sent to about:blank or about:srcdoc', async () => {
  const d = run.driver;
  for (const target of ['about:blank', 'about:srcdoc', 'about:blank#x']) {
    await d.executeScript('location.href = arguments[0];', target);
    // The navigation commits, then the program sends the frame back.
    await waitFor(async () => !(await d.executeScript('return location.href')).startsWith('norvik:'), 2000);
    assert.equal(await backOnThePage(d), 'on the page', target);
  }
  // A subframe may still show a document of its own.
  const loaded = await d.executeAsyncScript(`
    const done = arguments[0];
    const f = document.createElement('iframe');
    f.onload = () => done(f.contentDocument ? f.contentDocument.body.textContent : 'opaque');
    f.srcdoc = '<p>inner</p>';
    document.body.appendChild(f);`);
  assert.equal(loaded, 'inner');
});
