// The page on a phone in Debian's Chromium (a touch screen, 390x844 upright, 844x390 sideways):
// the door's whole 80x25 screen inside the width; a visit played by taps on the page's buttons
// and text composed as Android keyboards send it (IME); the screen drawn again whole after each
// turn; and the page loads, and says so in words until it has, with many tabs at once and with
// a request that comes seconds after its connection.
import assert from 'node:assert/strict';
import net from 'node:net';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {awaitReceived, awaitRow, kStepBound, openBrowser, openPage, phoneContext, rows, startCasino}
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
const kBusy = 'The casino has not answered yet: its lines may all be busy. Please wait.';
const kLoading = 'Corvanta Reels is loading its terminal. If these words stay, reload the page.';
const kMachineWaits = '\x1b[12;15H            \x1b[12;32H            ';
const kEventBoxes = [
  'DO YOU TRY TO STOP HIM OR NOT??', 'PICTURES, ACCEPTING THE $1000 PRIZE!',
  'TO YOU AND SAYS PSSST! TRY OUT MACHINE',
];

// A picture of the page for the one who reads the tests' results, where CORVREEL_SHOTS names a
// folder.
async function shoot(page, name) {
  const folder = process.env.CORVREEL_SHOTS;
  if (folder) await page.screenshot({path: path.join(folder, `${name}.png`)});
}

// The terminal's size, where its screen lies, and what the page could scroll sideways.
function layout(page) {
  return page.evaluate(() => {
    const terminal = window.reels.terminal;
    const screen = terminal.element.querySelector('.xterm-screen').getBoundingClientRect();
    const keys = [...document.querySelectorAll('#keys button')].map((b) => b.getBoundingClientRect());
    return {
      size: [terminal.cols, terminal.rows],
      screen: [screen.left, screen.top, screen.right, screen.bottom],
      window: [window.innerWidth, window.innerHeight],
      scrollWidth: document.scrollingElement.scrollWidth,
      keysInside: keys.every((k) => k.left >= 0 && k.top >= 0 && k.right <= window.innerWidth &&
                                    k.bottom <= window.innerHeight),
      keyCount: keys.length,
    };
  });
}

function assertWhole(shown, what) {
  assert.deepEqual(shown.size, [80, 25], what);
  const [left, top, right, bottom] = shown.screen;
  assert.ok(left >= 0 && top >= 0 && right <= shown.window[0] + 0.5 && bottom <= shown.window[1] + 0.5,
            `${what}: the screen ${shown.screen} outside the window ${shown.window}`);
  assert.ok(shown.scrollWidth <= shown.window[0], `${what}: scrolls sideways to ${shown.scrollWidth}`);
}

// Every cell of the screen: its character and its colours, a row a string.
function cells(page) {
  return page.evaluate(async () => {
    const terminal = window.reels.terminal;
    await new Promise((resolve) => terminal.write('', resolve));  // all that came, drawn
    const buffer = terminal.buffer.active;
    const shown = [];
    for (let y = 0; y < terminal.rows; ++y) {
      const line = buffer.getLine(buffer.viewportY + y);
      let row = '';
      for (let x = 0; x < terminal.cols; ++x) {
        const cell = line.getCell(x);
        row += `${cell.getChars() || ' '}${cell.getFgColor()}/${cell.getBgColor()}${cell.isBold()};`;
      }
      shown.push(row);
    }
    return shown;
  });
}

// The page's button for `name`: a button whose text begins with the key's name.
function button(page, name) {
  const escaped = name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return page.locator('#keys button').filter({hasText: new RegExp(`^${escaped}( |$)`)});
}

async function tap(page, names) {
  page.typedAt = page.receivedText.length;
  for (const name of names) await button(page, name).tap();
}

// Text as an Android keyboard sends it: each word composed letter by letter, then committed,
// and the blank between words committed alone.
async function compose(page, cdp, text) {
  page.typedAt = page.receivedText.length;
  const words = text.split(' ');
  for (let at = 0; at < words.length; ++at) {
    if (at > 0) await cdp.send('Input.insertText', {text: ' '});
    const word = words[at];
    for (let length = 1; length <= word.length; ++length) {
      await cdp.send('Input.imeSetComposition',
                     {text: word.slice(0, length), selectionStart: length, selectionEnd: length});
    }
    await cdp.send('Input.insertText', {text: word});
  }
}

