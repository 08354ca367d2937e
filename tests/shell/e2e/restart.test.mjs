// What outlives one run of the program: the page's local storage, and a
// boost left on by a killed program, which the next start reverts.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, tempDir, invoke, waitFor } from './harness.mjs';

function machineWith(flags) {
  const root = path.join(tempDir(), 'machine');
  execFileSync(process.env.NORVIK_WINSIM, ['init', ...flags, root]);
  return root;
}

const dataFolder = (machine) =>
  path.join(JSON.parse(fs.readFileSync(path.join(machine, 'machine.json'), 'utf8')).env.APPDATA, 'Norvik');
const activePlan = (machine) => JSON.parse(fs.readFileSync(path.join(machine, 'power.json'), 'utf8')).active;

test('local storage written in one run is read in the next', async () => {
  const machine = machineWith(['--demo']);
  const dataHome = tempDir();
  const value = JSON.stringify({ avg: 143, low: 97, at: Date.now() });
  const first = await launch({ machine, dataHome });
  await first.driver.executeScript('localStorage.setItem("bench_a", arguments[0]);', value);
  await first.quit();
  const second = await launch({ machine, dataHome });
  try {
    assert.equal(await second.driver.executeScript('return localStorage.getItem("bench_a")'), value);
  } finally {
    await second.quit();
  }
  // Another data folder starts empty.
  const other = await launch({ machine, dataHome: tempDir() });
  try {
    assert.equal(await other.driver.executeScript('return localStorage.getItem("bench_a")'), null);
  } finally {
    await other.quit();
  }
});

test('a boost left on by a killed program is reverted before the first command is answered', async (t) => {
  const machine = machineWith(['--demo', '--admin']);
  const dataHome = tempDir();
  const planBefore = activePlan(machine);
  const journal = path.join(dataFolder(machine), 'journal.json');

  const first = await launch({ machine, dataHome });
  const on = await invoke(first.driver, 'boost_on', {});
  if (!on.ok && on.error === 'not available yet') {
    await first.quit();
    t.skip('the boost engine is not built yet');
    return;
  }
  assert.equal(on.ok, true, JSON.stringify(on));
  assert.ok(fs.existsSync(journal), 'boost_on wrote no journal');
  assert.notEqual(activePlan(machine), planBefore);
  process.kill(first.programPid(), 'SIGKILL');
  await first.quit();
  assert.ok(fs.existsSync(journal), 'the journal must outlive the killed program');

  const second = await launch({ machine, dataHome });
  try {
    const status = await invoke(second.driver, 'boost_status', {});
    assert.equal(status.ok, true, JSON.stringify(status));
    assert.equal(status.value.active, false);
    assert.equal(fs.existsSync(journal), false);
    assert.equal(activePlan(machine), planBefore);
  } finally {
    await second.quit();
  }
});
