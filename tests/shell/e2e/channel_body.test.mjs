// Whatever body page script sends with the key, the program refuses the
// request from its method, never reads the body, and goes on answering.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, makeMachine, tempDir, invoke, rawCall } from './harness.mjs';

// A test build takes the key from the environment, so this script holds it.
const key = 'ab'.repeat(32);
let run;

before(async () => {
  run = await launch({ machine: makeMachine(), dataHome: tempDir(), env: { NORVIK_TEST_INVOKE_KEY: key } });
});
after(async () => { await run?.quit(); });

// Bodies that refer to a blob, which WebKit cannot hand to the program
// (a Blob, a File, a FormData holding one), and plain ones.
const bodies = {
  blob: "new Blob(['{}'], { type: 'application/json' })",
  file: "new File(['{}'], 'args.json')",
  'form data with a blob': "(() => { const f = new FormData(); f.append('a', new Blob(['x'])); return f; })()",
  'form data': "(() => { const f = new FormData(); f.append('a', 'b'); return f; })()",
  'array buffer': "new TextEncoder().encode('{}').buffer",
  text: "'{}'",
};

test('a request with the key and any body is refused, and the program answers on', async () => {
  const d = run.driver;
  for (const [kind, make] of Object.entries(bodies)) {
    for (const method of ['POST', 'PUT']) {
      const reply = await d.executeAsyncScript(`const [key, method, done] = arguments;
        fetch('ipc://localhost/monitor_stats', { method, headers: { 'Norvik-Invoke-Key': key }, body: ${make} })
          .then((r) => r.text().then((t) => done({ status: r.status, body: t })), (e) => done({ error: String(e) }));`,
      key, method);
      assert.deepEqual(reply, { status: 405, body: '"request refused: only GET is served"' }, `${kind}, ${method}`);
    }
  }
  // Alive: the same key still serves, by hand and through the bridge.
  const byHand = await rawCall(d, 'monitor_stats', { 'Norvik-Invoke-Key': key });
  assert.equal(byHand.status, 200, JSON.stringify(byHand));
  assert.equal(JSON.parse(byHand.body).running, false);
  const bridged = await invoke(d, 'monitor_stats', {});
  assert.equal(bridged.ok, true, JSON.stringify(bridged));
});
