// Corvanta Reels in a browser: a terminal (xterm.js) on a WebSocket that websockify turns into
// a telnet connection to the front end (reels-login telnet, behind socat or systemd).
//
// The page speaks the little telnet the door needs: it takes telnet's commands out of what
// comes, agrees to the front end's and the door's echo and suppressed go-ahead, tells the
// window's size when the door asks for it (NAWS), says its terminal type when asked (TTYPE: a
// board's own telnet over WebSocket asks it, to choose UTF-8), and refuses every other option.
// Every key leaves as a binary frame: websockify closes the call on a text frame.
// The terminal is always 80x25, the door's whole screen, in the largest font that fits the room
// beside or under the keys (scaled down past the smallest font), so a phone held upright shows
// all of it across its width. When the phone turns, the page tells the size again, and the door
// draws the screen again whole. The keys are large buttons for the door's keys, for a phone;
// a tap anywhere else brings up the phone's own keyboard. A call that the casino holds
// waiting for a free line, with nothing said, gets a word on the bottom row; when the call ends
// the page says so there, under the door's last screen, and Enter calls again.
'use strict';

// The telnet, apart from the page, so that nothing of it is global but the class.
const Telnet = (() => {
  const IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
  const ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;
  const IS = 0, SEND = 1;  // TTYPE's subnegotiation (RFC 1091)
  // The terminal type the page says: xterm.js does what xterm does, in UTF-8 and 256 colours.
  const kTerminalType = 'xterm-256color';
  const kMostSubnegotiation = 64;  // bytes of a subnegotiation kept; the rest is dropped

  // Telnet on the caller's side. `send` takes bytes for the line; `size` gives the terminal's
  // columns and rows. Negotiation follows RFC 1143: an option already in the state asked for is
  // not answered, so no two sides loop.
  class Telnet {
    constructor(send, size) {
      this.send = send;
      this.size = size;
      this.state = 'data';
      this.verb = 0;
      this.his = new Set();  // options the other side has on: echo, suppressed go-ahead
      this.tellsSize = false;
      this.toldSize = '';
      this.tellsType = false;
      this.sub = [];  // the subnegotiation being read, up to kMostSubnegotiation bytes
    }

    // The screen's bytes of what came, telnet's commands taken out; a subnegotiation is read
    // to its end, its first bytes kept (a request for the terminal type is answered), the rest
    // dropped.
    receive(bytes) {
      const screen = new Uint8Array(bytes.length);
      let length = 0;
      for (const byte of bytes) {
        switch (this.state) {
          case 'data':
            if (byte === IAC) this.state = 'iac';
            else screen[length++] = byte;
            break;
          case 'iac':
            if (byte === IAC) {
              screen[length++] = IAC;
              this.state = 'data';
            } else if (byte >= WILL && byte <= DONT) {
              this.verb = byte;
              this.state = 'option';
            } else {
              this.state = byte === SB ? 'sub' : 'data';  // any other command shows nothing
              this.sub = [];
            }
            break;
          case 'option':
            this.negotiate(this.verb, byte);
            this.state = 'data';
            break;
          case 'sub':
            if (byte === IAC) this.state = 'sub-iac';
            else if (this.sub.length < kMostSubnegotiation) this.sub.push(byte);
            break;
          case 'sub-iac':
            if (byte === SE) {
              this.state = 'data';
              this.subnegotiated(this.sub);
            } else {
              this.state = 'sub';  // IAC IAC is a 255 of the subnegotiation's
              if (byte === IAC && this.sub.length < kMostSubnegotiation) this.sub.push(byte);
            }
            break;
        }
      }
      return screen.subarray(0, length);
    }

    negotiate(verb, option) {
      if (verb === WILL) {
        if (option !== ECHO && option !== SGA) {
          this.send([IAC, DONT, option]);
        } else if (!this.his.has(option)) {
          this.his.add(option);
          this.send([IAC, DO, option]);
        }
      } else if (verb === WONT) {
        if (this.his.delete(option)) this.send([IAC, DONT, option]);
      } else if (verb === DO) {
        if (option === TTYPE) {
          if (!this.tellsType) {
            this.tellsType = true;
            this.send([IAC, WILL, TTYPE]);
          }
        } else if (option !== NAWS) {
          this.send([IAC, WONT, option]);
        } else if (!this.tellsSize) {
          this.tellsSize = true;
          this.send([IAC, WILL, NAWS]);
          this.tellSize();
        }
      } else if (option === NAWS && this.tellsSize) {  // DONT NAWS
        this.tellsSize = false;
        this.toldSize = '';
        this.send([IAC, WONT, NAWS]);
      } else if (option === TTYPE && this.tellsType) {  // DONT TTYPE
        this.tellsType = false;
        this.send([IAC, WONT, TTYPE]);
      }
    }

    // A subnegotiation read whole: the other side asks the terminal type, once the page agreed
    // to say it. The one type, however often it asks (RFC 1091: a type said again ends the list).
    subnegotiated(sub) {
      if (sub[0] !== TTYPE || sub[1] !== SEND || !this.tellsType) return;
      const type = [...kTerminalType].map((letter) => letter.charCodeAt(0));
      this.send([IAC, SB, TTYPE, IS, ...type, IAC, SE]);
    }

    // The window's size, once the other side asked for it, and again whenever it changes; with
    // `again`, even when it has not, which the door takes as a window redrawn (the phone turned).
    tellSize(again = false) {
      const [columns, rows] = this.size();
      if (!this.tellsSize || (!again && this.toldSize === `${columns}x${rows}`)) return;
      this.toldSize = `${columns}x${rows}`;
      const told = [IAC, SB, NAWS];
      for (const byte of [columns >> 8, columns & 255, rows >> 8, rows & 255]) {
        told.push(byte);
        if (byte === IAC) told.push(IAC);
      }
      this.send(told.concat([IAC, SE]));
    }
  }

  return Telnet;
})();