function focusedOnTerminal(page) {
  return page.evaluate(() => document.activeElement === window.reels.terminal.textarea);
}

test('upright and sideways the whole 80x25 lies inside the width, with the keys on the screen',
     {timeout: 120000}, async () => {
  for (const [width, height, name] of [[390, 844, 'upright'], [844, 390, 'sideways'],
                                       [360, 640, 'small-upright']]) {
    const page = await openPage(browser, casino.url, width, height, {phone: true});
    await awaitRow(page, kQuestion);
    const shown = await layout(page);
    assertWhole(shown, `${width}x${height}`);
    assert.equal(shown.keyCount, 22);
    assert.ok(shown.keysInside, `${width}x${height}: a key off the screen`);
    await shoot(page, `phone-${name}-${width}x${height}`);
    await page.close();
  }
  // A desk's window, with a mouse: the same screen, and no buttons.
  const desk = await openPage(browser, casino.url, 1280, 800);
  await awaitRow(desk, kQuestion);
  assertWhole(await layout(desk), 'desk');
  assert.equal(await desk.evaluate(() => getComputedStyle(document.getElementById('keys')).display),
               'none');
  await desk.close();
});

test('a visit from the name to Q played by taps and composed text alone', {timeout: 240000},
     async () => {
  const page = await openPage(browser, casino.url, 390, 844, {phone: true});
  const cdp = await page.context().newCDPSession(page);
  await awaitRow(page, kQuestion);
  // A tap on the black under the screen gives the terminal the focus, for the phone's keyboard.
  await page.evaluate(() => document.activeElement.blur());
  assert.equal(await focusedOnTerminal(page), false);
  // (Above the screen, which stands in the middle of its room: a tap near a button is the
  // button's, as a finger's is.)
  const above = await page.evaluate(() => window.reels.terminal.element.getBoundingClientRect().top);
  assert.ok(above > 20, `${above}`);
  await page.touchscreen.tap(195, above / 2);
  assert.equal(await focusedOnTerminal(page), true);

  await compose(page, cdp, 'Dot Ray');
  await awaitRow(page, `${kQuestion}Dot Ray`);
  await tap(page, ['Enter']);
  await awaitRow(page, "Please activate your Comm Program's Online Sound at this time, then <ENTER>");
  assert.ok((await rows(page))[1].includes('DOT RAY'));
  await tap(page, ['Enter']);
  await awaitRow(page, '< Enter to Proceed >');
  await tap(page, ['Enter']);
  await awaitRow(page, 'Is Online Music activated in your Comm Program?');
  await tap(page, ['N']);
  await awaitRow(page, 'Testing for Enhanced BBS Sound effects.. Did you hear anything?');
  await tap(page, ['N']);
  await awaitRow(page, 'Testing for BBS Bell Sound Effects..     Did you hear anything?');
  await tap(page, ['N']);
  await awaitRow(page, 'How do you wish to be known at the Casino?');
  // The buttons leave the focus where it was: the phone's keyboard stays up for the alias.
  assert.equal(await focusedOnTerminal(page), true);
  await compose(page, cdp, 'Ace');
  await tap(page, ['Enter']);
  await awaitRow(page, 'You currently have $ 1000 in your account..');
  // Del erases the entry, as a rubout does at the door's fields: the field holds 200 alone.
  await tap(page, ['1', '5', 'Del', '2', '0', '0']);
  await page.waitForFunction(() => window.reels.terminal.buffer.active.getLine(10)
      .translateToString(true).slice(47, 57).trim() === '200', null, {timeout: kStepBound})
      .catch(async (error) => {
        throw new Error(`${error.message}: row 11 shows "${(await rows(page))[10]}"`);
      });
  await tap(page, ['Enter']);
  await awaitReceived(page, kMachineWaits);
  await awaitRow(page, 'SPINS LEFT » 50');
  for (const keys of [['M'], ['Enter']]) {
    await tap(page, keys);
    if (await awaitReceived(page, [kMachineWaits, ...kEventBoxes]) > 0) {
      for (let tries = 0; ; ++tries) {
        await tap(page, ['N']);
        try {
          await awaitReceived(page, kMachineWaits, 2000);
          break;
        } catch (error) {
          if (tries === 5) throw error;
        }
      }
    }
  }
  await awaitRow(page, 'SPINS LEFT » 49');
  await shoot(page, 'phone-upright-machine');
  await tap(page, ['Q']);
  await awaitRow(page, "Would you like to view Last Month's ScoreBoard? <Y/n>");
  await tap(page, ['N']);
  await awaitRow(page, 'The casino has hung up. Press Enter to call again.');
  assert.deepEqual(page.failures, []);
  await page.close();
});

