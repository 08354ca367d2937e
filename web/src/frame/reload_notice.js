// After WebKit's web process ended, the shell loads the page again with
// "#reloaded". The page says so once and drops the mark, so that a later
// load of its own does not say it again.
export const RELOADED_TEXT = 'The window stopped responding and was loaded again; Norvik kept running.';

export function take_reload_notice(where = globalThis.location, history = globalThis.history) {
  if (!where || where.hash !== '#reloaded') return false;
  history?.replaceState(null, '', where.pathname + where.search);
  return true;
}
