// WebKit's web process ends under the page: the page comes back and works
// (that it says so once is the page's unit tests'); when it ends again at
// once, the window is not reloaded in a loop.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, makeMachine, tempDir, sleep, waitFor, x11, screenPoint, descendants } from './harness.mjs';

let run;
let machine;
let norvikData;

before(async () => {
  machine = makeMachine();
  const folders = JSON.parse(fs.readFileSync(path.join(machine, 'machine.json'), 'utf8')).known_folders;
  norvikData = path.join(folders.roaming_app_data, 'Norvik');
  run = await launch({ machine, dataHome: tempDir() });
});
after(async () => { await run?.quit(); });

const webProcesses = () => descendants(run.programPid(), (p) => p.name === 'WebKitWebProces');

// How often the machine's tool `name` ran.
const toolRuns = (name) => (fs.readFileSync(path.join(machine, 'tools.log'), 'utf8').match(
  new RegExp(`^\\{"tool":"${name}"`, 'gm')) || []).length;

const alive = (pid) => { try { process.kill(pid, 0); return true; } catch { return false; } };

// The driver's session ends with the page's process, so what follows is
// seen from outside: the web processes, the tools the page's commands run,
// and a click of the X server's own.
test('the page comes back after its web process is killed, polls and takes a click', async () => {
  const d = run.driver;
  const dial = await screenPoint(d, '.dial');
  const [first] = webProcesses();
  assert.ok(first, 'no web process found');
  process.kill(first, 'SIGKILL');
  const next = await waitFor(() => webProcesses().find((pid) => pid !== first), 20000);
  assert.ok(next, 'no web process came back');
  // The reloaded Boost tab polls boost_status (a tasklist run) at once.
  const polls = toolRuns('tasklist');
  assert.ok(await waitFor(() => toolRuns('tasklist') > polls, 20000), 'the reloaded page sent no poll');
  // A click on the dial, where it stood, starts the boost.
  assert.equal(toolRuns('powercfg'), 0);
  x11('click', dial[0], dial[1], 1);
  assert.ok(await waitFor(() => toolRuns('powercfg') > 0, 20000), 'the click started no boost');
  // The boost reads the machine with powercfg before it writes its journal.
  assert.ok(await waitFor(() => fs.existsSync(path.join(norvikData, 'journal.json')), 20000), 'no journal');
  assert.deepEqual(webProcesses(), [next]);
});

test('a web process that ends again at once is not replaced', async () => {
  const [second] = webProcesses();
  assert.ok(second, 'no web process found');
  process.kill(second, 'SIGKILL');
  await sleep(3000); // a reload would have started a web process by now
  assert.deepEqual(webProcesses(), []);
  assert.ok(alive(run.programPid()), 'the program ended');
});
