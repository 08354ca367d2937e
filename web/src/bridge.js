// The page's one way into the core: the shell's injected bridge.

function bridge() {
  const b = globalThis.__NORVIK__;
  if (!b || typeof b.invoke !== 'function') {
    throw new Error('the command bridge is missing');
  }
  return b;
}

// Calls a command by name with one object of named arguments. Resolves with
// the JSON answer, rejects with the error value (the core's error text).
export function call_command(name, args = {}) {
  try {
    return bridge().invoke(name, args);
  } catch (e) {
    return Promise.reject(String(e && e.message ? e.message : e));
  }
}
