// Side-by-side launch benchmark of the program and a bare WebKitGTK window:
// ROUNDS interleaved pairs; each row is the spread of the per-pair ratios.
// node bench/shell_launch.mjs BUILD_DIR WEB_DIST

import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [build, dist] = process.argv.slice(2).map((p) => path.resolve(p));
const rounds = Number(process.env.ROUNDS || 9);
const settleMs = 1500;
const norvik = path.join(build, 'src/shell/norvik');
// The program with its first-load report, which the program itself never makes.
const probe = path.join(build, 'src/shell/norvik_launch_probe');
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
  const env = { ...process.env, NORVIK_MACHINE: machine,
    XDG_DATA_HOME: path.join(tmp, `data-${kind}`), XDG_CACHE_HOME: path.join(tmp, `cache-${kind}`) };
  const args = kind === 'norvik' ? [] : [dist];
  const started = Date.now() * 1000;
  const child = spawn(kind === 'norvik' ? probe : bare, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  const times = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${kind}: no first paint and first load`)), 30000);
    child.stderr.on('data', (d) => {
      text += d;
      const paint = text.match(/first-paint (\d+)/);
      const load = text.match(/first-load (\d+)/);
      if (paint && load) { clearTimeout(timer); resolve({ paint: Number(paint[1]), load: Number(load[1]) }); }
    });
  });
  await sleep(settleMs);
  const pids = [child.pid, ...children(child.pid)];
  const memory = pids.reduce((sum, p) => sum + peakKiB(p), 0);
  child.kill('SIGTERM');
  await new Promise((r) => (child.exitCode !== null || child.signalCode ? r() : child.once('exit', r)));
  return { paintMs: (times.paint - started) / 1000, loadMs: (times.load - started) / 1000,
    memoryMiB: memory / 1024, processes: pids.length };
}

// Median and quartiles, linear between neighbours.
function spread(values) {
  const xs = [...values].sort((a, b) => a - b);
  const at = (q) => {
    const i = q * (xs.length - 1);
    const lo = Math.floor(i);
    const hi = Math.min(lo + 1, xs.length - 1);
    return xs[lo] + (xs[hi] - xs[lo]) * (i - lo);
  };
  return { median: at(0.5), low: at(0.25), high: at(0.75), count: xs.length };
}

// One row of the table, printed and appended to NORVIK_BENCH_TABLE when set.
function reportRow(comparison, baseline, s, goal) {
  const f = (x) => x.toFixed(2);
  console.log(`${comparison} / ${baseline}: median ${f(s.median)}, quartiles ${f(s.low)}..${f(s.high)},`
    + ` ${s.count} pairs (goal ${goal})`);
  const table = process.env.NORVIK_BENCH_TABLE;
  if (table) {
    fs.appendFileSync(table, [comparison, baseline, f(s.median), f(s.low), f(s.high), s.count, goal].join('\t') + '\n');
  }
}

function stripped(file) {
  const out = path.join(tmp, path.basename(file) + '.stripped');
  execFileSync('strip', ['-o', out, file]);
  return fs.statSync(out).size;
}

const pairs = [];
await once('norvik');  // warm the caches and the data folders
await once('bare');
for (let i = 0; i < rounds; i++) {
  const pair = {};
  for (const kind of i % 2 ? ['bare', 'norvik'] : ['norvik', 'bare']) pair[kind] = await once(kind);
  pairs.push(pair);
}
const ratios = (key) => spread(pairs.map((p) => p.norvik[key] / p.bare[key]));
const ms = (kind, key) => spread(pairs.map((p) => p[kind][key])).median.toFixed(1);
console.log(`shell launch, ${rounds} interleaved pairs: first paint norvik ${ms('norvik', 'paintMs')} ms,`
  + ` bare ${ms('bare', 'paintMs')} ms; first load norvik ${ms('norvik', 'loadMs')} ms, bare ${ms('bare', 'loadMs')} ms (medians)`);
reportRow('window launch to first paint', 'bare WebKitGTK window', ratios('paintMs'), '-');
reportRow('window launch to first load', 'bare WebKitGTK window', ratios('loadMs'), '<= 1.2');
reportRow('peak memory, all processes', 'bare WebKitGTK window', ratios('memoryMiB'), '<= 1.1');
const sizeNorvik = stripped(norvik);
const sizeBare = stripped(bare);
console.log(`  processes: norvik ${pairs[0].norvik.processes}, bare ${pairs[0].bare.processes};`
  + ` stripped binary: norvik ${(sizeNorvik / 1024).toFixed(0)} KiB, bare ${(sizeBare / 1024).toFixed(0)} KiB`);
fs.rmSync(tmp, { recursive: true, force: true });