// The page's tests load the telnet on its own, in Node.
if (typeof module === 'object' && module.exports) module.exports = {Telnet};

(() => {
  if (typeof document === 'undefined') return;  // no page: loaded by a test
  const kColumns = 80;
  const kRows = 25;
  const kLargestFont = 24;  // pixels
  const kSmallestFont = 6;
  // The door's keys as buttons: the key's name, a word of what it does, the bytes it sends.
  const kKeys = [
    ['Enter', 'spin', '\r'], ['B', 'bet', 'B'], ['M', 'max', 'M'], ['C', 'machine', 'C'],
    ['V', 'top ten', 'V'], ['H', 'help', 'H'], ['S', 'sound', 'S'], ['T', 'music', 'T'],
    ['Q', 'quit', 'Q'], ['Y', 'yes', 'Y'], ['N', 'no', 'N'],
    ...'1234567890'.split('').map((digit) => [digit, '', digit]),
    ['Del', 'rub out', '\x7f'],
  ];
  // A call the casino holds without a word (the front end takes so many callers at once, and
  // the next waits for one to leave) is told so after this long.
  const kWaitingSeconds = 5;
  const kWaitingWords = 'The casino has not answered yet: its lines may all be busy. Please wait.';
  // The PC's sixteen colours, which ANSI art is drawn in; black is black.
  const kTheme = {
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55',
    brightYellow: '#ffff55', brightBlue: '#5555ff', brightMagenta: '#ff55ff',
    brightCyan: '#55ffff', brightWhite: '#ffffff',
  };

  const place = document.getElementById('casino');
  const terminal = new Terminal({
    cols: kColumns,
    rows: kRows,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    fontSize: kLargestFont,
    theme: kTheme,
    scrollback: 0,
  });
  place.replaceChildren();  // the words that stood there while the terminal had not come
  terminal.open(place);
  window.reels = {terminal};  // for the page's tests, which read what the terminal shows

  // 80x25 in the largest font that fits the room, in half pixels; where even the smallest font
  // is too large, that font scaled down to fit, so no column is ever cut or wrapped.
  function fit() {
    const room = place.getBoundingClientRect();
    const screen = terminal.element.querySelector('.xterm-screen');
    terminal.element.style.transform = '';
    let drawn = null;
    for (let font = kLargestFont; font >= kSmallestFont; font -= 0.5) {
      terminal.options.fontSize = font;
      drawn = screen.getBoundingClientRect();
      if (drawn.width <= room.width && drawn.height <= room.height) return;
    }
    const scale = Math.min(room.width / drawn.width, room.height / drawn.height);
    terminal.element.style.transform = `scale(${scale})`;
  }

  const encoder = new TextEncoder();
  let socket = null;
  let telnet = null;
  let calling = false;  // a call is open or opening; otherwise Enter calls again

  // A word on the bottom row, the cursor left where it was: under the door's last screen, or
  // while the casino has said nothing yet.
  function sayBelow(words) {
    terminal.write(`\x1b7\x1b[0m\x1b[${kRows};1H\x1b[2K${words}\x1b8`);
  }

  function call() {
    calling = true;
    terminal.reset();
    const address = new URL('websockify', location.href);
    address.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const line = new WebSocket(address, ['binary']);
    line.binaryType = 'arraybuffer';
    const send = (bytes) => {
      if (line.readyState === WebSocket.OPEN) line.send(new Uint8Array(bytes));
    };
    telnet = new Telnet(send, () => [terminal.cols, terminal.rows]);
    let answered = false;
    let heard = false;
    let saidWaiting = false;
    const waiting = setTimeout(() => {
      saidWaiting = true;
      sayBelow(kWaitingWords);
    }, kWaitingSeconds * 1000);
    line.onopen = () => {
      answered = true;
    };
    line.onmessage = (event) => {
      if (!heard) {
        heard = true;
        clearTimeout(waiting);
        if (saidWaiting) sayBelow('');
      }
      terminal.write(telnet.receive(new Uint8Array(event.data)));
    };
    line.onclose = () => {
      clearTimeout(waiting);
      if (socket !== line) return;
      calling = false;
      const said = answered ? 'The casino has hung up.' : 'The casino did not answer.';
      // On the bottom row, cleared: the door's last screen stays whole above it, not scrolled.
      terminal.write(`\x1b[0m\x1b[${kRows};1H\x1b[2K${said} Press Enter to call again.`);
    };
    socket = line;
  }

  // The caller's keys, from the terminal (the phone's keyboard, composed text too) or a button.
  function press(keys) {
    if (calling) {
      if (socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(keys));
    } else if (keys === '\r') {
      call();
    }
  }
  terminal.onData(press);

  // The buttons, made here so that a page whose script did not run shows none that do nothing.
  // A tap on one keeps the focus where it was (the phone's keyboard neither comes nor goes); a
  // tap anywhere else gives the terminal the focus, and so brings the phone's keyboard up.
  const keys = document.getElementById('keys');
  for (const [name, word, sends] of kKeys) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = name;
    if (word) {
      const small = document.createElement('small');
      small.textContent = ` ${word}`;
      button.append(small);
    }
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => press(sends));
    keys.append(button);
  }
  document.addEventListener('click', (event) => {
    if (!keys.contains(event.target)) terminal.focus();
  });

  // Fitted again whenever the window changes; turned (upright to sideways or back), the page
  // also tells the door its size again, which the door answers by drawing its screen whole.
  const upright = window.matchMedia('(orientation: portrait)');
  let wasUpright = upright.matches;
  let refit = 0;
  window.addEventListener('resize', () => {
    cancelAnimationFrame(refit);
    refit = requestAnimationFrame(() => {
      fit();
      const turned = upright.matches !== wasUpright;
      wasUpright = upright.matches;
      if (telnet) telnet.tellSize(turned);
    });
  });

  fit();
  call();
  terminal.focus();
})();
