// The browser's Enter to the first screen: a new caller in Debian's Chromium on the shipped page,
// through websockify and the telnet front end to the release door (tests/web/harness.mjs), on
// the loopback and through a line that holds every byte 0.6 s each way (1.2 s of round trip).
// Timed in the page, from the Enter that ends the name to the terminal's parse of the bytes that
// complete the first screen's art; the bytes the page received that are not UTF-8 (telnet's
// commands aside) are counted too. Prints JSON for bench/report.py.
//
//   node bench/web_first_screen.mjs BUILD_DIR [ROUNDS]
import path from 'node:path';

const build = path.resolve(process.argv[2]);
const rounds = Number(process.argv[3] ?? 5);
const source = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
Object.assign(process.env, {
  CORVREEL_SOURCE_DIR: source,
  CORVREEL_BINARY: path.join(build, 'corvreel'),
  CORVREEL_ASK_NAME: path.join(build, 'corvreel-ask-name'),
  CORVREEL_WEB_ROOT: path.join(build, 'web'),
});
const {awaitRow, openBrowser, openPage, startCasino} =
    await import(path.join(source, 'tests', 'web', 'harness.mjs'));

// The first screen's last row of art, which comes in the same write as the rest; the sound
// prompt below it comes after a pause of the game's own.
const kLastRow = ' Eight slot machines, a bank for your fortune and a top-ten board every month';

// Bytes that do not start or continue a UTF-8 character where they stand, telnet taken out.
function notUtf8(frames) {
  const bytes = Buffer.concat(frames);
  let bad = 0;
  let expect = 0;
  for (let at = 0; at < bytes.length; ++at) {
    const byte = bytes[at];
    if (byte === 255) {  // IAC: a command of two or three bytes, or a subnegotiation
      const command = bytes[at + 1];
      if (command === 255) continue;
      if (command === 250) {
        while (at < bytes.length && !(bytes[at] === 255 && bytes[at + 1] === 240)) ++at;
      }
      at += command >= 251 && command <= 254 ? 2 : 1;
      continue;
    }
    if (expect > 0) {
      if ((byte & 0xc0) === 0x80) {
        --expect;
        continue;
      }
      ++bad;
      expect = 0;
    }
    if (byte < 0x80) continue;
    if (byte >= 0xc2 && byte <= 0xdf) expect = 1;
    else if (byte >= 0xe0 && byte <= 0xef) expect = 2;
    else if (byte >= 0xf0 && byte <= 0xf4) expect = 3;
    else ++bad;
  }
  return bad;
}

async function measure(farSeconds) {
  const casino = await startCasino({farSeconds});
  const browser = await openBrowser();
  const seconds = [];
  let bad = 0;
  try {
    for (let round = 0; round < rounds; ++round) {
      const page = await openPage(browser, casino.url, 1280, 800);
      await awaitRow(page, 'Your name for the casino: ');
      await page.keyboard.type(`Bench ${String.fromCharCode(65 + round)}`);
      const taken = await page.evaluate((last) => new Promise((resolve) => {
        const terminal = window.reels.terminal;
        const shown = () => {
          const buffer = terminal.buffer.active;
          for (let y = 0; y < terminal.rows; ++y) {
            if (buffer.getLine(buffer.viewportY + y).translateToString(true).includes(last)) {
              return true;
            }
          }
          return false;
        };
        const start = performance.now();
        const watch = terminal.onWriteParsed(() => {
          if (!shown()) return;
          watch.dispose();
          resolve((performance.now() - start) / 1000);
        });
        terminal.input('\r');
      }), kLastRow);
      seconds.push(taken);
      bad += notUtf8(page.received);
      await page.close();
    }
  } finally {
    await browser.close();
    await casino.stop();
  }
  const sorted = [...seconds].sort((a, b) => a - b);
  return {round_trip: 2 * farSeconds, seconds, median: sorted[Math.floor(sorted.length / 2)],
          not_utf8_bytes: bad};
}

const loopback = await measure(0);
const far = await measure(0.6);
console.log(JSON.stringify({rounds, loopback, far}, null, 1));
