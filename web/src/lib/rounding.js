// Rounding with halves going upward (toward +infinity), done on the decimal
// text of the number so that 1.005 rounds to 1.01 as it reads.

function shift(x, places) {
  const [mantissa, exponent = '0'] = String(x).split('e');
  return Number(`${mantissa}e${Number(exponent) + places}`);
}

export function round_half_up(value, decimals = 0) {
  const x = Number(value);
  if (!Number.isFinite(x)) return 0;
  const rounded = shift(Math.floor(shift(x, decimals) + 0.5), -decimals);
  return rounded === 0 ? 0 : rounded; // no "-0"
}

// The rounded value written with exactly `decimals` digits after the point.
export function fixed(value, decimals = 0) {
  return round_half_up(value, decimals).toFixed(decimals);
}
