// Drives the browser build in headless Chromium: loads the page against the server named in
// the URL, waits until the screen is not one colour, and saves that screenshot.
// Usage: node browser_e2e.mjs URL SCREENSHOT [CHROMIUM]
// Exit 0 when the first screen appeared within the time, 1 otherwise (reason on stderr).
import { writeFileSync } from 'node:fs';

import { firstScreen, launch } from './first_screen.mjs';

const [url, shot, chromium] = process.argv.slice(2);
const FIRST_SCREEN_MS = 10000;

const browser = await launch(chromium);
let status = 1;
try {
  const page = await browser.newPage();
  page.on('console', (m) => console.log('[page] ' + m.text()));
  page.on('pageerror', (e) => console.log('[page error] ' + e.message));
  const { elapsed, colours, png } = await firstScreen(page, url, FIRST_SCREEN_MS);
  if (png) writeFileSync(shot, Buffer.from(png, 'base64'));
  if (colours > 1) {
    console.log(`premier écran en ${elapsed} ms`);
    // The user folder outlives a reload: a file written whole and renamed, as the game
    // writes its files, is there again after the page comes back.
    await page.evaluate(() => {
      FS.writeFile('/persist/velmora/probe.json.tmp', '{"reload": 1}');
      FS.rename('/persist/velmora/probe.json.tmp', '/persist/velmora/probe.json');
    });
    // The page's periodic save, then a moment for the WebSocket to reach the server.
    await new Promise((r) => setTimeout(r, 2500));
    const again = await firstScreen(page, url, FIRST_SCREEN_MS);
    const kept = await page.evaluate(() => {
      try { return FS.readFile('/persist/velmora/probe.json', { encoding: 'utf8' }); } catch (e) { return null; }
    });
    if (again.colours <= 1) console.error('pas de premier écran après le rechargement');
    else if (kept !== '{"reload": 1}') console.error('dossier utilisateur perdu au rechargement : ' + kept);
    else {
      console.log('dossier utilisateur conservé au rechargement');
      status = 0;
    }
  } else {
    console.error(`écran d'une seule couleur après ${elapsed} ms`);
  }
} finally {
  await browser.close();
}
process.exit(status);
