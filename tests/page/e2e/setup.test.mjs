// The Setup tab in the real window on a demo machine: banner, presets with
// their notices and active cards, Auto-tune, cache cleanup, tweak switches,
// the RAM disk, and "Restore originals" through the confirmation dialog.
// Then a machine without FiveM and without ImDisk.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import {
  launch, makeMachine, tempDir, invoke, winsim, winsimRun, sleep, readIfExists, waitFor,
  text, texts, exists, hasClass, isDisabled, click, clickByText, openTab, until, untilText, screenshot, scrollMain,
} from './page_harness.mjs';

let run;
let machine;
let appDir;
let citizen;

const fileCount = (dir) => fs.readdirSync(dir, { recursive: true }).filter((f) => fs.statSync(path.join(dir, f)).isFile()).length;

// The notice or error line, once it reads something.
const messageOf = (d) => until('a message', () => text(d, '.msg'), 15000);

async function waitIdle(d) {
  await until('no action running', () => d.executeScript(
    `return ![...document.querySelectorAll('.btn')].some((b) => /…$/.test(b.textContent.trim()))`), 15000);
}

before(async () => {
  machine = makeMachine();
  appDir = path.join(machine, 'drives/C/Users/me/AppData/Local/FiveM/FiveM.app');
  citizen = path.join(machine, 'drives/C/Users/me/AppData/Roaming/CitizenFX');
  // An empty cache starts unselected.
  for (const f of fs.readdirSync(path.join(appDir, 'logs'))) {
    fs.rmSync(path.join(appDir, 'logs', f), { recursive: true });
  }
  run = await launch({ machine, dataHome: tempDir() });
  await openTab(run.driver, 'Setup');
  await until('the first scan', () => exists(run.driver, '.banner'));
});

after(async () => { await run?.quit(); });

test('the banner, Auto-tune text and RAM disk section follow the scan', async () => {
  const d = run.driver;
  assert.equal(await text(d, '.banner'), `FiveM detected — ${appDir} settings: citizenfx`);
  assert.equal(await hasClass(d, '.banner', 'ok'), true);
  assert.equal(await text(d, '.banner .pill'), 'settings: citizenfx');
  assert.equal(await text(d, '.autocard p'),
    'Reads your GPU and sets the texture streaming budget that fits it — the biggest FPS-per-effort win on modded servers. 8 GB VRAM detected');
  assert.deepEqual(await texts(d, '.shead.sect'),
    ['Auto-tune', 'RAM disk cache experimental', 'Graphics preset', 'Cache cleanup', 'Windows tweaks']);
  assert.equal(await exists(d, '.warnr'), false); // ImDisk is installed
  assert.deepEqual(await texts(d, '.pcard h3'), ['Potato', 'Balanced', 'Quality']);
  await screenshot(d, 'setup-top');
});

test('presets and Auto-tune report their changes and mark their card active', async () => {
  const d = run.driver;
  const settings = path.join(citizen, 'gta5_settings.xml');
  // Where the cards' texts stand; a card turning active moves none of them.
  const textTops = () => d.executeScript(`return [...document.querySelectorAll('.pcard h3, .pcard p, .autocard h3, .autocard p')]
    .map((e) => e.getBoundingClientRect().top)`);
  const tops = await textTops();
  await clickByText(d, '.pcard .btn', 'Apply'); // Potato, the first
  await waitIdle(d);
  assert.match(await messageOf(d), /^Applied — \d+ settings changed, originals backed up\.$/);
  assert.equal(await hasClass(d, '.msg', 'okmsg'), true);
  assert.deepEqual(await texts(d, '.pcard.active h3'), ['Potato']);
  assert.equal(await text(d, '.pcard.active .pill.acc'), 'ACTIVE');
  assert.deepEqual(await textTops(), tops);
  assert.match(fs.readFileSync(settings, 'utf8'), /<ShadowQuality value="0"/);

  const balanced = (await d.findElements({ css: '.pcard .btn' }))[1];
  await balanced.click();
  await waitIdle(d);
  const changed = (await invoke(d, 'apply_preset', { id: 'balanced' })).value.changed.length;
  assert.equal(changed, 0, 'a second apply changes nothing');
  assert.match(await text(d, '.msg'), /^Applied — \d+ settings changed\.$/); // no second backup
  assert.deepEqual(await texts(d, '.pcard.active h3'), ['Balanced']);

  await clickByText(d, '.autocard .btn', 'Auto-tune');
  await waitIdle(d);
  assert.equal(await text(d, '.msg'), 'Applied — 3 settings changed.');
  assert.equal(await hasClass(d, '.autocard', 'active'), true);
  assert.equal(await text(d, '.autocard .ptop .pill'), 'ACTIVE');
  assert.deepEqual(await textTops(), tops);
  assert.deepEqual(await texts(d, '.pcard.active h3'), []);
});

