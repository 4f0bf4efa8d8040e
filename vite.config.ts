import { defineConfig } from 'vitest/config';

export default defineConfig({
  build: {
    outDir: 'dist',
    emptyOutDir: true,
  },
  server: {
    port: 5173,
    strictPort: true,
  },
  test: {
    environment: 'happy-dom',
    // The platform's page scripts are tested beside the client.
    include: ['src/**/*.test.ts', 'desktop/platform/page_scripts/*.test.ts'],
  },
});
