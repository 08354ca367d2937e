// Side-by-side launch benchmark of the program and a bare WebKitGTK window.
// node bench/shell_launch.mjs BUILD_DIR WEB_DIST

import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [build, dist] = process.argv.slice(2).map((p) => path.resolve(p));
const rounds = Number(process.env.ROUNDS || 7);
const settleMs = 1500;
const norvik = path.join(build, 'src/shell/norvik');
const bare = path.join(build, 'src/shell/bare_webkit');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'norvik-bench-'));
const machine = path.join(tmp, 'machine');
execFileSync(path.join(build, 'winsim'), ['init', '--demo', machine]);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function children(pid) {
  const out = [];
  let tasks = [];
  try { tasks = fs.readdirSync(`/proc/${pid}/task`); } catch { return out; }
  for (const t of tasks) {
    try {
      for (const c of fs.readFileSync(`/proc/${pid}/task/${t}/children`, 'utf8').trim().split(/\s+/)) {
        if (c) out.push(Number(c), ...children(Number(c)));
      }
    } catch { /* gone */ }
  }
  return out;
}

function peakKiB(pid) {
  try {
    const m = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmHWM:\s+(\d+) kB/);
    return m ? Number(m[1]) : 0;
  } catch { return 0; }
}

async function once(kind) {
  const env = { ...process.env, NORVIK_MACHINE: machine, NORVIK_REPORT_FIRST_LOAD: '1',
    XDG_DATA_HOME: path.join(tmp, `data-${kind}`), XDG_CACHE_HOME: path.join(tmp, `cache-${kind}`) };
  const args = kind === 'norvik' ? [] : [dist];
  const started = Date.now() * 1000;
  const child = spawn(kind === 'norvik' ? norvik : bare, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  const loaded = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${kind}: no first load`)), 30000);
    child.stderr.on('data', (d) => {
      text += d;
      const m = text.match(/first-load (\d+)/);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    });
  });
  await sleep(settleMs);
  const pids = [child.pid, ...children(child.pid)];
  const memory = pids.reduce((sum, p) => sum + peakKiB(p), 0);
  child.kill('SIGTERM');
  await new Promise((r) => (child.exitCode !== null || child.signalCode ? r() : child.once('exit', r)));
  return { launchMs: (loaded - started) / 1000, memoryMiB: memory / 1024, processes: pids.length };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function stripped(file) {
  const out = path.join(tmp, path.basename(file) + '.stripped');
  execFileSync('strip', ['-o', out, file]);
  return fs.statSync(out).size;
}

const results = { norvik: [], bare: [] };
await once('norvik');  // warm the caches and the data folders
await once('bare');
for (let i = 0; i < rounds; i++) {
  for (const kind of i % 2 ? ['bare', 'norvik'] : ['norvik', 'bare']) results[kind].push(await once(kind));
}
const summary = {};
for (const kind of ['norvik', 'bare']) {
  summary[kind] = {
    launchMs: median(results[kind].map((r) => r.launchMs)),
    memoryMiB: median(results[kind].map((r) => r.memoryMiB)),
    processes: results[kind][0].processes,
  };
}
const sizeNorvik = stripped(norvik);
const sizeBare = stripped(bare);
const fmt = (x) => x.toFixed(1);
console.log(`shell launch benchmark, ${rounds} rounds, medians`);
console.log(`  launch to first load: norvik ${fmt(summary.norvik.launchMs)} ms, bare WebKitGTK ${fmt(summary.bare.launchMs)} ms,`
  + ` ratio ${(summary.norvik.launchMs / summary.bare.launchMs).toFixed(2)} (goal <= 1.2)`);
console.log(`  peak memory, all processes (sum of VmHWM): norvik ${fmt(summary.norvik.memoryMiB)} MiB`
  + ` in ${summary.norvik.processes} processes, bare ${fmt(summary.bare.memoryMiB)} MiB in ${summary.bare.processes},`
  + ` ratio ${(summary.norvik.memoryMiB / summary.bare.memoryMiB).toFixed(2)} (goal <= 1.1)`);
console.log(`  stripped binary: norvik ${(sizeNorvik / 1024).toFixed(0)} KiB, bare ${(sizeBare / 1024).toFixed(0)} KiB`);
fs.rmSync(tmp, { recursive: true, force: true });
