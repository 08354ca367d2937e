// Pictures of the real window for the README: Boost active, Setup after a
// preset, Monitor with a chart. Run from the tree's root after ./dev build:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node tests/page/readme_screenshots.mjs
// It writes docs/screenshots/{boost,setup,monitor}.png.

import fs from 'node:fs';
import path from 'node:path';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
process.env.NORVIK_WEB_DIR ??= path.join(root, 'web');
process.env.NORVIK_PROGRAM ??= path.join(root, 'build/dev/src/shell/norvik');
process.env.NORVIK_WINSIM ??= path.join(root, 'build/dev/winsim');
const out = path.join(root, 'docs/screenshots');

const h = await import('./e2e/page_harness.mjs');
const FIVEM = 'FiveM_GTAProcess.exe';

async function save(driver, name) {
  await h.sleep(300); // transitions settle
  fs.writeFileSync(path.join(out, `${name}.png`), await driver.takeScreenshot(), 'base64');
  console.log(`docs/screenshots/${name}.png`);
}

const machine = path.join(h.tempDir('norvik-screens-'), 'pc');
const { execFileSync } = await import('node:child_process');
execFileSync(h.winsim, ['init', '--demo', '--admin', machine]);
h.winsimRun(machine, ['proc', 'start', FIVEM, '--fps', '144']);
fs.mkdirSync(out, { recursive: true });
const run = await h.launch({ machine, dataHome: h.tempDir() });
const d = run.driver;
try {
  await d.manage().window().setRect({ width: 1120, height: 720 });
  await h.untilText(d, '.hintline', 'PRESS TO ENGAGE', 30000);
  await h.click(d, '.dial');
  await h.untilText(d, '.dial .txt', 'ACTIVE', 15000);
  await h.sleep(2000); // the fill arc has grown
  await save(d, 'boost');

  await h.openTab(d, 'Setup');
  await h.until('the first scan', () => h.exists(d, '.banner'));
  await h.clickByText(d, '.pcard .btn', 'Apply');
  await h.until('the notice', async () => /^Applied/.test(await h.text(d, '.msg') ?? ''));
  await h.until('the rescan', () => d.executeScript(
    "return ![...document.querySelectorAll('.btn')].some((b) => /…$/.test(b.textContent.trim()))"));
  await d.actions().move({ x: 100, y: 600 }).perform(); // no hover look on the button
  await save(d, 'setup');

  await h.openTab(d, 'Monitor');
  await h.clickByText(d, '.head .btn.solid', 'Start monitoring');
  await h.untilText(d, '.head .btn', 'Stop', 4000);
  await h.sleep(4000); // a few seconds of frame times
  await save(d, 'monitor');
  await h.clickByText(d, '.head .btn', 'Stop');

  await h.openTab(d, 'Boost');
  await h.click(d, '.dial');
  await h.untilText(d, '.dial .txt', 'BOOST', 15000);
} finally {
  await run.quit();
  h.winsimRun(machine, ['proc', 'stop', FIVEM]);
}
