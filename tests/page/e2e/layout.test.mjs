// The page at the window's default and smallest sizes: outcomes in view and
// over no control, equal benchmark columns without overflow, aligned preset
// buttons, no sideways shift when a tab scrolls, focus rings and checkboxes
// that show.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  launch, makeMachine, tempDir, winsimRun, sleep,
  text, exists, clickByText, openTab, until, untilText, screenshot,
} from './page_harness.mjs';

const ADAPTERS = 'HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}';
let run;

before(async () => {
  const machine = makeMachine();
  winsimRun(machine, ['reg', 'delete', ADAPTERS]); // Auto-tune then fails
  run = await launch({ machine, dataHome: tempDir() });
});

after(async () => { await run?.quit(); });

// Sets the window's inner size (there is no window frame under Xvfb).
async function resize(d, width, height) {
  await d.manage().window().setRect({ width, height });
  await until(`the window at ${width}x${height}`, () => d.executeScript(
    'return innerWidth === arguments[0] && innerHeight === arguments[1]', width, height));
  await sleep(100); // layout of the new size
}

const rects = (d, css) => d.executeScript(`return [...document.querySelectorAll(arguments[0])].map((e) => {
  const r = e.getBoundingClientRect();
  return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width };
});`, css);

// Elements of the main area that reach beyond their card or the area itself.
const overflowing = (d) => d.executeScript(`const main = document.querySelector('main');
  const out = [];
  if (main.scrollWidth > main.clientWidth) out.push('main ' + main.scrollWidth + ' > ' + main.clientWidth);
  for (const card of main.querySelectorAll('.card')) {
    const c = card.getBoundingClientRect();
    for (const e of card.querySelectorAll('*')) {
      const r = e.getBoundingClientRect();
      if (r.width > 0 && (r.left < c.left - 0.5 || r.right > c.right + 0.5)) {
        out.push((e.className.baseVal ?? e.className) + ' ' + e.textContent.trim().slice(0, 30));
      }
    }
  }
  return out;`);

// The message line's box, whether the window shows it whole, and the
// controls of the main area whose shown part (with its 4 px focus ring)
// it covers.
const coveredByMessage = (d) => d.executeScript(`const msg = document.querySelector('.msg').getBoundingClientRect();
  const main = document.querySelector('main').getBoundingClientRect();
  const covered = [];
  for (const e of document.querySelectorAll('main button, main input, main a, main label')) {
    const r = e.getBoundingClientRect();
    const top = Math.max(r.top - 4, main.top), bottom = Math.min(r.bottom + 4, main.bottom);
    const left = Math.max(r.left - 4, main.left), right = Math.min(r.right + 4, main.right);
    if (top >= bottom || left >= right) continue;
    if (top < msg.bottom && bottom > msg.top && left < msg.right && right > msg.left) {
      covered.push(e.textContent.trim().slice(0, 30) || e.className);
    }
  }
  return { covered, shown: msg.height > 0 && msg.top >= 0 && msg.bottom <= innerHeight && msg.left >= main.left };`);

test('the message line covers no control at any size or scroll position', async () => {
  const d = run.driver;
  await openTab(d, 'Setup');
  for (const [width, height] of [[1120, 720], [940, 600], [1600, 900]]) {
    await resize(d, width, height);
    await d.executeScript("document.querySelector('main').scrollTop = 0");
    await until('the first scan', async () => (await text(d, '.autocard .btn')) === 'Auto-tune'
      && !(await d.executeScript("return document.querySelector('.autocard .btn').disabled")));
    await clickByText(d, '.autocard .btn', 'Auto-tune');
    await untilText(d, '.msg', 'Could not read GPU VRAM');
    const range = await d.executeScript("const m = document.querySelector('main'); return m.scrollHeight - m.clientHeight");
    assert.ok(range > 0, `the Setup tab scrolls at ${width}x${height}`);
    for (const at of [0, Math.round(range / 3), Math.round((2 * range) / 3), range]) {
      await d.executeScript("document.querySelector('main').scrollTop = arguments[0]", at);
      assert.deepEqual(await coveredByMessage(d), { covered: [], shown: true }, `${width}x${height}, scrolled ${at}`);
    }
    await screenshot(d, `setup-message-${width}`);
  }
  await resize(d, 1120, 720);
  await d.executeScript("document.querySelector('main').scrollTop = 0");
});

