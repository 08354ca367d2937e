// The embedded page, the command bridge and the channel's own checks.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, makeMachine, tempDir, invoke, rawCall, machineSnapshot, program } from './harness.mjs';

let run;
let machine;

before(async () => {
  machine = makeMachine();
  // A copy of the program in a folder of its own, started there: nothing of
  // the page's build output is near it.
  const alone = tempDir();
  const binary = path.join(alone, 'norvik');
  fs.copyFileSync(program, binary);
  fs.chmodSync(binary, 0o755);
  run = await launch({ machine, dataHome: tempDir(), binary, cwd: alone });
});

after(async () => { await run?.quit(); });

test('the page comes from the embedded table', async () => {
  const d = run.driver;
  assert.equal(await d.getTitle(), 'Norvik');
  assert.equal(await d.getCurrentUrl(), 'norvik://localhost/index.html');
  // The document as built, its module run (mounted into #app) and its style
  // sheet applied, with nothing of the build output beside the program.
  const facts = await d.executeScript(`return {
    type: document.contentType,
    script: document.querySelector('script[type=module]').getAttribute('src'),
    sheet: document.querySelector('link[rel=stylesheet]').getAttribute('href'),
    mounted: document.getElementById('app').childElementCount,
    rules: document.styleSheets.length && document.styleSheets[0].cssRules.length }`);
  assert.equal(facts.type, 'text/html');
  assert.equal(facts.script, '/assets/index-DHR4XD-n.js');
  assert.equal(facts.sheet, '/assets/index-CWrNc4nB.css');
  assert.ok(facts.mounted > 0, 'the module did not mount');
  assert.ok(facts.rules > 0, 'the style sheet did not apply');
});

test('a command makes the round trip through the bridge', async () => {
  const answer = await invoke(run.driver, 'setup_scan', {});
  assert.equal(answer.ok, true, JSON.stringify(answer));
  assert.equal(answer.value.fivem_found, true);
  assert.ok(Array.isArray(answer.value.caches));
  const bad = await invoke(run.driver, 'apply_preset', { id: 'no_such_preset' });
  assert.equal(bad.ok, false);
  assert.equal(typeof bad.error, 'string');
});

test('an unknown command answers with its text', async () => {
  assert.deepEqual(await invoke(run.driver, 'no_such_command', {}),
    { ok: false, error: 'Command no_such_command not found' });
});

test('the bridge is frozen and does not show its key', async () => {
  const facts = await run.driver.executeScript(`
    const b = window.__NORVIK__;
    try { window.__NORVIK__ = null; } catch (e) {}
    try { b.invoke = null; } catch (e) {}
    const text = b.invoke.toString() + Object.getOwnPropertyNames(b).join() + document.documentElement.outerHTML
      + JSON.stringify(performance.getEntries().map((e) => e.name));
    return { frozen: Object.isFrozen(b), same: window.__NORVIK__ === b, kept: typeof b.invoke,
             hex: /[0-9a-f]{64}/.test(text) };`);
  assert.deepEqual(facts, { frozen: true, same: true, kept: 'function', hex: false });
});

test('page script cannot catch the key through inherited getters', async () => {
  const seen = await run.driver.executeAsyncScript(`
    const done = arguments[0];
    const caught = [];
    for (const name of ['signal', 'mode', 'credentials', 'cache', 'redirect', 'referrer', 'integrity',
                        'keepalive', 'priority', 'window', 'duplex', 'Norvik-Invoke-Key']) {
      Object.defineProperty(Object.prototype, name, { configurable: true,
        get() { caught.push(JSON.stringify(this.headers || this)); return undefined; } });
    }
    window.__NORVIK__.invoke('no_such_command', {}).catch(() => {}).then(() => done(caught));`);
  assert.ok(!seen.some((text) => /[0-9a-f]{64}/.test(text)), JSON.stringify(seen));
});

