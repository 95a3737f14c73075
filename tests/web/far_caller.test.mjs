// A caller a second away each way on the web: websockify reaches the front end through a line
// that holds every byte a second in each direction (2 s of round trip). The door's question
// reaches the browser's UTF-8 terminal and its answer comes back before the first screen goes
// out, so every byte the page receives is UTF-8, telnet's own commands aside, and the first
// screen is drawn whole.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {awaitRow, openBrowser, openPage, rows, startCasino} from './harness.mjs';

// The bytes without telnet's commands (RFC 854: IAC IAC is one 0xFF; IAC and an option verb
// with its option, a subnegotiation to IAC SE, and any other IAC command carry no data).
function withoutTelnet(bytes) {
  const IAC = 255, SB = 250, SE = 240, WILL = 251, DONT = 254;
  const data = [];
  for (let at = 0; at < bytes.length; ++at) {
    if (bytes[at] !== IAC) {
      data.push(bytes[at]);
      continue;
    }
    const command = bytes[++at];
    if (command === IAC) {
      data.push(IAC);
    } else if (command >= WILL && command <= DONT) {
      ++at;
    } else if (command === SB) {
      while (at < bytes.length && !(bytes[at] === IAC && bytes[at + 1] === SE)) ++at;
      ++at;
    }
  }
  return Uint8Array.from(data);
}

test('a UTF-8 terminal a second away each way is sent only UTF-8', {timeout: 180000}, async () => {
  const casino = await startCasino({farSeconds: 1});
  const browser = await openBrowser();
  try {
    const page = await openPage(browser, casino.url, 1280, 800);
    await awaitRow(page, 'Your name for the casino: ');
    await page.keyboard.type('Di Far\r');
    await awaitRow(page, "Please activate your Comm Program's Online Sound at this time, then <ENTER>");
    const screen = await rows(page);
    assert.equal(screen[20], '░░░▒'.repeat(19) + '░░░');
    const received = withoutTelnet(Buffer.concat(page.received));
    assert.ok(received.length > 4000, `${received.length} bytes`);
    assert.doesNotThrow(() => new TextDecoder('utf-8', {fatal: true}).decode(received));
    assert.deepEqual(page.failures, []);
  } finally {
    await browser.close();
    await casino.stop();
  }
});