test('Enter on Auto-tune keeps it focusable and focused while it runs, marked busy', async () => {
  const d = run.driver;
  await waitIdle(d);
  // Every state the button goes through, as it changes.
  await d.executeScript(`const b = document.querySelector('.autocard .btn');
    document.querySelector('main').scrollTop = 0;
    window.__states = [];
    new MutationObserver(() => window.__states.push([b.textContent.trim(), b.disabled, b.getAttribute('aria-busy'),
      document.activeElement === b])).observe(b, { attributes: true, childList: true, subtree: true, characterData: true });
    b.focus();`);
  await d.actions().sendKeys('\uE007').perform();
  await until('the notice', async () => (await text(d, '.msg')) === 'Applied — 0 settings changed.');
  await waitIdle(d); // the notice comes before the rescan that ends the run
  const states = await d.executeScript('return window.__states');
  const running = states.filter(([label]) => label === 'Tuning…');
  assert.ok(running.length > 0, JSON.stringify(states));
  const seen = JSON.stringify(states);
  assert.deepEqual(new Set(running.map((s) => JSON.stringify(s))), new Set([JSON.stringify(['Tuning…', false, 'true', true])]), seen);
  assert.deepEqual(states.at(-1), ['Auto-tune', false, null, true], seen);
});

test('cache cleanup sends the selected safe caches and unticks what it emptied', async () => {
  const d = run.driver;
  const rows = () => d.executeScript(`return [...document.querySelectorAll('.crow')].map((r) => ({
    label: r.querySelector('.cl').textContent, checked: r.querySelector('input').checked,
    disabled: r.querySelector('input').disabled, size: r.querySelector('.cs').textContent,
    protected: r.querySelector('.pill')?.textContent ?? null, dis: r.classList.contains('dis') }))`);
  const before = await rows();
  assert.deepEqual(before.map((r) => [r.label, r.checked, r.disabled, r.protected, r.dis]), [
    ['Server cache', true, false, null, false],
    ['Server cache (priv)', true, false, null, false],
    ['NUI browser cache', true, false, null, false],
    ['Misc cache', true, false, null, false],
    ['Crash dumps', true, false, null, false],
    ['Logs', false, false, null, false],
    ['Game storage (protected)', false, true, 'protected', true],
  ]);
  assert.equal(before[5].size, '0 B');

  // Untick "Crash dumps" by a click on its row's label text.
  await clickByText(d, '.crow .cl', 'Crash dumps');
  await clickByText(d, '.cfoot .btn', 'Clean selected');
  await waitIdle(d);
  assert.equal(await text(d, '.msg'), 'Cleaned 4 locations — 22 KB freed.');
  const after = await rows();
  assert.deepEqual(after.map((r) => [r.label, r.checked, r.size]), [
    ['Server cache', false, '0 B'],
    ['Server cache (priv)', false, '0 B'],
    ['NUI browser cache', false, '0 B'],
    ['Misc cache', false, '0 B'],
    ['Crash dumps', false, before[4].size],
    ['Logs', false, '0 B'],
    ['Game storage (protected)', false, before[6].size],
  ]);
  // A second press has nothing to free: no second success of nothing.
  assert.equal(await isDisabled(d, '.cfoot .btn'), true);
  await clickByText(d, '.cfoot .btn', 'Clean selected');
  await sleep(300);
  assert.equal(await text(d, '.msg'), 'Cleaned 4 locations — 22 KB freed.');
  assert.equal(fileCount(path.join(appDir, 'data/server-cache')), 0);
  assert.ok(fileCount(path.join(appDir, 'crashes')) > 0);
  assert.ok(fileCount(path.join(appDir, 'data/game-storage')) > 0);
  // Each cut-off path can be read whole from its tooltip.
  assert.deepEqual(await d.executeScript(`return [...document.querySelectorAll('.crow .cp')]
    .filter((p) => p.title !== p.textContent).length`), 0);
  await scrollMain(d, true);
  await screenshot(d, 'setup-bottom');
  await scrollMain(d, false);
});