test('raw requests without the key, with a wrong key or from another origin run nothing', async () => {
  const d = run.driver;
  const before = machineSnapshot(machine);
  const tweak = { id: 'game_mode', on: false };
  const attempts = [
    await rawCall(d, 'set_tweak', {}, tweak),
    await rawCall(d, 'set_tweak', { 'Norvik-Invoke-Key': '0'.repeat(64) }, tweak),
    await rawCall(d, 'set_tweak', { 'Norvik-Invoke-Key': '' }, tweak),
  ];
  // From a frame of an opaque origin, which also cannot reach the page's bridge.
  await d.executeAsyncScript(`
    const done = arguments[0];
    const f = document.createElement('iframe');
    f.sandbox = 'allow-scripts';
    f.id = 'other';
    f.onload = () => done();
    f.src = 'index.html';
    document.body.appendChild(f);`);
  await d.switchTo().frame(await d.findElement({ id: 'other' }));
  const framed = await d.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    let bridge = 'none';
    try { bridge = typeof parent.__NORVIK__; } catch (e) { bridge = 'blocked'; }
    const own = typeof window.__NORVIK__;
    fetch('ipc://localhost/set_tweak', {
      headers: { 'Norvik-Args': encodeURIComponent(arguments[0]), 'Norvik-Invoke-Key': '0'.repeat(64) } })
      .then((r) => r.text().then((t) => done({ bridge, own, status: r.status, body: t })),
            (e) => done({ bridge, own, error: String(e) }));`, tweak);
  await d.switchTo().defaultContent();
  for (const a of attempts) assert.equal(a.status, 403, JSON.stringify(a));
  assert.equal(framed.bridge, 'blocked');
  assert.equal(framed.own, 'undefined');
  assert.ok(framed.status === 403 || framed.error, JSON.stringify(framed));
  assert.deepEqual(machineSnapshot(machine), before);

  // The same call through the bridge does change the machine.
  const through = await invoke(d, 'set_tweak', { id: 'game_mode', on: false });
  assert.equal(through.ok, true, JSON.stringify(through));
  assert.notEqual(machineSnapshot(machine)['registry.json'], before['registry.json']);
});

test('the exit operation and window changes outside the grant are refused', async () => {
  const d = run.driver;
  const exit = await invoke(d, 'plugin:process|exit', { code: 3 });
  assert.equal(exit.ok, false);
  assert.match(exit.error, /not allowed/);
  const close = await invoke(d, 'plugin:window|close', {});
  assert.equal(close.ok, false);
  assert.match(close.error, /not allowed/);
  const version = await invoke(d, 'plugin:app|version', {});
  assert.deepEqual(version, { ok: true, value: '0.3.0' });
  // Still running, on the page.
  assert.equal(await d.getTitle(), 'Norvik');
});

// How far the program's resident size rose above where it stood while
// `work` ran: the peak is reset first (clear_refs 5), so each call is
// measured on its own.
async function peakGrowth(pid, work) {
  const kb = (name) => {
    const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    return Number(status.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))[1]) * 1024;
  };
  fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
  const start = kb('VmRSS');
  const result = await work();
  return { result, grown: kb('VmHWM') - start };
}

test('32 MiB of arguments or of body are refused, at no cost beyond the copies WebKit makes', async () => {
  const d = run.driver;
  const pid = run.programPid();
  const size = 32 * 1024 * 1024;
  const before = machineSnapshot(machine);
  // The first large request grows the allocator's pools, whatever it is; the
  // ones after it are measured.
  await rawCall(d, 'set_tweak', {}, 'x'.repeat(size));
  // Through the bridge (with the key) as the arguments of a real command.
  const keyed = await peakGrowth(pid, () => d.executeAsyncScript(`const done = arguments[1];
    window.__NORVIK__.invoke('set_tweak', { id: 'game_mode', on: true, pad: 'x'.repeat(arguments[0]) })
      .then((v) => done({ ok: true, v }), (e) => done({ ok: false, e }));`, size));
  const keyless = await peakGrowth(pid, () => rawCall(d, 'set_tweak', {}, 'x'.repeat(size)));
  const body = await peakGrowth(pid, () => d.executeAsyncScript(`const done = arguments[1];
    fetch('ipc://localhost/set_tweak', { method: 'POST', body: 'x'.repeat(arguments[0]) })
      .then((r) => r.text().then((t) => done({ status: r.status, body: t })), (e) => done({ error: String(e) }));`, size));
  assert.deepEqual(keyed.result, { ok: false, e: 'request refused: the arguments are longer than 1048576 bytes' });
  assert.deepEqual(keyless.result, { status: 403, body: '"request refused: invalid invoke key"' });
  assert.deepEqual(body.result, { status: 405, body: '"request refused: only GET is served"' });
  assert.deepEqual(machineSnapshot(machine), before);
  // WebKit holds a header up to about three times over before the handler
  // sees it (measured: from none to 3.0 times), and the handler copies nothing of
  // it; a body it never reads. Decoding the arguments and parsing them would
  // add two more copies at the least.
  for (const [what, { grown }] of [['arguments with the key', keyed], ['arguments without the key', keyless],
    ['a body', body]]) {
    console.log(`${what}: the program grew by ${(grown / 1048576).toFixed(0)} MiB for 32 MiB`);
    // An instrumented program keeps freed memory in quarantine: its figures
    // are not the program's.
    if (process.env.NORVIK_E2E_SANITIZED) continue;
    assert.ok(grown < 4 * size, `${what}: the program grew by ${grown} bytes`);
  }
});
