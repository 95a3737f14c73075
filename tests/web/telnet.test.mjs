// The page's telnet on its own, in Node: what it answers a board's telnet over WebSocket that
// asks the terminal type (RFC 1091), however the frames split the requests, and that the rest of
// its telnet is as before.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {createRequire} from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);
const source = process.env.CORVREEL_SOURCE_DIR ?? path.resolve(import.meta.dirname, '../..');
const {Telnet} = require(path.join(source, 'web', 'reels-web.js'));

const IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
const TTYPE = 24, NAWS = 31, NEW_ENVIRON = 39;
const kSend = [IAC, SB, TTYPE, 1, IAC, SE];
const kIs = [IAC, SB, TTYPE, 0, ...Buffer.from('xterm-256color'), IAC, SE];

// A page's telnet on an 80x25 terminal: what it sent and what it showed, each frame as it came.
function line() {
  const sent = [];
  const telnet = new Telnet((bytes) => sent.push(...bytes), () => [80, 25]);
  const shown = [];
  const receive = (...frames) => {
    for (const frame of frames) shown.push(...telnet.receive(Uint8Array.from(frame)));
  };
  return {sent, shown, receive, telnet};
}

test('the terminal type is said when asked, once agreed, each time asked', () => {
  const cases = [
    {what: 'asked after DO', frames: [[IAC, DO, TTYPE], kSend], answer: [IAC, WILL, TTYPE, ...kIs]},
    {what: 'asked twice: the one type twice', frames: [[IAC, DO, TTYPE], kSend, kSend],
     answer: [IAC, WILL, TTYPE, ...kIs, ...kIs]},
    {what: 'DO twice: agreed once', frames: [[IAC, DO, TTYPE, IAC, DO, TTYPE]],
     answer: [IAC, WILL, TTYPE]},
    {what: 'asked before DO: nothing said', frames: [kSend], answer: []},
    {what: 'DONT: refused, and asking after it says nothing',
     frames: [[IAC, DO, TTYPE], [IAC, DONT, TTYPE], kSend], answer: [IAC, WILL, TTYPE, IAC, WONT, TTYPE]},
    {what: 'IS from the other side is no request', frames: [[IAC, DO, TTYPE], kIs],
     answer: [IAC, WILL, TTYPE]},
    {what: 'other options still refused', frames: [[IAC, DO, NEW_ENVIRON]],
     answer: [IAC, WONT, NEW_ENVIRON]},
    {what: 'the size still told', frames: [[IAC, DO, NAWS]],
     answer: [IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE]},
  ];
  for (const c of cases) {
    const {sent, receive} = line();
    receive(...c.frames);
    assert.deepEqual(sent, c.answer, c.what);
  }
});

test('the request split across frames anywhere, among the screen, is answered the same', () => {
  // The screen's bytes A to D and a 255, which telnet doubles.
  const bytes = [...Buffer.from('AB'), IAC, DO, TTYPE, ...Buffer.from('C'), ...kSend,
                 ...Buffer.from('D'), IAC, IAC];
  for (let cut = 0; cut <= bytes.length; ++cut) {
    for (let second = cut; second <= bytes.length; ++second) {
      const {sent, shown, receive} = line();
      receive(bytes.slice(0, cut), bytes.slice(cut, second), bytes.slice(second));
      assert.deepEqual(sent, [IAC, WILL, TTYPE, ...kIs], `cut at ${cut} and ${second}`);
      assert.deepEqual(shown, [...Buffer.from('ABCD'), 255], `cut at ${cut} and ${second}`);
    }
  }
});

test('a subnegotiation that never ends keeps a few bytes, and the next request is answered', () => {
  const {sent, shown, receive, telnet} = line();
  receive([IAC, DO, TTYPE]);
  const flood = new Uint8Array(1 << 20).fill(65);
  flood.set([IAC, SB, TTYPE, 1]);
  receive(flood, [IAC, IAC], flood.subarray(4));
  assert.ok(telnet.sub.length <= 64, `${telnet.sub.length} bytes kept`);
  assert.deepEqual(shown, []);
  receive([IAC, SE, ...Buffer.from('x')], kSend);
  // The flood, once ended, was one request (its first bytes ask); then one more.
  assert.deepEqual(sent.slice(3), [...kIs, ...kIs]);
  assert.deepEqual(shown, [...Buffer.from('x')]);
});
