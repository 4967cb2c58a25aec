// Plays the browser build in headless Chromium against the server named in the URL, like a
// player with the mouse and the keyboard:
//  1. the first screen is not one colour within 10 s (screenshot saved);
//  2. a sign-up through the development mailer's code (read from CODES), a character
//     created, the zone entered, a click on open ground a little up and left of the avatar,
//     then the page closed: the server saves where the avatar stood (the shell checks it);
//  3. a guest from the start screen, then the page reloaded: the guest button resumes it
//     from the token the first load kept in the user folder;
//  4. light mode (`vlModeLeger` set by the host page) holds the game to 30 frames a second,
//     counted from the frames the game draws, beside the same count without it;
//  5. the memory line of the page reaches the console and the session journal.
// Usage: node browser_e2e.mjs URL CODES SCREENSHOT [CHROMIUM]
// Prints "clic de marche : DX DY" (the click's offset from the avatar in screen pixels) and
// "invité : NAME"; exit 0 when every step passed, 1 otherwise (reason on stderr).
import { readFileSync, writeFileSync } from 'node:fs';

import { firstScreen, launch } from './first_screen.mjs';

const [url, codes, shot, chromium] = process.argv.slice(2);
const FIRST_SCREEN_MS = 10000;
const WALK_CLICK = { x: 400, y: 170 };
const LIGHT_MODE_FPS = 30;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class Failure extends Error {}
function check(ok, what) {
  if (!ok) throw new Failure(what);
}

