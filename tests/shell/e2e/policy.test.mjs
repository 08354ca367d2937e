// The content security policy of the served page, and where links go.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { launch, makeMachine, tempDir, navigateThenCall, waitFor, readIfExists, sleep } from './harness.mjs';

let run;
let server;
let hits = [];
let serverUrl;
let openerLog;

before(async () => {
  // A local server that counts every request: a blocked load never reaches it.
  server = http.createServer((req, res) => {
    hits.push(req.url);
    res.setHeader('Access-Control-Allow-Origin', '*');
    res.setHeader('Content-Type', 'text/javascript');
    res.end('window.__fromElsewhere = true;');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  serverUrl = `http://127.0.0.1:${server.address().port}`;
  // The stand-in opener records each URL it is handed.
  const dir = tempDir();
  openerLog = path.join(dir, 'opened.txt');
  const opener = path.join(dir, 'opener.sh');
  fs.writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openerLog}'\n`);
  fs.chmodSync(opener, 0o755);
  run = await launch({ machine: makeMachine(), dataHome: tempDir(), env: { NORVIK_URL_OPENER: opener } });
});

after(async () => {
  await run?.quit();
  server?.close();
});

// Runs `body` in the page and collects the policy violations it causes.
function violations(driver, body, ...args) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const seen = [];
    document.addEventListener('securitypolicyviolation',
      (e) => seen.push({ directive: e.effectiveDirective, blocked: e.blockedURI }));
    const result = {};
    (async () => { ${body} })().catch((e) => { result.error = String(e); })
      .then(() => setTimeout(() => done({ seen, result }), 300));`, ...args);
}

test('an inline script without its hash does not run', async () => {
  const out = await violations(run.driver, `
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true;';
    document.head.appendChild(s);
    result.ran = window.__inlineRan === true;`);
  assert.equal(out.result.ran, false);
  assert.ok(out.seen.some((v) => v.directive.startsWith('script-src') && v.blocked === 'inline'), JSON.stringify(out.seen));
});

test('a script from elsewhere is not loaded', async () => {
  hits = [];
  const out = await violations(run.driver, `
    await new Promise((resolve) => {
      const s = document.createElement('script');
      s.src = arguments[0] + '/elsewhere.js';
      s.onload = resolve; s.onerror = resolve;
      document.head.appendChild(s);
    });
    result.ran = window.__fromElsewhere === true;`, serverUrl);
  assert.equal(out.result.ran, false);
  assert.deepEqual(hits, []);
  assert.ok(out.seen.some((v) => v.directive.startsWith('script-src')), JSON.stringify(out.seen));
});

test('a connection elsewhere is refused', async () => {
  hits = [];
  const out = await violations(run.driver, `
    try { await fetch(arguments[0] + '/data'); result.fetched = true; } catch (e) { result.fetched = false; }
    const ws = new Promise((resolve) => {
      try {
        const s = new WebSocket(arguments[0].replace('http', 'ws') + '/socket');
        s.onopen = () => resolve('open'); s.onerror = () => resolve('error');
      } catch (e) { resolve('thrown'); }
    });
    result.socket = await ws;`, serverUrl);
  assert.equal(out.result.fetched, false);
  assert.notEqual(out.result.socket, 'open');
  assert.deepEqual(hits, []);
  assert.ok(out.seen.some((v) => v.directive === 'connect-src'), JSON.stringify(out.seen));
});

test('a target "_blank" https link goes to the opener, an http one opens nothing', async () => {
  const d = run.driver;
  await d.executeScript(`
    for (const [id, href] of [['secure', 'https://example.org/page?x=1'], ['plain', 'http://example.org/plain']]) {
      const a = document.createElement('a');
      a.id = id; a.href = href; a.target = '_blank'; a.textContent = id;
      a.style = 'display:block;font-size:24px';
      document.body.prepend(a);
    }`);
  await d.findElement({ id: 'plain' }).click();
  await d.findElement({ id: 'secure' }).click();
  // The plain link was decided before the secure one was opened.
  const opened = await waitFor(() => readIfExists(openerLog));
  assert.equal(opened, 'https://example.org/page?x=1\n');
  assert.equal(await d.getCurrentUrl(), 'norvik://localhost/index.html');
  assert.ok(await d.findElement({ id: 'secure' }).isDisplayed());
});

test('window.open from a click hands https to the opener and refuses the rest', async () => {
  const d = run.driver;
  fs.rmSync(openerLog, { force: true });
  await d.executeScript(`
    window.__opened = [];
    for (const [id, href] of [['m', 'mailto:someone@example.org'], ['h', 'http://example.org/'],
                              ['s', 'https://example.org/opened']]) {
      const b = document.createElement('button');
      b.id = 'open-' + id; b.textContent = id; b.style = 'display:block;font-size:24px';
      b.onclick = () => window.__opened.push(window.open(href) === null);
      document.body.prepend(b);
    }`);
  for (const id of ['m', 'h', 's']) await d.findElement({ id: `open-${id}` }).click();
  // mailto: and http: were decided before the https address was opened.
  assert.equal(await waitFor(() => readIfExists(openerLog)), 'https://example.org/opened\n');
  assert.deepEqual(await d.executeScript('return window.__opened'), [true, true, true]);
  assert.equal((await d.getAllWindowHandles()).length, 1);
  assert.equal(await d.getCurrentUrl(), 'norvik://localhost/index.html');
});

test('one click opens one outside window, however often its handler asks', async () => {
  const d = run.driver;
  fs.rmSync(openerLog, { force: true });
  await d.executeScript(`
    for (const [id, times] of [['many', 50], ['once', 1]]) {
      const b = document.createElement('button');
      b.id = id; b.textContent = id; b.style = 'display:block;font-size:24px';
      b.onclick = () => { for (let i = 0; i < times; i++) window.open('https://example.org/' + id + '/' + i); };
      document.body.prepend(b);
    }`);
  await d.findElement({ id: 'many' }).click();
  await d.findElement({ id: 'once' }).click();
  // A key press is a gesture of its own too.
  await d.executeScript("document.getElementById('many').focus()");
  await d.actions().sendKeys('\uE007').perform();
  const lines = () => (readIfExists(openerLog) || '').split('\n').filter(Boolean);
  await waitFor(() => lines().length >= 3);
  await sleep(1000); // any further opener runs would have written by now
  assert.deepEqual(lines().sort(), ['https://example.org/many/0', 'https://example.org/many/0',
    'https://example.org/once/0']);
  assert.equal(await d.getCurrentUrl(), 'norvik://localhost/index.html');
});

test('the window does not navigate away from the application origin', async () => {
  const d = run.driver;
  for (const target of ['https://example.org/away', serverUrl + '/away']) {
    assert.deepEqual(await navigateThenCall(d, target), ['norvik://localhost/index.html', true, null], target);
  }
  assert.equal(await d.getCurrentUrl(), 'norvik://localhost/index.html');
  assert.deepEqual(hits.filter((h) => h === '/away'), []);
});
