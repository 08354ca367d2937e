// The window: its size, its minimum size, its colour before the page paints.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, makeMachine, tempDir, invoke, sleep } from './harness.mjs';

let run;

before(async () => { run = await launch({ machine: makeMachine(), dataHome: tempDir() }); });
after(async () => { await run?.quit(); });

test('the window opens at 1120 x 720', async () => {
  const rect = await run.driver.manage().window().getRect();
  assert.equal(rect.width, 1120);
  assert.equal(rect.height, 720);
  const inner = await run.driver.executeScript('return [window.innerWidth, window.innerHeight]');
  assert.deepEqual(inner, [1120, 720]);
  assert.deepEqual(await invoke(run.driver, 'plugin:window|inner_size', {}),
    { ok: true, value: { width: 1120, height: 720 } });
});

test('the window cannot be made smaller than 940 x 600, and can grow', async () => {
  const win = run.driver.manage().window();
  await win.setRect({ width: 500, height: 300 });
  const small = await win.getRect();
  assert.equal(small.width, 940);
  assert.equal(small.height, 600);
  await win.setRect({ width: 1500, height: 950 });
  const big = await win.getRect();
  assert.equal(big.width, 1500);
  assert.equal(big.height, 950);
});

test('the web view is dark before the page paints', async () => {
  // An empty, unstyled document shows the view's own background.
  const shot = await run.driver.executeScript(`
    document.querySelectorAll('link[rel=stylesheet], style').forEach((e) => e.remove());
    document.documentElement.style.background = 'transparent';
    document.body.style.background = 'transparent';
    document.body.innerHTML = '';
    return getComputedStyle(document.body).backgroundColor;`);
  assert.equal(shot, 'rgba(0, 0, 0, 0)');
  // The view repaints on its own time; white would mean no background was set.
  let seen = '';
  for (let i = 0; i < 20 && seen !== '0c1018'; i++) {
    await sleep(250);
    seen = pixelAt(Buffer.from(await run.driver.takeScreenshot(), 'base64'), 10, 10);
  }
  assert.equal(seen, '0c1018');
});

test('toggling maximize is admitted', async () => {
  assert.deepEqual(await invoke(run.driver, 'plugin:window|toggle_maximize', {}), { ok: true, value: null });
});

// The colour of one pixel of a PNG screenshot (8-bit RGB or RGBA, no interlace).
import zlib from 'node:zlib';
function pixelAt(png, x, y) {
  let pos = 8;
  let width = 0, channels = 0;
  const idat = [];
  while (pos < png.length) {
    const len = png.readUInt32BE(pos);
    const type = png.toString('ascii', pos + 4, pos + 8);
    const data = png.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = [];
  let prev = Buffer.alloc(stride);
  for (let r = 0; r <= y; r++) {
    const filter = raw[r * (stride + 1)];
    const line = Buffer.from(raw.subarray(r * (stride + 1) + 1, (r + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const add = [0, a, b, (a + b) >> 1, paeth][filter];
      line[i] = (line[i] + add) & 255;
    }
    rows.push(line);
    prev = line;
  }
  const px = rows[y].subarray(x * channels, x * channels + 3);
  return px.toString('hex');
}
