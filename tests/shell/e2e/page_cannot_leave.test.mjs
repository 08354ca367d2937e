// Page script can neither close the window nor leave the top frame away from
// the page; subframes still load about:srcdoc.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, makeMachine, tempDir, invoke, waitFor } from './harness.mjs';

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

// Once the page has been left for `target` (its pagehide marks the session
// storage, which outlives the document) and the program has sent the frame
// back: the page, loaded. A driver call made while the frame navigates may
// fail; that counts as not yet.
async function returnsAfter(driver, target) {
  const script = `sessionStorage.removeItem('left');
    addEventListener('pagehide', () => sessionStorage.setItem('left', '1'));
    location.href = arguments[0];`;
  try { await driver.executeScript(script, target); } catch { /* the frame is navigating */ }
  let seen = '';
  const back = await waitFor(async () => {
    try {
      seen = await driver.executeScript(
        'return [location.href, document.readyState, sessionStorage.getItem("left")].join(" ")');
    } catch (error) {
      seen = String(error);
      return false;
    }
    return seen.startsWith('norvik://localhost/') && seen.endsWith(' complete 1');
  }, 20000);
  return back ? 'on the page' : seen;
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

test('the top frame returns to the page when sent to about:blank or about:srcdoc', async () => {
  const d = run.driver;
  await d.manage().setTimeouts({ pageLoad: 5000, script: 10000 });
  for (const target of ['about:blank', 'about:srcdoc']) {
    assert.equal(await returnsAfter(d, target), 'on the page', target);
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
