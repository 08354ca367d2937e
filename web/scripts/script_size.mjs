// Prints the page script's size, raw and Brotli-compressed as the program
// embeds it, and fails when the compressed script exceeds 40 KB.
// Run after `npm run build`: npm run size
import fs from 'node:fs';
import zlib from 'node:zlib';

const LIMIT = 40 * 1024;
const names = JSON.parse(fs.readFileSync(new URL('../asset_names.json', import.meta.url), 'utf8'));
const file = new URL(`../dist/${names.script}`, import.meta.url);
const bytes = fs.readFileSync(file);
const packed = zlib.brotliCompressSync(bytes, {
  params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
    [zlib.constants.BROTLI_PARAM_MODE]: zlib.constants.BROTLI_MODE_TEXT,
  },
});
console.log(`page script: ${bytes.length} bytes, ${packed.length} bytes with Brotli (limit ${LIMIT})`);
if (packed.length > LIMIT) process.exit(1);
