// Runs the real program under WebKitWebDriver: one driver per program run,
// a simulated machine, and a private data folder for the web view.

import { createRequire } from 'node:module';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(path.join(process.env.NORVIK_WEB_DIR, 'package.json'));
const { Builder, Capabilities } = require('selenium-webdriver');

export const program = process.env.NORVIK_PROGRAM;
export const winsim = process.env.NORVIK_WINSIM;

export function tempDir(prefix = 'norvik-e2e-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// A demo machine in a fresh folder.
export function makeMachine() {
  const root = path.join(tempDir(), 'machine');
  execFileSync(winsim, ['init', '--demo', root]);
  return root;
}

export function winsimRun(machine, args) {
  return execFileSync(winsim, args, { env: { ...process.env, NORVIK_MACHINE: machine } }).toString();
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, ms) {
  const listening = await pollUntil(() => new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1', () => { s.end(); resolve(true); });
    s.once('error', () => resolve(false));
  }), Date.now() + ms * timeScale, 50);
  if (!listening) throw new Error(`WebKitWebDriver did not listen on ${port}`);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Bounds grow with what the machine gives: NORVIK_E2E_TIME_SCALE for slow
// builds (the sanitizer stage), times a factor for few cores (those this
// process may run on) or a busy machine (load per core over the last minute).
function machineTimeScale() {
  const cores = os.availableParallelism();
  const loadPerCore = os.loadavg()[0] / os.cpus().length;
  return Math.max(1, 4 / cores, loadPerCore);
}
export const timeScale = Math.max(1, Number(process.env.NORVIK_E2E_TIME_SCALE) || 1) * machineTimeScale();

