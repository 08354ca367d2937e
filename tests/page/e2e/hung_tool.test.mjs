// The Boost tab's status poll while tasklist hangs to its time limit on every
// run: polls wait for their answer instead of queueing in the core, so a
// command sent after a minute of it is served within about one limit.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { windowForTests, invoke, sleep, text, untilText } from './page_harness.mjs';

// Longer than the 5 s between polls, so that a poll sent on the clock would
// be sent before the last one was answered.
const LIMIT_MS = 8000;

function setFaults(machine, faults) {
  const file = path.join(machine, 'machine.json');
  const settings = JSON.parse(fs.readFileSync(file, 'utf8'));
  settings.faults = faults;
  fs.writeFileSync(`${file}.tmp`, JSON.stringify(settings));
  fs.renameSync(`${file}.tmp`, file);
}

const session = windowForTests({ ready: (d) => untilText(d, '.hintline', 'PRESS TO ENGAGE', 30000) });

test('a minute of hung tasklist runs leaves one poll at most ahead of a command', async (t) => {
  const d = session.run.driver;
  setFaults(session.machine, { tool_time_limit_ms: LIMIT_MS, tool_faults: [{ tool: 'tasklist', effect: 'hang' }] });
  await sleep(60000);
  const sent = Date.now();
  const answer = await invoke(d, 'monitor_stats');
  const waited = Date.now() - sent;
  t.diagnostic(`monitor_stats waited ${waited} ms`);
  assert.equal(answer.ok, true, JSON.stringify(answer));
  assert.ok(waited < 2 * LIMIT_MS, `monitor_stats waited ${waited} ms behind the polls`);

  // Without the fault the polls are answered at once again.
  setFaults(session.machine, {});
  await sleep(2 * LIMIT_MS);
  const again = Date.now();
  const status = await invoke(d, 'boost_status');
  assert.equal(status.ok, true, JSON.stringify(status));
  assert.ok(Date.now() - again < LIMIT_MS, `boost_status took ${Date.now() - again} ms`);
  assert.equal(await text(d, '.hintline'), 'PRESS TO ENGAGE');
});
