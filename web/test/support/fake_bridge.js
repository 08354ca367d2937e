// A stand-in for the shell's command bridge: each handler answers one
// command name; a handler that throws rejects the call with what it threw.
import { flushSync, mount, unmount } from 'svelte';
import { vi } from 'vitest';

export function install_bridge(handlers) {
  const calls = [];
  globalThis.__NORVIK__ = {
    invoke(name, args) {
      calls.push([name, args]);
      const handler = handlers[name];
      if (!handler) return Promise.reject(`Command ${name} not found`);
      try {
        return Promise.resolve(handler(args));
      } catch (e) {
        return Promise.reject(e);
      }
    },
  };
  return { calls, names: () => calls.map(([n]) => n) };
}

// Lets answers arrive and the DOM follow; with fake timers, `ms` moves the clock.
export async function settle(ms = 0) {
  await vi.advanceTimersByTimeAsync(ms);
  flushSync();
}

export function render(Component) {
  const target = document.createElement('div');
  document.body.append(target);
  const app = mount(Component, { target });
  flushSync();
  return {
    target,
    $: (css) => target.querySelector(css),
    $$: (css) => [...target.querySelectorAll(css)],
    text: (css) => target.querySelector(css)?.textContent.replace(/\s+/g, ' ').trim() ?? null,
    destroy() {
      unmount(app);
      target.remove();
    },
  };
}
