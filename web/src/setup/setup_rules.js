// The Setup tab's texts and rules, apart from its component.
import { round_half_up } from '../lib/rounding.js';

export const preset_cards = [
  { id: 'potato', label: 'Potato', blurb: 'Maximum FPS. Everything visual that costs frames goes to minimum.' },
  { id: 'balanced', label: 'Balanced', blurb: 'Solid FPS with the game still looking like GTA. Recommended start.' },
  { id: 'quality', label: 'Quality', blurb: 'Looks first, smoothness second. For strong PCs that still stutter.' },
];

export const IMDISK_URL = 'https://sourceforge.net/projects/imdisk-toolkit/';

// n / unit rounded to `decimals`, halves upward, in exact integer arithmetic.
function scaled(n, unit, decimals) {
  const f = 10n ** BigInt(decimals);
  const u = BigInt(unit);
  const units = (BigInt(n) * f * 2n + u) / (2n * u);
  const whole = units / f;
  if (decimals === 0) return whole.toString();
  return `${whole}.${(units % f).toString().padStart(decimals, '0')}`;
}

function byte_count(n) {
  const x = Number(n);
  return Number.isFinite(x) && x > 0 ? Math.floor(x) : 0;
}

export function format_size(bytes) {
  const n = byte_count(bytes);
  if (n >= 2 ** 30) return `${scaled(n, 2 ** 30, 2)} GB`;
  if (n >= 2 ** 20) return `${scaled(n, 2 ** 20, 1)} MB`;
  if (n >= 1024) return `${scaled(n, 1024, 0)} KB`;
  return `${n} B`;
}

export function vram_text(mb) {
  const n = Number(mb);
  if (mb === null || mb === undefined || !Number.isFinite(n) || n <= 0) return '';
  if (n >= 1024) return `${round_half_up(n / 1024)} GB VRAM detected`;
  return `${n} MB VRAM`;
}

// Adds each safe cache not yet in the selection, selected when it holds
// data; entries already there keep their flag.
export function merge_cache_selection(selection, caches) {
  for (const c of Array.isArray(caches) ? caches : []) {
    if (c && c.safe === true && !selection.has(c.id)) selection.set(c.id, Number(c.bytes) > 0);
  }
}

export function selected_cache_ids(selection) {
  return [...selection].filter(([, on]) => on === true).map(([id]) => id);
}

function length_of(list) {
  return Array.isArray(list) ? list.length : 0;
}

export function preset_notice(report) {
  const backed = length_of(report?.backed_up) > 0 ? ', originals backed up' : '';
  return `Applied — ${length_of(report?.changed)} settings changed${backed}.`;
}

export function clean_notice(report) {
  return `Cleaned ${length_of(report?.cleaned)} locations — ${format_size(report?.freed_bytes)} freed.`;
}

// The clean's message: a success only when nothing stayed behind; else the
// lines the core gave for what could not be removed follow the count.
export function clean_outcome(report) {
  const left = Array.isArray(report?.not_removed) ? report.not_removed.filter((l) => typeof l === 'string') : [];
  const text = clean_notice(report);
  return left.length === 0 ? { text, ok: true } : { text: `${text} ${left.join(' ')}`, ok: false };
}

export function restore_notice(paths) {
  const n = length_of(paths);
  return n > 0 ? `Restored ${n} original file(s).` : 'Nothing to restore yet.';
}

// The banner: null before the first scan, else its kind and texts.
export function banner(scan) {
  if (!scan) return null;
  if (scan.fivem_found !== true) {
    return { kind: 'warn', text: 'FiveM installation not found. Start FiveM once, then reopen this tab.' };
  }
  const dir = scan.app_dir === null || scan.app_dir === undefined ? '' : ` — ${scan.app_dir}`;
  const pill = scan.settings_kind === 'none' ? 'no settings file' : `settings: ${scan.settings_kind}`;
  return { kind: 'ok', text: `FiveM detected${dir} `, pill };
}

// The control of one tweak row: a switch, an ON/OFF pill, or "n/a".
export function tweak_control(t) {
  if (t.available === true) return { kind: 'switch', on: t.on === true };
  if (t.on === true || t.on === false) return { kind: 'pill', on: t.on, text: t.on ? 'ON' : 'OFF' };
  return { kind: 'pill', on: false, text: 'n/a' };
}

// A failed switch names the tweak; the core's text says only why.
export function tweak_failure(label, error) {
  return `"${label}" was not changed: ${error}`;
}

// Caches just emptied have nothing left to free: they are unticked, so that
// a second press cannot report a clean of nothing as a success.
export function untick_cleaned(selection, report) {
  for (const id of Array.isArray(report?.cleaned) ? report.cleaned : []) {
    if (selection.has(id)) selection.set(id, false);
  }
}
