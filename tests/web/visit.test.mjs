// A new caller's visit in Debian's Chromium: the shipped page, through websockify and the telnet
// front end, to the built door, judged from what xterm.js's own buffer holds. The name is
// typed and echoed; the first screen is 80x25 with code page 437's glyphs in their cells and
// its colours the PC's; the bank, a bet, a spin and Q; the page says the call has ended under
// the door's last screen, and Enter calls again. A tab closed in the middle of a visit is a
// caller gone for the door. (A phone's window: phone.test.mjs.)
import assert from 'node:assert/strict';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {awaitFileHolding, awaitReceived, awaitRow, openBrowser, openPage, rows, startCasino, type}
    from './harness.mjs';

let casino;
let browser;
before(async () => {
  casino = await startCasino();
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
  await casino?.stop();
});

const kQuestion = 'Your name for the casino: ';
// The PC's sixteen colours (CGA and VGA), black to bright white, as ANSI art is drawn in them.
const kPcColours = [
  'rgb(0, 0, 0)', 'rgb(170, 0, 0)', 'rgb(0, 170, 0)', 'rgb(170, 85, 0)',
  'rgb(0, 0, 170)', 'rgb(170, 0, 170)', 'rgb(0, 170, 170)', 'rgb(170, 170, 170)',
  'rgb(85, 85, 85)', 'rgb(255, 85, 85)', 'rgb(85, 255, 85)', 'rgb(255, 255, 85)',
  'rgb(85, 85, 255)', 'rgb(255, 85, 255)', 'rgb(85, 255, 255)', 'rgb(255, 255, 255)',
];

// The machine's bet and cash fields blanked: the machine is about to take a key.
const kMachineWaits = '\x1b[12;15H            \x1b[12;32H            ';

// Types the keys, then waits for `text` on the screen.
async function answer(page, keys, text) {
  await type(page, keys);
  return awaitRow(page, text);
}

// What the casino's events (one may follow any spin) say as their box waits for a key.
const kEventBoxes = [
  'DO YOU TRY TO STOP HIM OR NOT??',  // the mugger
  'PICTURES, ACCEPTING THE $1000 PRIZE!',  // the sweepstakes
  'TO YOU AND SAYS PSSST! TRY OUT MACHINE',  // the tip
];

// Types the keys at the machine, then waits until it takes a key again. An event's box that
// comes first is answered N (the mugger keeps what he grabbed): again until the machine is back,
// for the box first pauses, and a key typed in the pause is type-ahead the box does not take.
async function atTheMachine(page, keys) {
  await type(page, keys);
  if (await awaitReceived(page, [kMachineWaits, ...kEventBoxes]) === 0) return;
  for (let tries = 0; ; ++tries) {
    await type(page, 'N');
    try {
      await awaitReceived(page, kMachineWaits, 2000);
      return;
    } catch (error) {
      if (tries === 5) throw error;
    }
  }
}

