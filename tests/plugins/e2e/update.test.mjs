// The update through the real window: the page's check against a real HTTPS
// server, the download, signature check and install of a package signed by
// minisign, and the restart of the program.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, makeMachine, tempDir, invoke, readIfExists, waitFor, sleep } from '../../shell/e2e/harness.mjs';

const tlsDir = process.env.NORVIK_TEST_TLS_DIR;

function httpResponse(status, body, type = 'application/octet-stream') {
  const reason = { 200: 'OK', 204: 'No Content' }[status];
  const head = status === 204
    ? `HTTP/1.1 204 ${reason}\r\nConnection: close\r\n\r\n`
    : `HTTP/1.1 ${status} ${reason}\r\nContent-Type: ${type}\r\nContent-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n`;
  return Buffer.concat([Buffer.from(head), Buffer.from(status === 204 ? '' : body)]);
}

// openssl s_server answering GET /NAME with the file NAME of `www` (a whole HTTP response).
async function startServer(www) {
  const log = path.join(www, '..', 'server.log');
  const out = fs.openSync(log, 'a');
  const child = spawn('openssl', ['s_server', '-accept', '127.0.0.1:0', '-cert', path.join(tlsDir, 'server.pem'),
    '-key', path.join(tlsDir, 'server.key'), '-HTTP', '-http_server_binmode'], { cwd: www, stdio: ['ignore', out, out] });
  const port = await waitFor(() => {
    const m = /ACCEPT 127\.0\.0\.1:(\d+)\n/.exec(readIfExists(log) ?? '');
    return m && Number(m[1]);
  }, 10000);
  assert.ok(port, 'the HTTPS server did not start');
  return {
    child, port,
    url: (name) => `https://127.0.0.1:${port}/${name}`,
    serve(name, status, body, type) {
      fs.writeFileSync(path.join(www, name + '.tmp'), httpResponse(status, body, type));
      fs.renameSync(path.join(www, name + '.tmp'), path.join(www, name));
    },
    requests: (name) => ((readIfExists(log) ?? '').match(new RegExp(`^FILE:${name}$`, 'gm')) ?? []).length,
  };
}

let dir, server, run, pid, pkg;
const record = () => path.join(dir, 'installer-ran.txt');

before(async () => {
  dir = tempDir('norvik-update-e2e-');
  const www = path.join(dir, 'www');
  fs.mkdirSync(www);
  server = await startServer(www);

  // A key pair and a package signed with it.
  const pub = path.join(dir, 'key.pub');
  const sec = path.join(dir, 'key.sec');
  execFileSync('minisign', ['-G', '-W', '-f', '-p', pub, '-s', sec], { stdio: 'ignore' });
  pkg = path.join(dir, 'norvik-0.4.0.bin');
  fs.writeFileSync(pkg, `#!/bin/sh\nprintf '%s\\n' "$@" > '${record()}'\n`);
  execFileSync('minisign', ['-S', '-s', sec, '-m', pkg, '-t', 'version:0.4.0'], { stdio: 'ignore' });

  server.serve('norvik-0.4.0.bin', 200, fs.readFileSync(pkg));
  server.serve('latest.json', 200, JSON.stringify({
    version: 'v0.4.0',
    notes: 'Faster boosts',
    pub_date: '2026-12-01T10:00:00Z',
    platforms: { 'linux-x86_64': { url: server.url('norvik-0.4.0.bin'),
      signature: fs.readFileSync(pkg + '.minisig').toString('base64') } },
  }), 'application/json');

  run = await launch({ machine: makeMachine(), dataHome: tempDir(), env: {
    NORVIK_TEST_UPDATER_ENDPOINT: server.url('latest.json'),
    NORVIK_TEST_UPDATER_PUBKEY: fs.readFileSync(pub).toString('base64'),
  } });
  pid = run.programPid();
});

after(async () => {
  await run?.quit();
  if (pid) { try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ } }
  server?.child.kill('SIGKILL');
});

test('the grant admits the update operations and the restart, not the exit', async () => {
  const exit = await invoke(run.driver, 'plugin:process|exit', { code: 0 });
  assert.equal(exit.ok, false);
  const checked = await invoke(run.driver, 'plugin:updater|check', {});
  assert.equal(checked.ok, true, JSON.stringify(checked));
  assert.equal(checked.value.version, '0.4.0');
  assert.equal(checked.value.current_version, '0.3.0');
});

const updateButton = () => waitFor(async () => {
  const found = await run.driver.findElements({ css: 'button.upd' });
  return found.length === 1 ? found[0] : null;
}, 10000);

test('a package whose signature does not match is not installed, and the page says why', async () => {
  const d = run.driver;
  const button = await updateButton();
  assert.ok(button, 'no update button');
  server.serve('norvik-0.4.0.bin', 200, Buffer.concat([fs.readFileSync(pkg), Buffer.from('# changed\n')]));
  await button.click();
  const message = await waitFor(async () => {
    const [label, said] = await d.executeScript(`return [document.querySelector('button.upd').textContent.trim(),
      document.querySelector('.msg').textContent]`);
    return label === 'Update 0.4.0' && said !== '' ? said : null;
  }, 15000);
  assert.match(message ?? '(nothing said)', /signature does not match the package/);
  assert.equal(await d.executeScript("return document.querySelector('.msg').classList.contains('okmsg')"), false);
  assert.equal(readIfExists(record()), null, 'the installer ran');
  server.serve('norvik-0.4.0.bin', 200, fs.readFileSync(pkg));
});

test('the page offers the update, installs it with /P and the program restarts', async () => {
  const button = await updateButton();
  assert.ok(button, 'no update button');
  assert.equal((await button.getText()).trim(), 'Update 0.4.0');
  assert.equal(readIfExists(record()), null, 'the installer ran before the click');

  // The restarted program finds no further update.
  const checksBefore = server.requests('latest.json');
  server.serve('latest.json', 204, '');
  await button.click();

  assert.equal(await waitFor(() => readIfExists(record()), 15000), '/P\n', 'the installer ran with /P alone');
  const again = await waitFor(() => server.requests('latest.json') > checksBefore, 20000);
  assert.ok(again, 'the restarted program did not check again');
  // The restart replaced the process image: same process, the program again, same arguments.
  const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean);
  assert.equal(fs.realpathSync(`/proc/${pid}/exe`), fs.realpathSync(process.env.NORVIK_PROGRAM));
  assert.ok(cmdline.includes('--automation'), cmdline.join(' '));
  await sleep(100);
});
