// A boost left behind with a damaged journal: the start-up revert keeps the
// journal's bytes in a copy, and the page says so once, naming the copy.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, makeMachine, tempDir, text, until, openTab } from './page_harness.mjs';

let run;
let norvikData;

before(async () => {
  const machine = makeMachine();
  const folders = JSON.parse(fs.readFileSync(path.join(machine, 'machine.json'), 'utf8')).known_folders;
  norvikData = path.join(folders.roaming_app_data, 'Norvik');
  fs.mkdirSync(norvikData, { recursive: true });
  // A journal cut short by one byte, as a crash in the middle of a write of
  // an older version would leave it.
  const journal = '[{"kind":"PowerPlan","old_guid":"381b4222-f694-41f0-9685-ff5bb260df2e"}]';
  fs.writeFileSync(path.join(norvikData, 'journal.json'), journal.slice(0, -1));
  run = await launch({ machine, dataHome: tempDir() });
});

after(async () => { await run?.quit(); });

test('the start-up revert of a damaged journal is said once, with the copy it kept', async () => {
  const d = run.driver;
  const copy = path.join(norvikData, 'journal.damaged-1.json');
  const said = await until('the start-up notice', async () => {
    const line = await text(d, '.msg');
    return line && line.startsWith('At start-up') ? line : null;
  });
  assert.match(said, /journal: damaged; its bytes are kept in .*journal\.damaged-1\.json/);
  assert.equal(fs.existsSync(copy), true);
  assert.equal(fs.existsSync(path.join(norvikData, 'journal.json')), false);

  // Said once: back on the Boost tab after another, the line stays empty.
  await openTab(d, 'Setup');
  await openTab(d, 'Boost');
  await until('the Boost tab polled again', async () => (await text(d, '.hintline')) === 'PRESS TO ENGAGE');
  assert.equal(await text(d, '.msg'), '');
});
