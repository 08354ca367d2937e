// The update flow's steps; MainScreen keeps the state they feed.
import { shell_plugins } from './shell_plugins.js';

// The offered update, or null when none is offered or the check fails.
export async function check_for_update(plugins = shell_plugins) {
  try {
    const info = await plugins.check_update();
    if (info && typeof info === 'object' && typeof info.version === 'string') return info;
    return null;
  } catch {
    return null;
  }
}

// Download, verify, install, then restart. Rejects when any step fails.
export async function download_install_restart(plugins = shell_plugins) {
  await plugins.download_and_install();
  await plugins.restart();
}