test('after a turn either way the screen is drawn again whole, as freshly drawn',
     {timeout: 120000}, async () => {
  const page = await openPage(browser, casino.url, 390, 844, {phone: true});
  await awaitRow(page, kQuestion);
  await page.keyboard.type('Eve Turner\r');
  await awaitRow(page, "Please activate your Comm Program's Online Sound at this time, then <ENTER>");
  const fresh = await cells(page);
  assert.equal(fresh[20].split(';').length, 81, 'the first screen, 80 columns');
  for (const [width, height] of [[844, 390], [390, 844], [844, 390]]) {
    page.typedAt = page.receivedText.length;
    await page.setViewportSize({width, height});
    await awaitReceived(page, '\x1b[0m\x1b[2J');  // the door's screen again, from a clear one
    const shown = await layout(page);
    assertWhole(shown, `turned to ${width}x${height}`);
    const now = await cells(page);
    const differing = now.map((row, y) => (row === fresh[y] ? null : {y, now: row, fresh: fresh[y]}))
        .filter((row) => row !== null);
    assert.deepEqual(differing, [], `turned to ${width}x${height}`);
    await shoot(page, `phone-turned-${width}x${height}`);
  }
  await page.close();
});

test('twenty tabs opened at once each reach the name question or the busy notice',
     {timeout: 180000}, async () => {
  const context = await phoneContext(browser, 390, 844);
  const pages = await Promise.all(Array.from({length: 20}, () => context.newPage()));
  await Promise.all(pages.map((page) => page.goto(casino.url)));
  const reached = await Promise.all(pages.map(async (page) => {
    const found = await page.waitForFunction(([question, busy]) => {
      const terminal = window.reels?.terminal;
      if (!terminal) return '';
      const buffer = terminal.buffer.active;
      for (let y = 0; y < terminal.rows; ++y) {
        const row = buffer.getLine(buffer.viewportY + y).translateToString(true);
        if (row.includes(question)) return 'question';
        if (row.includes(busy)) return 'busy';
      }
      return '';
    }, [kQuestion, kBusy], {timeout: kStepBound});
    return found.jsonValue();
  }));
  // The front end takes 16 callers at once (reels-socat.service): the others wait, told so.
  const asked = reached.filter((r) => r === 'question').length;
  assert.ok(asked >= 1 && asked <= 16 && reached.length === 20, reached.join(' '));
  await context.close();
});

test('the page says in words that it loads until its script runs', {timeout: 60000}, async () => {
  const context = await phoneContext(browser, 390, 844);
  const page = await context.newPage();
  await page.route('**/xterm/xterm.js', (route) => route.abort());
  await page.goto(casino.url);
  assert.equal((await page.locator('#casino').innerText()).trim(), kLoading);
  assert.equal(await page.locator('#keys button').count(), 0);
  await context.close();
});

test('a request sent 5 s after its connection opened is served', {timeout: 60000}, async () => {
  for (const file of ['reels-web.js', 'xterm/xterm.js']) {
    const answer = await new Promise((resolve, reject) => {
      const line = net.connect(casino.webPort, '127.0.0.1');
      let got = '';
      line.on('data', (block) => {
        got += block.toString('latin1');
      });
      line.on('end', () => resolve(got));
      line.on('error', reject);
      line.on('connect', () => setTimeout(() => {
        line.write(`GET /${file} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
      }, 5000));
    });
    assert.match(answer, /^HTTP\/1\.1 200 OK\r\n/, `${file}: ${answer.slice(0, 200)}`);
  }
});