test('with nothing selected, Clean selected cannot run', async () => {
  const d = run.driver;
  const ticked = () => d.executeScript(`return [...document.querySelectorAll('.crow input')]
    .filter((b) => b.checked).map((b) => b.closest('.crow').querySelector('.cl').textContent)`);
  for (const label of await ticked()) await clickByText(d, '.crow .cl', label);
  assert.deepEqual(await ticked(), []);
  assert.equal(await isDisabled(d, '.cfoot .btn'), true);
  await clickByText(d, '.cfoot .btn', 'Clean selected');
  assert.equal(await text(d, '.msg'), 'Cleaned 4 locations — 22 KB freed.', 'the last outcome stays');
  // Ticking one makes it available again.
  await clickByText(d, '.crow .cl', 'Logs');
  assert.equal(await isDisabled(d, '.cfoot .btn'), false);
  await clickByText(d, '.crow .cl', 'Logs');
});

test('tweak switches write the registry and show what the scan reads back', async () => {
  const d = run.driver;
  const dvr = () => winsimRun(machine, ['reg', 'get', 'HKCU\\System\\GameConfigStore', 'GameDVR_Enabled']);
  const states = () => d.executeScript(`return [...document.querySelectorAll('.trow')].map((r) => [
    r.querySelector('.cl').textContent, r.querySelector('.sw') ? (r.querySelector('.sw').classList.contains('on') ? 'sw on' : 'sw off')
      : r.querySelector('.pill').textContent])`);
  assert.deepEqual(await states(), [
    ['Game DVR off', 'sw off'], ['Windows Game Mode', 'sw on'], ['High-performance GPU for FiveM', 'sw off'],
    ['Hardware GPU scheduling (info)', 'ON'],
  ]);
  await click(d, '.trow .sw[aria-label="Game DVR off"]');
  await until('Game DVR off switched on', () => hasClass(d, '.trow .sw[aria-label="Game DVR off"]', 'on'));
  assert.match(dvr(), /REG_DWORD.*\b0\b/);
  await click(d, '.trow .sw[aria-label="Game DVR off"]');
  await until('Game DVR off switched off', async () =>
    (await hasClass(d, '.trow .sw[aria-label="Game DVR off"]', 'on')) === false);
  assert.doesNotMatch(dvr(), /REG_DWORD\s+0\b/);
  assert.equal(await text(d, '.msg'), '');
});

test('the RAM disk goes on and off', async () => {
  const d = run.driver;
  const serverCache = path.join(appDir, 'data/server-cache');
  await clickByText(d, '.autocard .btn', 'Enable');
  await waitIdle(d);
  assert.equal(await text(d, '.msg'), 'RAM disk cache enabled. Restart FiveM to fill it.');
  const ramPill = () => d.executeScript(`const card = document.querySelectorAll('.autocard')[1];
    return card.classList.contains('active') ? card.querySelector('.ptop .pill')?.textContent ?? '' : null;`);
  assert.equal(await ramPill(), 'ACTIVE · R:');
  assert.ok(fs.lstatSync(serverCache).isSymbolicLink());
  assert.ok(fs.existsSync(path.join(machine, 'drives/R')));
  await d.executeScript("document.querySelectorAll('.autocard')[1].scrollIntoView({ block: 'center' })");
  await screenshot(d, 'setup-ramdisk');

  await clickByText(d, '.autocard .btn', 'Disable');
  await waitIdle(d);
  assert.equal(await text(d, '.msg'), 'RAM disk cache disabled. Cache restored to your drive.');
  assert.equal(await ramPill(), null);
  assert.ok(fs.lstatSync(serverCache).isDirectory());
});

