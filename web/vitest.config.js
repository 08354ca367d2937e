import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';

// Unit tests of the page's rules and, in a DOM, of its components against a
// stand-in command bridge.
export default defineConfig({
  plugins: [svelte()],
  resolve: { conditions: ['browser'] },
  test: {
    environment: 'node', // the component tests ask for jsdom themselves
    include: ['test/**/*.test.js'],
    // A test that imports the page anew compiles its components first, which
    // on a loaded machine takes longer than the default 5 s.
    testTimeout: 30000,
  },
});
