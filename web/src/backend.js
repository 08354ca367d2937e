// The command table: one wrapper per core command. The tabs reach the core
// only through these.
import { call_command } from './bridge.js';

export const backend = {
  setupScan: () => call_command('setup_scan', {}),
  applyPreset: (id) => call_command('apply_preset', { id }),
  applyAutoBudget: () => call_command('apply_auto_budget', {}),
  cleanCache: (ids) => call_command('clean_cache', { ids }),
  setTweak: (id, on) => call_command('set_tweak', { id, on }),
  restoreSetupBackups: () => call_command('restore_setup_backups', {}),
  ramdiskStatus: () => call_command('ramdisk_status', {}),
  ramdiskEnable: () => call_command('ramdisk_enable', {}),
  ramdiskDisable: () => call_command('ramdisk_disable', {}),
  boostStatus: () => call_command('boost_status', {}),
  boostOn: () => call_command('boost_on', {}),
  boostOff: () => call_command('boost_off', {}),
  setAutoBoost: (on) => call_command('set_auto_boost', { on }),
  monitorStart: () => call_command('monitor_start', {}),
  monitorStop: () => call_command('monitor_stop', {}),
  monitorReset: () => call_command('monitor_reset', {}),
  monitorStats: () => call_command('monitor_stats', {}),
};
