// The start-up revert of a boost left on, with a tool that hangs: the page
// shows while it runs and says what it does, and closing the window ends
// the tool and the program at once, the journal kept for the next start.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, makeMachine, tempDir, winsimRun, waitFor, x11, descendants } from './harness.mjs';

let run;
let journal;
const entries = '[{"kind":"PowerPlan","old_guid":"381b4222-f694-41f0-9685-ff5bb260df2e"}]';

before(async () => {
  const machine = makeMachine();
  const folders = JSON.parse(fs.readFileSync(path.join(machine, 'machine.json'), 'utf8')).known_folders;
  const norvikData = path.join(folders.roaming_app_data, 'Norvik');
  fs.mkdirSync(norvikData, { recursive: true });
  journal = path.join(norvikData, 'journal.json');
  fs.writeFileSync(journal, entries);
  // The revert's powercfg hangs, up to the tools' one-minute limit.
  winsimRun(machine, ['set', 'faults', JSON.stringify({ tool_faults: [{ tool: 'powercfg', args: ['/setactive'], effect: 'hang' }] })]);
  run = await launch({ machine, dataHome: tempDir() }); // the page has loaded
});
after(async () => { await run?.quit(); });

// A process that has ended (or is only waiting to be reaped).
function ended(pid) {
  try { return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].startsWith('Z'); } catch { return true; }
}

test('the page says the last boost is being restored, and closing ends the tool and the program', async () => {
  const d = run.driver;
  const sub = () => d.executeScript("return document.querySelector('.sub')?.textContent.trim()");
  assert.equal(await waitFor(async () => (await sub()) === "Restoring the last session's boost…"), true);
  assert.equal(await d.executeScript("return document.querySelector('.dial').disabled"), true);
  const pid = run.programPid();
  // The program's own hung tool: its arguments hold "/setactive".
  const hung = () => descendants(pid, (p) => p.args.includes('/setactive'));
  const tools = await waitFor(() => hung().length > 0 && hung());
  assert.ok(tools, 'the revert ran no powercfg');
  x11('close', pid);
  // Well within the minute the tool would hang.
  assert.equal(await waitFor(() => ended(pid), 10000), true, 'the program still runs');
  assert.equal(await waitFor(() => tools.every(ended), 5000), true, 'the hung tool still runs');
  assert.equal(fs.readFileSync(journal, 'utf8'), entries);
});
