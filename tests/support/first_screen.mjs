// The browser build's first screen in headless Chromium through puppeteer-core: shared by
// the browser test and the page benchmark. `VELMORA_NPM_DIR` names the node_modules folder
// that holds puppeteer-core.
import { createRequire } from 'node:module';

const require = createRequire(process.env.VELMORA_NPM_DIR + '/');
const puppeteer = require('puppeteer-core');

export async function launch(chromium = '/usr/bin/chromium') {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--window-size=1280,720'],
  });
}

// Opens the page and waits until its canvas shows more than one colour. Returns
// { elapsed, colours, png } (png: the last screenshot, base64), or colours 1 after `limitMs`.
export async function firstScreen(page, url, limitMs) {
  await page.setViewport({ width: 1280, height: 720 });
  const start = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  // Only the game's canvas counts: the shell's loading line is not a first screen.
  await page.evaluate(() => { document.getElementById('status').style.display = 'none'; });
  const canvas = await page.$('#canvas');
  let colours = 0;
  let png = null;
  while (Date.now() - start < limitMs) {
    png = await canvas.screenshot({ encoding: 'base64' });
    colours = await page.evaluate(async (b64) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const data = g.getImageData(0, 0, c.width, c.height).data;
      const seen = new Set();
      for (let i = 0; i < data.length && seen.size < 16; i += 4 * 7) seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
      return seen.size;
    }, png);
    if (colours > 1) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  return { elapsed: Date.now() - start, colours, png };
}