test('at 940 x 600 the benchmark columns are equal and nothing overflows, also while recording', async () => {
  const d = run.driver;
  await resize(d, 940, 600);
  await openTab(d, 'Monitor');
  const widths = (await rects(d, '.bgrid .bcard')).map((r) => r.width);
  assert.equal(widths.length, 3);
  assert.ok(Math.max(...widths) - Math.min(...widths) <= 2, `columns ${widths}`);
  assert.deepEqual(await overflowing(d), []);
  // The longest label a record button shows; the labels keep to one line.
  await d.executeScript(`const b = document.querySelector('.bcard .btn');
    b.lastChild.textContent = ' Recording 30s…';`);
  assert.deepEqual(await overflowing(d), []);
  assert.deepEqual(await d.executeScript(`const line = (b) => { const r = document.createRange(); r.selectNodeContents(b.lastChild);
      return new Set([...r.getClientRects()].map((x) => Math.round(x.top))).size; };
    return [...document.querySelectorAll('.bcard .btn')].map((b) => [b.textContent.trim(), line(b)]);`),
  [['Recording 30s…', 1], ['Record boosted', 1]]);
  await screenshot(d, 'monitor-940');

  await openTab(d, 'Setup');
  await until('the preset cards', async () => (await rects(d, '.pcard')).length === 3);
  const presets = (await rects(d, '.pcard')).map((r) => r.width);
  assert.ok(Math.max(...presets) - Math.min(...presets) <= 2, `preset columns ${presets}`);
  assert.deepEqual(await overflowing(d), []);
});

test('the preset cards\' Apply buttons line up at every width', async () => {
  const d = run.driver;
  await openTab(d, 'Setup');
  for (const width of [940, 1000, 1120, 1300, 1600]) {
    await resize(d, width, 720);
    const tops = (await rects(d, '.pcard .btn')).map((r) => r.top);
    assert.equal(tops.length, 3);
    assert.ok(Math.max(...tops) - Math.min(...tops) <= 0.5, `at ${width}: ${tops}`);
  }
  await resize(d, 1120, 720);
});

test('the content does not shift when a tab scrolls, and the chart caption has a backing', async () => {
  const d = run.driver;
  await resize(d, 1120, 720);
  await openTab(d, 'Boost');
  const scrolls = () => d.executeScript("const m = document.querySelector('main'); return m.scrollHeight > m.clientHeight");
  assert.equal(await scrolls(), false);
  const [boostHead] = await rects(d, '.head');
  await openTab(d, 'Setup');
  await until('the scan', async () => (await rects(d, '.pcard')).length === 3);
  await until('the Setup tab to scroll', scrolls);
  const [setupHead] = await rects(d, '.head');
  assert.deepEqual([setupHead.left, setupHead.right], [boostHead.left, boostHead.right]);

  await openTab(d, 'Monitor');
  const caption = await d.executeScript("return getComputedStyle(document.querySelector('.chart .cl')).backgroundColor");
  assert.notEqual(caption, 'rgba(0, 0, 0, 0)');
});

test('keyboard focus shows an accent ring that follows the control; a click shows none', async () => {
  const d = run.driver;
  await openTab(d, 'Boost');
  await untilText(d, '.hintline', 'PRESS TO ENGAGE', 30000);
  const ring = () => d.executeScript(`const e = document.activeElement, s = getComputedStyle(e);
    return { cls: e.className.split(' ')[0], style: s.outlineStyle, color: s.outlineColor, radius: s.borderTopLeftRadius };`);
  // Tab from the start of the page: the three navigation items, then the dial.
  await d.executeScript('document.activeElement.blur()');
  const tab = () => d.actions().sendKeys('\uE004').perform();
  for (let i = 0; i < 4; i++) await tab();
  assert.deepEqual(await ring(), { cls: 'dial', style: 'solid', color: 'rgb(53, 224, 255)', radius: '50%' });
  await screenshot(d, 'boost-dial-focus');
  await tab();
  assert.deepEqual(await ring(), { cls: 'sw', style: 'solid', color: 'rgb(53, 224, 255)', radius: '999px' });

  await clickByText(d, 'nav .nitem', 'Setup');
  const clicked = await ring();
  assert.equal(clicked.cls, 'nitem');
  assert.equal(clicked.style, 'none');
});