test('"Restore originals" asks first, then brings the first copies back', async () => {
  const d = run.driver;
  const backupDir = path.join(machine, 'drives/C/Users/me/AppData/Roaming/Norvik/backup');
  const manifest = JSON.parse(fs.readFileSync(path.join(backupDir, 'manifest.json'), 'utf8'));
  const originals = Object.fromEntries(Object.entries(manifest).map(([file, copy]) =>
    [file, fs.readFileSync(path.join(backupDir, copy), 'utf8')]));
  assert.equal(Object.keys(originals).length, 2);
  const settings = path.join(citizen, 'gta5_settings.xml');
  assert.notEqual(fs.readFileSync(settings, 'utf8'), originals[settings]);

  await clickByText(d, '.head .btn.ghost', 'Restore originals');
  let alert = await until('the confirmation dialog', () => d.switchTo().alert().catch(() => null));
  assert.equal(await alert.getText(), 'Restore your original FiveM settings from backup?');
  await alert.dismiss();
  await sleep(300);
  assert.equal(await text(d, '.msg'), 'RAM disk cache disabled. Cache restored to your drive.'); // unchanged
  assert.notEqual(fs.readFileSync(settings, 'utf8'), originals[settings]);

  await clickByText(d, '.head .btn.ghost', 'Restore originals');
  alert = await until('the confirmation dialog', () => d.switchTo().alert().catch(() => null));
  await alert.accept();
  await untilText(d, '.msg', 'Restored 2 original file(s).');
  for (const [file, content] of Object.entries(originals)) assert.equal(fs.readFileSync(file, 'utf8'), content);
});

test('without FiveM and ImDisk: a warning banner, every apply disabled, the install link opens outside', async () => {
  const root = path.join(tempDir(), 'bare');
  execFileSync(winsim, ['init', '--no-imdisk', root]);
  const dir = tempDir();
  const openerLog = path.join(dir, 'opened.txt');
  const opener = path.join(dir, 'opener.sh');
  fs.writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openerLog}'\n`);
  fs.chmodSync(opener, 0o755);
  const bare = await launch({ machine: root, dataHome: tempDir(), env: { NORVIK_URL_OPENER: opener } });
  try {
    const d = bare.driver;
    await openTab(d, 'Setup');
    await until('the first scan', () => exists(d, '.banner'));
    assert.equal(await text(d, '.banner'), 'FiveM installation not found. Start FiveM once, then reopen this tab.');
    assert.equal(await hasClass(d, '.banner', 'warn'), true);
    await until('the RAM disk status', () => exists(d, '.warnr'));
    assert.equal(await text(d, '.warnr'), 'Needs the free ImDisk driver. Install ImDisk, then reopen.');
    const buttons = await d.executeScript(`return [...document.querySelectorAll('.btn')].map((b) =>
      [b.textContent.trim(), b.disabled])`);
    assert.deepEqual(buttons, [['Restore originals', false], ['Auto-tune', true], ['Enable', true],
      ['Apply', true], ['Apply', true], ['Apply', true]]);
    assert.equal(await text(d, '.card .dim2'), 'Cache locations appear once the FiveM install is detected.');
    assert.equal(await hasClass(d, '.trow .sw', 'sw'), true); // tweaks still offered
    await screenshot(d, 'setup-no-fivem');

    await click(d, '.warnr a');
    await waitFor(() => readIfExists(openerLog));
    assert.equal(readIfExists(openerLog), 'https://sourceforge.net/projects/imdisk-toolkit/\n');
    assert.match(await d.getCurrentUrl(), /^norvik:\/\/localhost\//);
  } finally {
    await bare.quit();
  }
});