// A page with its console kept, so that each step waits on the game's own log lines.
async function openPage(browser, { light = false } = {}) {
  const page = await browser.newPage();
  const lines = [];
  page.on('console', (m) => {
    lines.push(m.text());
    console.log('[page] ' + m.text());
  });
  page.on('pageerror', (e) => console.log('[page error] ' + e.message));
  // Counts the browser frames in which the game drew: its renderer clears the canvas once
  // per frame it draws, and a frame the cap skips draws nothing.
  await page.evaluateOnNewDocument((lightMode) => {
    if (lightMode) window.vlModeLeger = true;
    window.vlDrawnFrames = 0;
    let drew = false;
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (...args) {
      const context = getContext.apply(this, args);
      if (context && typeof context.clear === 'function' && !context.vlCounted) {
        const clear = context.clear;
        context.clear = function (...clearArgs) {
          drew = true;
          return clear.apply(this, clearArgs);
        };
        context.vlCounted = true;
      }
      return context;
    };
    const tick = () => {
      if (drew) ++window.vlDrawnFrames;
      drew = false;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }, light);
  const mark = () => lines.length;
  // Waits for a line holding `text`, logged after the mark `from`.
  const waitLine = async (text, limitMs = 20000, from = 0) => {
    const start = Date.now();
    while (Date.now() - start < limitMs) {
      const found = lines.slice(from).find((l) => l.includes(text));
      if (found) return found;
      await sleep(100);
    }
    throw new Failure(`pas de « ${text} » en ${limitMs} ms`);
  };
  return { page, lines, mark, waitLine };
}

async function drawnFramesPerSecond(page, ms) {
  const before = await page.evaluate(() => [window.vlDrawnFrames, performance.now()]);
  await sleep(ms);
  const after = await page.evaluate(() => [window.vlDrawnFrames, performance.now()]);
  return ((after[0] - before[0]) * 1000) / (after[1] - before[1]);
}

async function mailedCode(email) {
  for (let i = 0; i < 100; ++i) {
    try {
      const found = [...readFileSync(codes, 'utf8').matchAll(new RegExp(`^${email} (\\d{6})`, 'gm'))];
      if (found.length) return found[found.length - 1][1];
    } catch (e) {
      // Not written yet.
    }
    await sleep(100);
  }
  throw new Failure(`pas de code envoyé à ${email}`);
}

const readUserFile = (page, name) =>
  page.evaluate((file) => {
    try {
      return FS.readFile('/persist/velmora/' + file, { encoding: 'utf8' });
    } catch (e) {
      return null;
    }
  }, name);

async function firstScreenStep(browser) {
  const p = await openPage(browser);
  const { elapsed, colours, png } = await firstScreen(p.page, url, FIRST_SCREEN_MS);
  if (png) writeFileSync(shot, Buffer.from(png, 'base64'));
  check(colours > 1, `écran d'une seule couleur après ${elapsed} ms`);
  console.log(`premier écran en ${elapsed} ms`);
  return p;
}

// A field takes the keyboard at the frame after the click that focused it, and the page reads
// the keys once a frame: a click then keys sent at once may give the first ones to the field
// before, and a burst may outrun a slow frame.
async function typeInto(page, x, y, text) {
  await page.mouse.click(x, y);
  await sleep(250);
  await page.keyboard.type(text, { delay: 40 });
}

async function playedRoad(p) {
  const { page, waitLine } = p;
  await waitLine('[ACCUEIL] Connecté — identifie-toi ci-dessous.');
  await sleep(300);
  await typeInto(page, 120, 92, 'Alice');
  await typeInto(page, 304, 92, 'secret1');
  await page.mouse.click(560, 92);
  await waitLine('[ACCUEIL] Entre ton adresse email');
  await sleep(250);
  await page.keyboard.type('alice@example.com', { delay: 40 });
  await page.keyboard.press('Enter');
  const code = await mailedCode('alice@example.com');
  await waitLine('[ACCUEIL] Code envoyé à alice@example.com');
  await sleep(250);
  await page.keyboard.type(code, { delay: 40 });
  await page.keyboard.press('Enter');
  await waitLine('[ACCUEIL] Connecté — choisis un personnage.');
  await sleep(500);
  await typeInto(page, 1030, 110, 'Aude');
  await page.mouse.click(750, 614);
  await waitLine('[ACCUEIL] Création du personnage...');
  await waitLine('[ZONE] écran retiré', 60000);
  console.log('zone atteinte');
  // The view is centred on the avatar: the click's offset from the centre is the walk's.
  await sleep(500);
  const size = await page.evaluate(() => [innerWidth, innerHeight]);
  await page.mouse.click(WALK_CLICK.x, WALK_CLICK.y);
  console.log(`clic de marche : ${WALK_CLICK.x - size[0] / 2} ${WALK_CLICK.y - size[1] / 2}`);
  // Time for the walk of about 300 px, with room for a busy machine.
  await sleep(4000);
}

// The memory line comes 5 s after start; the session journal takes the log's lines every 5 s.
async function memoryLineStep(p) {
  const line = await p.waitLine('[WEB] ', 20000).then(() => p.waitLine(' : tas ', 20000));
  console.log('ligne mémoire : ' + line);
  for (let i = 0; i < 150; ++i) {
    const journal = await readUserFile(p.page, 'journal_session.json');
    if (journal && journal.includes(' : tas ')) {
      console.log('ligne mémoire dans le journal de session');
      return;
    }
    await sleep(100);
  }
  throw new Failure("la ligne mémoire n'atteint pas le journal de session");
}

async function guestRoad(browser) {
  const p = await openPage(browser);
  const { page, waitLine } = p;
  const first = await firstScreen(page, url, FIRST_SCREEN_MS);
  check(first.colours > 1, 'pas de premier écran pour l’invité');
  await waitLine('[ACCUEIL] Connecté — identifie-toi ci-dessous.');
  await sleep(300);
  await page.mouse.click(98, 166);
  await waitLine('[ACCUEIL] Connecté — choisis un personnage.');
  let kept = null;
  for (let i = 0; i < 50 && !kept; ++i) {
    kept = await readUserFile(page, 'compte_invite.json');
    if (!kept) await sleep(100);
  }
  check(kept, "compte_invite.json n'est pas écrit");
  const name = JSON.parse(kept).id;
  console.log('invité : ' + name);
  // The page's periodic save to IndexedDB, then the reload.
  await sleep(2500);
  const from = p.mark();
  const again = await firstScreen(page, url, FIRST_SCREEN_MS);
  check(again.colours > 1, 'pas de premier écran après le rechargement');
  await waitLine('[ACCUEIL] Connecté — identifie-toi ci-dessous.', 20000, from);
  check((await readUserFile(page, 'compte_invite.json')) === kept, 'compte invité perdu au rechargement');
  await sleep(300);
  await page.mouse.click(98, 166);
  await waitLine('[ACCUEIL] Connecté — choisis un personnage.', 20000, from);
  console.log('invité repris après le rechargement');
  await page.close();
}

async function lightModeStep(browser, uncapped) {
  const p = await openPage(browser, { light: true });
  const first = await firstScreen(p.page, url, FIRST_SCREEN_MS);
  check(first.colours > 1, 'pas de premier écran en mode allégé');
  await p.waitLine('mode allégé oui');
  await sleep(500);
  const fps = await drawnFramesPerSecond(p.page, 3000);
  console.log(`images dessinées par seconde : ${fps.toFixed(1)} en mode allégé, ${uncapped.toFixed(1)} sans`);
  check(fps > 5, `mode allégé : ${fps.toFixed(1)} images par seconde, le jeu ne dessine plus`);
  check(fps <= LIGHT_MODE_FPS * 1.1, `mode allégé : ${fps.toFixed(1)} images par seconde`);
  await p.page.close();
}

const browser = await launch(chromium);
let status = 1;
try {
  const played = await firstScreenStep(browser);
  const uncapped = await drawnFramesPerSecond(played.page, 2000);
  await playedRoad(played);
  await memoryLineStep(played);
  // The player leaves: the page goes, its WebSocket with it.
  await played.page.close();
  console.log('page fermée');
  await guestRoad(browser);
  await lightModeStep(browser, uncapped);
  status = 0;
} catch (e) {
  console.error(e instanceof Failure ? e.message : e.stack || String(e));
} finally {
  await browser.close();
}
process.exit(status);