test('cache checkboxes are drawn in the page\'s colours, ticked or not', async () => {
  const d = run.driver;
  await openTab(d, 'Setup');
  await until('the cache rows', async () => (await rects(d, '.crow input')).length > 0);
  const boxes = await d.executeScript(`return [...document.querySelectorAll('.crow input')].map((b) => {
    const s = getComputedStyle(b);
    return [b.checked, s.backgroundColor, s.borderTopColor, b.getBoundingClientRect().width];
  });`);
  const ticked = boxes.find(([checked]) => checked);
  const unticked = boxes.find(([checked]) => !checked);
  assert.deepEqual(ticked.slice(1), ['rgb(53, 224, 255)', 'rgb(53, 224, 255)', 16]);
  assert.deepEqual(unticked.slice(1), ['rgb(13, 17, 25)', 'rgba(120, 150, 190, 0.2)', 16]);
  await d.executeScript("document.querySelector('.crow').scrollIntoView({ block: 'center' })");
  await screenshot(d, 'setup-checkboxes');
});

// The WCAG 2 contrast of each shown element matching `css`, from the page's
// computed colours: its text colour against every colour of the backdrop it
// is drawn on (the nearest opaque background colour or gradient stops, with
// translucent backgrounds above them blended in). Text inside a dimmed
// (disabled) row is left out.
const contrasts = (d, css) => d.executeScript(`
  const parse = (t) => { const m = t.match(/rgba?\\(([^)]+)\\)/); if (!m) return null;
    const [r, g, b, a = 1] = m[1].split(',').map(Number); return [r, g, b, a]; };
  const colours = (t) => (t.match(/rgba?\\([^)]+\\)/g) || []).map(parse);
  const lin = (c) => { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
  const lum = ([r, g, b]) => 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  const over = ([r, g, b, a], [R, G, B]) => [r * a + R * (1 - a), g * a + G * (1 - a), b * a + B * (1 - a), 1];
  const out = [];
  for (const e of document.querySelectorAll(arguments[0])) {
    if (e.getClientRects().length === 0 || e.textContent.trim() === '') continue;
    let dimmed = false;
    const layers = [];
    let base = null;
    for (let n = e; n && !base; n = n.parentElement) {
      const s = getComputedStyle(n);
      if (Number(s.opacity) < 1) dimmed = true;
      const own = [parse(s.backgroundColor), ...colours(s.backgroundImage)].filter((c) => c && c[3] > 0);
      const opaque = own.filter((c) => c[3] === 1);
      if (opaque.length > 0) base = opaque;
      else layers.push(...own);
    }
    if (dimmed) continue;
    const fg = parse(getComputedStyle(e).color);
    const ratios = (base || [[0, 0, 0, 1]]).map((b) => {
      const bg = layers.reduceRight((acc, layer) => over(layer, acc), b);
      const [hi, lo] = [lum(fg), lum(bg)].sort((x, y) => y - x);
      return (hi + 0.05) / (lo + 0.05);
    });
    out.push([e.textContent.trim().slice(0, 24), Math.round(Math.min(...ratios) * 100) / 100]);
  }
  return out;`, css);

test('headings, figure labels and detail text reach 4.5:1 against their background', async () => {
  const d = run.driver;
  const seen = [];
  const check = async (tab, css, ready) => {
    await openTab(d, tab);
    await until(`${css} on ${tab}`, ready);
    const found = await contrasts(d, css);
    assert.ok(found.length > 0, `no ${css} on ${tab}`);
    seen.push(...found.map(([what, ratio]) => [tab, what, ratio]));
  };
  await check('Boost', '.shead, .hintline', () => text(d, '.hintline'));
  await check('Setup', '.shead, .cp, .dim2', () => exists(d, '.cp'));
  await check('Monitor', '.shead, .fl, .chart .cl', () => exists(d, '.fl'));
  const low = seen.filter(([, , ratio]) => ratio < 4.5);
  console.log(`lowest contrast ${Math.min(...seen.map(([, , r]) => r))}:1 over ${seen.length} texts`);
  assert.deepEqual(low, []);
});
