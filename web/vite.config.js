import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

// The program embeds exactly three files under fixed names: the document,
// one script and one style sheet.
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
        entryFileNames: 'assets/index-DHR4XD-n.js',
        chunkFileNames: 'assets/index-DHR4XD-n.js',
        assetFileNames: 'assets/index-CWrNc4nB.css',
        codeSplitting: false,
      },
    },
  },
});
