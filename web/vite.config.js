import fs from 'node:fs';
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

// The program embeds exactly three files under fixed names: the document,
// one script and one style sheet, named in asset_names.json.
const names = JSON.parse(fs.readFileSync(new URL('./asset_names.json', import.meta.url), 'utf8'));

export default defineConfig({
  plugins: [svelte()],
  publicDir: false,
  server: { port: 5173, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rollupOptions: {
      output: {
        entryFileNames: names.script,
        chunkFileNames: names.script,
        assetFileNames: names.style,
        codeSplitting: false,
      },
    },
  },
});
