// The shell's updater and process facilities and whether its setup hook
// runs, reached through the command bridge as "plugin:<plugin>|<operation>".
// The page calls nothing else of the shell.
import { call_command } from '../bridge.js';

export const shell_plugins = {
  // The offered update's description ({version, ...}), or null.
  check_update: () => call_command('plugin:updater|check', {}),
  // Downloads the offered update, verifies its signature, runs the installer.
  download_and_install: () => call_command('plugin:updater|download_and_install', {}),
  restart: () => call_command('plugin:process|restart', {}),
  // Whether the start-up recovery still runs (true or false).
  setup_running: () => call_command('plugin:app|setup_running', {}),
};
