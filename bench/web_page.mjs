// The browser build's page figures in headless Chromium: time to the first screen (median
// of a few cold loads), the browser's frame rate while the game runs on its first screen,
// and, given the renderer benchmark's page, the frames per second it draws its scene at.
// Usage: node web_page.mjs URL [LOADS [RENDER_BENCH_URL]]
// (VELMORA_NPM_DIR names puppeteer-core's folder)
import { firstScreen, launch } from '../tests/support/first_screen.mjs';

const [url, loads = '3', renderBench] = process.argv.slice(2);
const times = [];
let fps = 0;
for (let i = 0; i < Number(loads); ++i) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const { elapsed, colours } = await firstScreen(page, url, 30000);
    if (colours > 1) times.push(elapsed);
    if (i === 0) {
      fps = await page.evaluate(() => new Promise((done) => {
        let frames = 0;
        const start = performance.now();
        const tick = () => {
          ++frames;
          if (performance.now() - start < 3000) requestAnimationFrame(tick);
          else done(frames * 1000 / (performance.now() - start));
        };
        requestAnimationFrame(tick);
      }));
    }
  } finally {
    await browser.close();
  }
}
times.sort((a, b) => a - b);
console.log(`premier écran : ${times.length ? times[Math.floor(times.length / 2)] : 'jamais'} ms (médiane de ${times.length})`);
console.log(`images par seconde sur le premier écran : ${fps.toFixed(1)}`);

if (renderBench) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    const figure = new Promise((done) => {
      page.on('console', (m) => {
        const found = m.text().match(/images par seconde : .*/);
        if (found) done(found[0]);
      });
    });
    await page.goto(renderBench, { waitUntil: 'load' });
    const line = await Promise.race([figure, new Promise((r) => setTimeout(() => r(null), 60000))]);
    console.log(`scène du banc de rendu dans la page : ${line ?? 'pas de mesure en 60 s'}`);
  } finally {
    await browser.close();
  }
}
