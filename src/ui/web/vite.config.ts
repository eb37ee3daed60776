import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { resolve } from 'node:path';

const here = import.meta.dirname;

// Everything both pages share (libraries, theme, fonts, shared controls) goes into one vendor
// module so each page script stays small. The language tables stay out of it: each is a chunk of
// its own, loaded once its language is chosen (English comes with the start).
const sharedModule = /[\\/](node_modules|src[\\/]shared)[\\/](?!i18n[\\/]locales[\\/](?!en\.ts))/;

export default defineConfig({
  plugins: [react()],
  base: '/',
  server: { port: 1420, strictPort: true, hmr: { port: 1421 } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    // Every asset stays a file of the set: fonts as data URLs would fall foul of the page policy.
    assetsInlineLimit: 0,
    cssCodeSplit: true,
    sourcemap: false,
    // The vendor module carries React and the English table; it is embedded, not downloaded.
    chunkSizeWarningLimit: 1024,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      input: {
        main: resolve(here, 'index.html'),
        confirm: resolve(here, 'confirm.html'),
      },
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
        codeSplitting: {
          groups: [{ name: 'shared', test: sharedModule }],
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/test/setup.ts'],
    restoreMocks: true,
    // The suite runs beside the core's tests in CTest; a loaded machine must not fail a test
    // that only waits for its screen to settle.
    testTimeout: 30000,
    // The set-up loads every language table and the signed-in shell; on a loaded machine that
    // took more than the default ten seconds.
    hookTimeout: 120000,
  },
});
