// Helpers for driving the page in the real window, on top of the shell's
// end-to-end harness (program start under WebKitWebDriver, machines).

import { before, after } from 'node:test';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, makeMachine, pollUntil, sleep, tempDir, timeScale, winsim } from '../../shell/e2e/harness.mjs';

export * from '../../shell/e2e/harness.mjs';

export const screenshotDir = process.env.NORVIK_PAGE_SCREENSHOTS
  || path.join(process.env.NORVIK_WEB_DIR, '..', 'build', 'page-screenshots');

// The text an element holds as the page stores it (before upper-casing by
// style), with runs of white space made one blank; null when absent.
export function text(driver, css) {
  return driver.executeScript(`const e = document.querySelector(arguments[0]);
    return e ? e.textContent.replace(/\\s+/g, ' ').trim() : null;`, css);
}

export function texts(driver, css) {
  return driver.executeScript(`return [...document.querySelectorAll(arguments[0])]
    .map((e) => e.textContent.replace(/\\s+/g, ' ').trim());`, css);
}

export function exists(driver, css) {
  return driver.executeScript('return document.querySelector(arguments[0]) !== null', css);
}

export function hasClass(driver, css, name) {
  return driver.executeScript(`const e = document.querySelector(arguments[0]);
    return e ? e.classList.contains(arguments[1]) : null;`, css, name);
}

export function isDisabled(driver, css) {
  return driver.executeScript(`const e = document.querySelector(arguments[0]);
    return e ? e.disabled : null;`, css);
}

// Clicks the first element that matches css and whose text is `label` (or
// holds it, for a longer text), with a real pointer click.
export async function clickByText(driver, css, label) {
  const el = await driver.executeScript(`return [...document.querySelectorAll(arguments[0])]
    .find((e) => e.textContent.replace(/\\s+/g, ' ').trim() === arguments[1]) || null;`, css, label);
  if (!el) throw new Error(`no ${css} reads "${label}"`);
  await el.click();
}

export async function click(driver, css) {
  await driver.findElement({ css }).click();
}

export async function openTab(driver, label) {
  await clickByText(driver, 'nav .nitem', label);
  await sleep(50);
}

// Polls until check() gives a truthy value; throws with `what` past the time
// (grown by the harness's time scale).

export async function until(what, check, ms = 20000) {
  const last = await pollUntil(check, Date.now() + ms * timeScale);
  if (!last) throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
  return last;
}

export function untilText(driver, css, expected, ms) {
  return until(`${css} to read "${expected}"`, async () => (await text(driver, css)) === expected, ms);
}

export async function screenshot(driver, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  await sleep(150); // let transitions settle
  fs.writeFileSync(path.join(screenshotDir, `${name}.png`), await driver.takeScreenshot(), 'base64');
}

// Scrolls the main area to its end (for long tabs), or back to the top.
export function scrollMain(driver, toEnd) {
  return driver.executeScript(`const m = document.querySelector('main');
    m.scrollTop = arguments[0] ? m.scrollHeight : 0;`, toEnd);
}

export const FIVEM = 'FiveM_GTAProcess.exe';

// One window for a test file, on a new demo machine with its own data
// folder: launched before the file's tests (`prepare` is given the machine
// first, `ready` the window's driver once it is up), closed after them, with
// FiveM stopped if a test left it running.
export function windowForTests({ prepare, ready } = {}) {
  const session = { machine: null, dataHome: null, run: null };
  before(async () => {
    session.machine = makeMachine();
    session.dataHome = tempDir();
    prepare?.(session.machine);
    session.run = await launch({ machine: session.machine, dataHome: session.dataHome });
    await ready?.(session.run.driver);
  });
  after(async () => {
    try {
      execFileSync(winsim, ['proc', 'stop', FIVEM], {
        env: { ...process.env, NORVIK_MACHINE: session.machine }, stdio: 'ignore' });
    } catch { /* not running */ }
    await session.run?.quit();
  });
  return session;
}
