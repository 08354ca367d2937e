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
  },
});