// Starts the program through the driver. `env` goes to the driver, which
// passes its own environment on to the program.
export async function launch({ machine, dataHome, env = {}, binary = program, cwd, capabilities = {} } = {}) {
  const port = await freePort();
  const driverEnv = { ...process.env, NORVIK_MACHINE: machine, XDG_DATA_HOME: dataHome,
    XDG_CACHE_HOME: path.join(dataHome, 'cache'), ...env };
  const driverProcess = spawn(process.env.NORVIK_WEBDRIVER || 'WebKitWebDriver', [`--port=${port}`],
    { env: driverEnv, cwd, stdio: 'ignore' });
  await waitForPort(port, 10000);
  const caps = new Capabilities();
  caps.set('browserName', 'norvik');
  caps.set('webkitgtk:browserOptions', { binary, args: ['--automation'] });
  for (const [name, value] of Object.entries(capabilities)) caps.set(name, value);
  const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(caps).build();
  await driver.manage().setTimeouts({ script: Math.round(30000 * timeScale) });
  const run = {
    driver,
    driverProcess,
    // The program's process id (the driver's one child).
    programPid() {
      const file = `/proc/${driverProcess.pid}/task/${driverProcess.pid}/children`;
      const pids = fs.readFileSync(file, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
      return pids[0];
    },
    async quit() {
      try { await driver.quit(); } catch { /* the program may be gone already */ }
      driverProcess.kill();
      await new Promise((r) => (driverProcess.exitCode !== null ? r() : driverProcess.once('exit', r)));
    },
  };
  try {
    await waitForPage(driver);
  } catch (error) {
    await run.quit(); // a page that never loads leaves nothing running
    throw error;
  }
  return run;
}

async function waitForPage(driver) {
  const loaded = await pollUntil(async () => (await driver.executeScript('return document.readyState + " " + location.href'))
    .startsWith('complete norvik://localhost/'), Date.now() + 15000 * timeScale);
  if (!loaded) throw new Error('the page did not load');
}

// Calls a command through the page's bridge: {ok, value} or {ok: false, error}.
export function invoke(driver, name, args = {}) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.__NORVIK__.invoke(arguments[0], arguments[1]).then(
      (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`, name, args);
}

// A call of the channel made by page script itself, with the given headers
// and the arguments in the Norvik-Args header, as the bridge sends them.
export function rawCall(driver, name, headers, args = {}) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const headers = { ...arguments[1], 'Norvik-Args': encodeURIComponent(JSON.stringify(arguments[2])) };
    fetch('ipc://localhost/' + encodeURIComponent(arguments[0]), { headers })
      .then((r) => r.text().then((t) => done({ status: r.status, body: t })), (e) => done({ error: String(e) }));`,
  name, headers, args);
}

export function readIfExists(file) {
  try { return fs.readFileSync(file, 'utf8'); } catch { return null; }
}

// What a machine holds, to tell that nothing changed.
// The machine's files, without the traces of the page's own status poll (a
// tasklist run every few seconds), which may fall into any test's window:
// its counters, the temporary file of their replace, and its log lines.
const pollCounters = (name) => name === 'counters.json' || (name.startsWith('counters.json.') && name.endsWith('.tmp'));

export function machineSnapshot(machine) {
  const out = {};
  for (const name of fs.readdirSync(machine)) {
    const full = path.join(machine, name);
    if (pollCounters(name) || !fs.statSync(full).isFile()) continue;
    out[name] = fs.readFileSync(full, 'utf8');
  }
  if (out['tools.log'] !== undefined) {
    out['tools.log'] = out['tools.log'].split('\n').filter((line) => !line.startsWith('{"tool":"tasklist"')).join('\n');
  }
  return out;
}


// The tests' one poll loop: calls check() every `every` ms until it gives a
// truthy value or the clock passes `deadline` (a Date.now() value); gives
// check's last value.
export async function pollUntil(check, deadline, every = 100) {
  for (;;) {
    const value = await check();
    if (value || Date.now() > deadline) return value;
    if (every > 0) await sleep(every);
  }
}

export function waitFor(check, ms = 5000) {
  return pollUntil(check, Date.now() + ms * timeScale);
}

// Sets `location.href` to `target` and then calls a command through the
// bridge: the page asks for the navigation's decision before it sends the
// call, so the answer comes back after the decision. Gives what the document
// saw then: its address, whether it still holds the mark set before, and
// whether a pagehide (the page left, even for a moment) marked the session
// storage. A navigation that is let through ends the script instead.
export function navigateThenCall(driver, target, mark = target) {
  return driver.executeAsyncScript(`const [target, mark, done] = arguments;
    sessionStorage.removeItem('left');
    window.__mark = mark;
    addEventListener('pagehide', () => sessionStorage.setItem('left', '1'), { once: true });
    location.href = target;
    window.__NORVIK__.invoke('monitor_stats', {}).then(() => done([location.href, window.__mark === mark,
      sessionStorage.getItem('left')]), (e) => done(['call failed: ' + e]));`, target, mark);
}

// The display as a user meets it, through the X server itself (the driver's
// own input reaches the page without passing the window).
export function x11(...args) {
  return execFileSync(process.env.NORVIK_X11_PROBE, args.map(String)).toString().trim();
}

// Where the centre of the first element that matches css lies on the screen.
export async function screenPoint(driver, css) {
  const win = await driver.manage().window().getRect();
  const [x, y] = await driver.executeScript(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];`, css);
  return [Math.round(win.x + x), Math.round(win.y + y)];
}

// The live processes below `pid` for which `pick({ name, args })` holds
// (name as /proc cuts it, to 15 characters).
export function descendants(pid, pick) {
  const found = [];
  const read = (file) => { try { return fs.readFileSync(file, 'utf8'); } catch { return ''; } };
  const walk = (p) => {
    let tasks = [];
    try { tasks = fs.readdirSync(`/proc/${p}/task`); } catch { return; }
    for (const task of tasks) {
      for (const kid of read(`/proc/${p}/task/${task}/children`).trim().split(/\s+/).filter(Boolean)) {
        const stat = read(`/proc/${kid}/stat`);
        const live = stat !== '' && !stat.split(') ')[1]?.startsWith('Z');
        if (live && pick({ name: read(`/proc/${kid}/comm`).trim(), args: read(`/proc/${kid}/cmdline`).split('\0') })) {
          found.push(Number(kid));
        }
        walk(kid);
      }
    }
  };
  walk(pid);
  return found;
}
