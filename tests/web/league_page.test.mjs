// league.html in Debian's Chromium, as phones (360 and 390 pixels wide) and a desk (1280) show
// it: the page the built door writes with --league-send for a board whose ten richest players
// have the longest aliases a player can take, under a long board name. No window scrolls
// sideways, each of the ten rows is there, within the window, with its alias, money and board
// whole, and the pictures of the top ten and the boards' totals lie inside the window, readable.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {pathToFileURL} from 'node:url';

import {openBrowser, openPage} from './harness.mjs';

const kBoard = 'Saltmarsh Harbour Lights BBS';
let place;
let browser;

// Eleven players of this month, the Nth with $N00,000 and an alias of 20 characters (18 Ws and
// its number, the longest an alias is); the ten richest are players 11 down to 2.
function players(today) {
  const lines = [today];
  for (let n = 1; n <= 11; ++n) {
    lines.push(`PLAYER ${n},${'W'.repeat(18)}${String(n).padStart(2, '0')}, ${n * 100000}, 1, ${n},${today},N`);
  }
  return lines.map((line) => `${line}\r\n`).join('');
}

before(async () => {
  place = fs.mkdtempSync(path.join(os.tmpdir(), 'corvreel-league-page-'));
  const game = path.join(place, 'game');
  for (const folder of ['outb', 'inb']) fs.mkdirSync(path.join(place, folder));
  execFileSync(path.join(process.env.CORVREEL_SOURCE_DIR, 'scripts', 'corvreel-setup'), [game],
               {stdio: 'ignore'});
  const door = (...args) => execFileSync(process.env.CORVREEL_BINARY, args, {cwd: game}).toString();
  const made = door('--league-keygen');
  const key = made.split('\n').find((line) => line.startsWith('public key: ')).slice(12);
  fs.writeFileSync(path.join(game, 'LEAGUE.CFG'), [
    'league Corvanta Cup', 'address 21:1/100', `outbound ${path.join(place, 'outb')}`,
    `inbound ${path.join(place, 'inb')}`, 'secret LEAGUE.KEY', `member 21:1/100 ${key} ${kBoard}`,
  ].join('\n') + '\n');
  const now = new Date();
  const today = [now.getMonth() + 1, now.getDate()].map((n) => String(n).padStart(2, '0')).join('-') +
                `-${now.getFullYear()}`;
  fs.writeFileSync(path.join(game, 'Player.$$$'), players(today));
  door('--league-send');
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
  fs.rmSync(place, {recursive: true, force: true});
});

for (const [width, height] of [[360, 640], [390, 844], [1280, 800]]) {
  test(`league.html at ${width} pixels: no sideways scrolling, every row whole`, async () => {
    const url = pathToFileURL(path.join(place, 'game', 'league.html')).href;
    const page = await openPage(browser, url, width, height);
    const shown = await page.evaluate(() => ({
      width: document.documentElement.clientWidth,
      scrollWidth: document.documentElement.scrollWidth,
      rows: [...document.querySelectorAll('tbody tr')].map((row) => {
        const box = row.getBoundingClientRect();
        return {text: row.innerText, left: box.left, right: box.right, height: box.height};
      }),
    }));
    assert.equal(shown.scrollWidth, shown.width);
    assert.equal(shown.rows.length, 10);
    shown.rows.forEach((row, at) => {
      const n = 11 - at;
      assert.ok(row.height > 0 && row.left >= 0 && row.right <= shown.width, JSON.stringify(row));
      for (const whole of [`${'W'.repeat(18)}${String(n).padStart(2, '0')}`,
                           `${(n * 100000).toLocaleString('en-US')}`, kBoard]) {
        assert.ok(row.text.includes(whole), `row ${at + 1} lacks ${whole}: ${row.text}`);
      }
    });
    // The pictures: the top ten's bars and the boards' totals, inside the window, their words
    // inside them and in a font no smaller than 10 pixels as drawn (nor larger than 30).
    const charts = await page.evaluate(() => [...document.querySelectorAll('svg.chart')].map((svg) => {
      const box = svg.getBoundingClientRect();
      const words = [...svg.querySelectorAll('text')].map((text) => {
        const drawn = text.getBoundingClientRect();
        return {text: text.textContent, left: drawn.left, right: drawn.right, height: drawn.height};
      });
      return {left: box.left, right: box.right, words, bars: svg.querySelectorAll('rect').length};
    }));
    assert.deepEqual(charts.map((chart) => chart.bars), [10, 1]);
    for (const chart of charts) {
      assert.ok(chart.left >= 0 && chart.right <= shown.width, JSON.stringify(chart));
      for (const word of chart.words) {
        assert.ok(word.left >= chart.left - 0.5 && word.right <= chart.right + 0.5, JSON.stringify(word));
        assert.ok(word.height >= 10 && word.height <= 30, JSON.stringify(word));
      }
    }
    assert.ok(charts[0].words.some((word) => word.text === `1 ${'W'.repeat(18)}11`));
    assert.ok(charts[1].words.some((word) => word.text === kBoard));
    if (process.env.CORVREEL_SHOTS) {
      await page.screenshot({path: path.join(process.env.CORVREEL_SHOTS, `league-${width}.png`),
                             fullPage: true});
    }
    assert.deepEqual(page.failures, []);
    await page.close();
  });
}
