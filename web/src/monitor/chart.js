// The frame-time chart: scale and drawing on a canvas at the device pixel ratio.

export const REFERENCE_MS = 16.7;
const MIN_TOP_MS = 33.4;

// The value at the chart's top edge: at least 33.4 ms, or the slowest frame.
export function chart_top(values) {
  return Math.max(MIN_TOP_MS, ...values);
}

export function value_y(v, top, height) {
  return height - (v / top) * height;
}

// Points of the series, oldest on the left.
export function chart_points(values, width, height) {
  const top = chart_top(values);
  const n = values.length;
  return values.map((v, i) => [(i / (n - 1)) * width, value_y(v, top, height)]);
}

export function draw_frametime_chart(canvas, values, ratio = globalThis.devicePixelRatio || 1) {
  const ctx = canvas && canvas.getContext ? canvas.getContext('2d') : null;
  if (!ctx) return;
  const r = ratio;
  canvas.width = Math.round(canvas.clientWidth * r);
  canvas.height = Math.round(canvas.clientHeight * r);
  const W = canvas.width;
  const H = canvas.height;
  ctx.clearRect(0, 0, W, H);
  const series = Array.isArray(values) ? values.filter((v) => Number.isFinite(v)) : [];
  if (series.length < 2) return;

  const y_ref = value_y(REFERENCE_MS, chart_top(series), H);
  ctx.strokeStyle = 'rgba(160,190,255,.18)';
  ctx.lineWidth = 1;
  ctx.setLineDash([4 * r, 6 * r]);
  ctx.beginPath();
  ctx.moveTo(0, y_ref);
  ctx.lineTo(W, y_ref);
  ctx.stroke();

  ctx.setLineDash([]);
  ctx.strokeStyle = '#4fd6ff';
  ctx.lineWidth = 1.5 * r;
  ctx.beginPath();
  chart_points(series, W, H).forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
  ctx.stroke();
}