test('a new caller plays a visit in the browser', {timeout: 240000}, async () => {
  const page = await openPage(browser, casino.url, 1280, 800);
  await awaitRow(page, kQuestion);
  await answer(page, 'Ann Lee', `${kQuestion}Ann Lee`);
  await page.keyboard.press('Enter');

  // The first screen (FIRST.IMG): its rows 21 and 22 are, in code page 437, B0 B0 B0 B1 nineteen
  // times and B0 B0 B0 (light and medium shade) in red, and a line of plain text.
  await awaitRow(page, "Please activate your Comm Program's Online Sound at this time, then <ENTER>");
  assert.deepEqual(await page.evaluate(() => [window.reels.terminal.cols, window.reels.terminal.rows]),
                   [80, 25]);
  const first = await rows(page);
  assert.ok(first[1].includes('ANN LEE'), first[1]);
  assert.equal(first[20], '░░░▒'.repeat(19) + '░░░');
  assert.equal(first[21],
               ' Eight slot machines, a bank for your fortune and a top-ten board every month  ');
  const shade = await page.evaluate(() => {
    const cell = window.reels.terminal.buffer.active.getLine(20).getCell(3);
    const span = window.reels.terminal.element.querySelector('.xterm-rows').children[20].firstChild;
    return [cell.getChars(), cell.isFgPalette(), cell.getFgColor(), getComputedStyle(span).color];
  });
  assert.deepEqual(shade, ['▒', true, 1, kPcColours[1]]);

  // The rookie's questions, the bank, the maximum bet and a spin.
  await page.keyboard.press('Enter');
  await awaitRow(page, '< Enter to Proceed >');
  await answer(page, '\r', 'Is Online Music activated in your Comm Program?');
  await answer(page, 'N', 'Testing for Enhanced BBS Sound effects.. Did you hear anything?');
  await answer(page, 'N', 'Testing for BBS Bell Sound Effects..     Did you hear anything?');
  await answer(page, 'N', 'How do you wish to be known at the Casino?');
  await answer(page, 'Ace\r', 'You currently have $ 1000 in your account..');
  await atTheMachine(page, '100\r');
  await awaitRow(page, 'SPINS LEFT » 50');
  await atTheMachine(page, 'M');
  await atTheMachine(page, '\r');
  await awaitRow(page, 'SPINS LEFT » 49');

  // Q: the scoreboard, no last month's, and the door hands the caller back: the call ends.
  await answer(page, 'Q', "Would you like to view Last Month's ScoreBoard? <Y/n>");
  // The page says so on the bottom row: the goodbye box over the scoreboard stays whole above
  // it, not scrolled up, with the board's title on row 3 and the box's first line on row 10.
  assert.equal(await answer(page, 'N', 'The casino has hung up. Press Enter to call again.'), 24);
  const goodbye = await rows(page);
  assert.ok(goodbye[2].includes('OFFICIAL MONTHLY TOP PLAYER SCOREBOARD FOR CORVANTA REELS'),
            goodbye.join('\n'));
  assert.ok(goodbye[9].includes('-Returning you to the BBS-'), goodbye.join('\n'));

  // The page's colours are the PC's sixteen, exactly, on black.
  const colours = await page.evaluate(async () => {
    const terminal = window.reels.terminal;
    let strip = '\x1b[2J\x1b[H';
    for (let colour = 0; colour < 16; ++colour) strip += `\x1b[38;5;${colour}m#`;
    await new Promise((resolve) => terminal.write(strip, resolve));
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const drawn = terminal.element.querySelector('.xterm-rows').children[0].querySelectorAll('span');
    const viewport = terminal.element.querySelector('.xterm-viewport');
    return [[...drawn].slice(0, 16).map((span) => getComputedStyle(span).color),
            getComputedStyle(viewport).backgroundColor, getComputedStyle(document.body).backgroundColor];
  });
  assert.deepEqual(colours, [kPcColours, kPcColours[0], kPcColours[0]]);

  // Enter calls again.
  await page.keyboard.press('Enter');
  await awaitRow(page, kQuestion);
  assert.deepEqual(page.failures, []);
  await page.close();
});

test('a tab closed in a visit is a caller gone, in Dorerror.dat', {timeout: 120000}, async () => {
  const page = await openPage(browser, casino.url, 1280, 800);
  await awaitRow(page, kQuestion);
  await page.keyboard.type('Cy Closer\r');
  await awaitRow(page, "Please activate your Comm Program's Online Sound");
  await page.close();
  // The report of that visit: from its caller's name to the next report.
  const log = await awaitFileHolding(path.join(casino.game, 'Dorerror.dat'), 'CY CLOSER');
  const report = log.slice(log.indexOf('CY CLOSER')).split('CORVANTA REELS v')[0];
  assert.ok(report.includes('DEV: STDIO closed by the caller'), report);
});
