// With the desktop's animations turned off (GTK's gtk-enable-animations,
// which the web view reports as prefers-reduced-motion), the dial's fill is
// drawn whole at once.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, makeMachine, tempDir, click, untilText } from './page_harness.mjs';

let run;

before(async () => {
  const config = tempDir();
  fs.mkdirSync(path.join(config, 'gtk-3.0'));
  fs.writeFileSync(path.join(config, 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-enable-animations=0\n');
  run = await launch({ machine: makeMachine(), dataHome: tempDir(), env: { XDG_CONFIG_HOME: config } });
});

after(async () => { await run?.quit(); });

test('the fill is drawn whole, without the growing animation', async () => {
  const d = run.driver;
  assert.equal(await d.executeScript("return matchMedia('(prefers-reduced-motion: reduce)').matches"), true);
  await untilText(d, '.hintline', 'PRESS TO ENGAGE', 30000);
  await click(d, '.dial');
  await untilText(d, '.dial .txt', 'ACTIVE', 15000);
  const fill = await d.executeScript(`const f = document.querySelector('.dial .fill');
    return [f.getAnimations().length, getComputedStyle(f).strokeDashoffset];`);
  assert.deepEqual(fill, [0, '0px']);
  await click(d, '.dial');
  await untilText(d, '.dial .txt', 'BOOST', 15000);
});
