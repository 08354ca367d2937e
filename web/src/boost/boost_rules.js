// The Boost tab's rules, apart from its component.

function two_digits(n) {
  return String(n).padStart(2, '0');
}

// Minutes and seconds, "MM:SS"; minutes do not wrap at 60.
export function format_session_time(secs) {
  const s = Math.max(0, Math.floor(Number(secs) || 0));
  return `${two_digits(Math.floor(s / 60))}:${two_digits(s % 60)}`;
}

// A boost_status answer with every field in its expected type; anything
// missing or of another type reads as false, empty or 0.
export function read_boost_status(answer) {
  const a = answer && typeof answer === 'object' ? answer : {};
  const applied = Array.isArray(a.applied) ? a.applied.filter((s) => s && typeof s === 'object') : [];
  return {
    active: a.active === true,
    applied: applied.map((s) => ({
      id: String(s.id ?? ''),
      label: String(s.label ?? ''),
      ok: s.ok === true,
      detail: typeof s.detail === 'string' ? s.detail : '',
    })),
    fivem_running: a.fivem_running === true,
    auto_boost: a.auto_boost === true,
    session_secs: Number.isFinite(a.session_secs) && a.session_secs > 0 ? a.session_secs : 0,
    windows: a.windows === true,
    startup_notices: Array.isArray(a.startup_notices)
      ? a.startup_notices.filter((line) => typeof line === 'string')
      : [],
  };
}

// What auto-engage makes of one polled status: "engage", "disengage" or
// null (store the answer).
// The administrator hint belongs only under a step that failed for want of
// rights; other failures carry the tool's own text.
export function needs_admin_hint(applied) {
  return Array.isArray(applied)
    && applied.some((s) => s?.ok === false && typeof s.detail === 'string' && s.detail.includes('administrator rights required'));
}

export function auto_engage_decision(status, busy) {
  if (!status.auto_boost || !status.windows || busy) return null;
  if (status.fivem_running && !status.active) return 'engage';
  if (!status.fivem_running && status.active) return 'disengage';
  return null;
}

export function revert_message(warnings) {
  if (!Array.isArray(warnings) || warnings.length === 0) return '';
  return `Reverted with warnings: ${warnings.join('; ')}`;
}

// The start-up revert's lines, said once per page load; the core's first
// line says what the revert did.
export function startup_message(notices) {
  if (notices.length === 0) return '';
  return `At start-up: ${notices.join('; ')}`;
}

// ---- the dial's drawing: centre (120, 120), angles clockwise from 3 o'clock

export const DIAL = { cx: 120, cy: 120, r: 104, start: 135, end: 405, red_start: 365.4 };

function point(angle_deg, radius) {
  const a = (angle_deg * Math.PI) / 180;
  const x = DIAL.cx + radius * Math.cos(a);
  const y = DIAL.cy + radius * Math.sin(a);
  return [Number(x.toFixed(3)), Number(y.toFixed(3))];
}

// An SVG path of the arc of radius r from angle `from` clockwise to `to`.
export function arc_path(from, to, r = DIAL.r) {
  const [x0, y0] = point(from, r);
  const [x1, y1] = point(to, r);
  const large = to - from > 180 ? 1 : 0;
  return `M ${x0} ${y0} A ${r} ${r} 0 ${large} 1 ${x1} ${y1}`;
}

// 28 ticks 10 degrees apart from the track's start; every seventh is long,
// the last four lie in the red zone.
export function dial_ticks() {
  return Array.from({ length: 28 }, (_, i) => {
    const angle = DIAL.start + 10 * i;
    const [x1, y1] = point(angle, 100);
    const [x2, y2] = point(angle, i % 7 === 0 ? 88 : 93);
    return { i, x1, y1, x2, y2, red: i >= 24 };
  });
}
