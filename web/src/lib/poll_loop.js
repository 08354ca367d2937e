// A repeating poll that never piles up: the next call goes out only once the
// last one has been answered, `every_ms` after the last was sent or at once
// when its answer took longer. The core serves one command at a time, so a
// click waits behind one poll at most, however slow the polls are.
//
// `poll` is an async function that handles its own failures. The first call
// runs after `first_ms` (0: right away, within the caller's task). Gives the
// function that stops the loop; an answer still out then sends nothing more.
export function poll_loop(poll, every_ms, first_ms = every_ms) {
  let stopped = false;
  let timer = null;
  async function run() {
    timer = null;
    const sent = Date.now();
    try {
      await poll();
    } finally {
      if (!stopped) timer = setTimeout(run, Math.max(0, every_ms - (Date.now() - sent)));
    }
  }
  if (first_ms === 0) run();
  else timer = setTimeout(run, first_ms);
  return () => {
    stopped = true;
    if (timer !== null) clearTimeout(timer);
  };
}
