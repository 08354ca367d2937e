// Right-clicks open no menu of WebKit's own (Back, Reload, Download Linked
// File, ...) on the page or on a link.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, makeMachine, tempDir, sleep, x11, screenPoint } from './harness.mjs';

let run;

before(async () => { run = await launch({ machine: makeMachine(), dataHome: tempDir() }); });
after(async () => { await run?.quit(); });

// Menus and other pop-up windows mapped on the display now.
const popups = () => Number(x11('popups'));

// A right-click of the X server's own (the driver's opens no menu at all).
async function rightClick(css) {
  const [x, y] = await screenPoint(run.driver, css);
  x11('click', x, y, 3);
}

test('a right-click on the page or on a link opens no menu', async () => {
  const d = run.driver;
  await d.executeScript(`const a = document.createElement('a');
    a.id = 'outside'; a.href = 'https://example.org/file.zip'; a.target = '_blank'; a.textContent = 'a link';
    a.style = 'display:block;font-size:24px';
    document.body.prepend(a);`);
  assert.equal(popups(), 0);
  for (const css of ['.hero', '#outside', 'nav .nitem']) {
    await rightClick(css);
    await sleep(700); // a menu maps well within this
    assert.equal(popups(), 0, `a menu opened on ${css}`);
  }
  assert.equal(await d.getCurrentUrl(), 'norvik://localhost/index.html');
});
