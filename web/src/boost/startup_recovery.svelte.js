// While the program's start-up recovery runs (it reverts a boost that an
// earlier run left on), the core answers no command; the shell says whether
// it still runs. The page asks once, at load; the Boost tab shows it until a
// status answer comes, which the core gives only after the recovery.
import { shell_plugins } from '../frame/shell_plugins.js';

export const RESTORING_TEXT = "Restoring the last session's boost…";

export const startup_recovery = $state({ running: false });
let over = false;

export async function ask_startup_recovery() {
  let running = false;
  try {
    running = (await shell_plugins.setup_running()) === true;
  } catch {
    running = false;
  }
  if (!over) startup_recovery.running = running;
}

// A command was answered: the recovery has ended.
export function end_startup_recovery() {
  over = true;
  startup_recovery.running = false;
}
