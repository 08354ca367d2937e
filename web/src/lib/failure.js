// What the page shows for a rejected call: the rejection value as text,
// an error string unchanged.
export function failure_text(reason) {
  return String(reason);
}
