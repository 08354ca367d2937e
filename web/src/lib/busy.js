// A control whose command runs keeps keyboard focus: it is marked busy and
// unavailable for assistive tools instead of being disabled, and its click
// handler ignores clicks while the command runs.
export function busy_marks(busy) {
  return busy ? { 'aria-disabled': 'true', 'aria-busy': 'true' } : {};
}
