// Whether the start-up revert's warnings were said yet: once per page load,
// however often the Boost tab is opened.
let said = false;

export const startup_notices_said = {
  once() {
    if (said) return false;
    said = true;
    return true;
  },
};
