// The web front end under test, as a sysop sets it up from the guides, and a browser to call it:
// a game directory laid out by corvreel-setup; reels-login edited as telnet-ssh.md says (the
// built door and name question); socat started as reels-socat.service starts it; websockify
// started as reels-web.service starts it, and nginx with reels-web.nginx as its site, serving the
// page as the package installs it (the build tree's web/); all on free ports of the loopback. Debian's Chromium, headless, driven by
// playwright-core from web/node_modules, opens pages at a given window size; what a page's
// terminal shows is read from xterm.js's own buffer.
//
// Run by ctest (tests/CMakeLists.txt) with CORVREEL_SOURCE_DIR, CORVREEL_BINARY,
// CORVREEL_ASK_NAME and CORVREEL_WEB_ROOT set.
import {spawn, execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const source = process.env.CORVREEL_SOURCE_DIR;
const frontEnd = path.join(source, 'docs', 'bbs', 'front-end');
const {chromium} = createRequire(path.join(source, 'web', 'package.json'))('playwright-core');

// Long enough for any step on a busy machine; only a hang runs into it.
export const kStepBound = 30000;

// The value of `key=` on its line of a script or unit, without a comment or spaces after it.
function setting(text, key) {
  const line = text.split('\n').find((l) => l.startsWith(`${key}=`));
  if (line === undefined) throw new Error(`no ${key}= in the file`);
  return line.slice(key.length + 1).split('#')[0].trim();
}

// `text` with the first word after `key=` put as `value`.
function withSetting(text, key, value) {
  return text.split('\n').map((line) => {
    if (!line.startsWith(`${key}=`)) return line;
    const rest = line.slice(key.length + 1);
    const end = rest.indexOf(' ');
    return `${key}=${value}${end < 0 ? '' : rest.slice(end)}`;
  }).join('\n');
}

// A program's command line as a unit's ExecStart= says it, with "quoted" words kept whole.
function words(command) {
  const list = [];
  let word = null;
  let quoted = false;
  for (const c of command) {
    if (c === '"') {
      quoted = !quoted;
      word ??= '';
    } else if (c === ' ' && !quoted) {
      if (word !== null) list.push(word);
      word = null;
    } else {
      word = (word ?? '') + c;
    }
  }
  if (word !== null) list.push(word);
  return list;
}

// The words with `from` put as `to` wherever it is in them (it must be).
function replaced(list, from, to) {
  if (!list.some((w) => w.includes(from))) throw new Error(`no ${from} in ${list.join(' ')}`);
  return list.map((w) => w.replaceAll(from, to));
}

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Resolves once `port` on the loopback takes connections.
async function listening(port, what) {
  const deadline = Date.now() + kStepBound;
  for (;;) {
    const taken = await new Promise((resolve) => {
      const probe = net.connect(port, '127.0.0.1', () => {
        probe.destroy();
        resolve(true);
      });
      probe.on('error', () => resolve(false));
    });
    if (taken) return;
    if (Date.now() > deadline) throw new Error(`${what} never listened on ${port}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Starts a program; `said` gathers what it writes to standard error.
function start(command, options = {}) {
  const child = spawn(command[0], command.slice(1), {stdio: ['ignore', 'ignore', 'pipe'], ...options});
  child.said = '';
  child.stderr.on('data', (block) => {
    child.said += block.toString();
  });
  return child;
}

async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  await ended;
}

// A line that holds every byte `seconds` on its way in each direction, in order: a caller far
// away, on the loopback. Returns its port, which passes to `port`.
async function startFarLine(port, seconds) {
  const server = net.createServer((near) => {
    const far = net.connect(port, '127.0.0.1');
    const pass = (from, to) => {
      from.on('data', (block) => setTimeout(() => to.write(block), seconds * 1000));
      from.on('end', () => setTimeout(() => to.end(), seconds * 1000));
      from.on('error', () => to.destroy());
    };
    pass(near, far);
    pass(far, near);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}

// The casino on the web: the front end, the bridge and the page, started as the guides say.
// With `farSeconds`, the bridge reaches the front end through a line that holds every byte that
// long each way.
export async function startCasino({farSeconds = 0} = {}) {
  const place = fs.mkdtempSync(path.join(os.tmpdir(), 'corvreel-web-'));
  const game = path.join(place, 'reels');
  const sessions = path.join(place, 'sessions');
  fs.mkdirSync(sessions);
  execFileSync(path.join(source, 'scripts', 'corvreel-setup'), [game], {stdio: 'ignore'});

  let login = fs.readFileSync(path.join(frontEnd, 'reels-login'), 'utf8');
  login = withSetting(login, 'game', game);
  login = withSetting(login, 'door', process.env.CORVREEL_BINARY);
  login = withSetting(login, 'ask_name', process.env.CORVREEL_ASK_NAME);
  const loginPath = path.join(place, 'reels-login');
  fs.writeFileSync(loginPath, login, {mode: 0o700});

  // socat as reels-socat.service runs it, on a free port of the loopback; it says the port.
  const telnetUnit = fs.readFileSync(path.join(frontEnd, 'reels-socat.service'), 'utf8');
  let socatCommand = words(setting(telnetUnit, 'ExecStart'));
  socatCommand = replaced(socatCommand, '/usr/bin/socat', 'socat');
  socatCommand = replaced(socatCommand, 'TCP-LISTEN:2323', 'TCP-LISTEN:0,bind=127.0.0.1');
  socatCommand = replaced(socatCommand, '/usr/local/bin/reels-login', loginPath);
  socatCommand.splice(1, 0, '-d', '-d');
  const socat = start(socatCommand, {env: {...process.env, TMPDIR: sessions}});
  const telnetPort = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`socat never listened: ${socat.said}`)), kStepBound);
    const listening = 'listening on AF=2 127.0.0.1:';
    socat.stderr.on('data', () => {
      const at = socat.said.indexOf(listening);
      if (at < 0 || !socat.said.includes('\n', at)) return;
      clearTimeout(timer);
      resolve(Number.parseInt(socat.said.slice(at + listening.length), 10));
    });
  });

  const farLine = farSeconds > 0 ? await startFarLine(telnetPort, farSeconds) : null;
  const bridgeTarget = farLine ? farLine.address().port : telnetPort;

  // websockify as reels-web.service runs it.
  const webUnit = fs.readFileSync(path.join(frontEnd, 'reels-web.service'), 'utf8');
  const bridgePort = await freePort();
  let bridgeCommand = words(setting(webUnit, 'ExecStart'));
  bridgeCommand = replaced(bridgeCommand, '/usr/bin/websockify', 'websockify');
  bridgeCommand = replaced(bridgeCommand, '127.0.0.1:8024', `127.0.0.1:${bridgePort}`);
  bridgeCommand = replaced(bridgeCommand, '127.0.0.1:2323', `127.0.0.1:${bridgeTarget}`);
  const bridge = start(bridgeCommand);
  await listening(bridgePort, 'websockify');

  // nginx with reels-web.nginx as its one site, serving the page from the build tree.
  const webPort = await freePort();
  const web = await startWebServer(place, webPort, bridgePort);

  return {
    url: `http://127.0.0.1:${webPort}/`,
    webPort,
    game,
    sessions,
    bridge,
    async stop() {
      await stop(web);
      await stop(bridge);
      farLine?.close();
      await stop(socat);
      fs.rmSync(place, {recursive: true, force: true});
    },
  };
}

// nginx in the foreground with the site of reels-web.nginx, on `port` of the loopback, passing
// the WebSocket to websockify on `bridgePort`; everything it keeps under `place`.
async function startWebServer(place, port, bridgePort) {
  let site = fs.readFileSync(path.join(frontEnd, 'reels-web.nginx'), 'utf8');
  const put = (from, to) => {
    if (!site.includes(from)) throw new Error(`no ${from} in reels-web.nginx`);
    site = site.replace(from, to);
  };
  put('listen [::]:8023;', '');
  put('listen 8023;', `listen 127.0.0.1:${port};`);
  put('root /usr/share/corvreel/web;', `root ${process.env.CORVREEL_WEB_ROOT};`);
  put('http://127.0.0.1:8024', `http://127.0.0.1:${bridgePort}`);
  const kept = path.join(place, 'nginx');
  fs.mkdirSync(kept, {mode: 0o755});
  fs.chmodSync(place, 0o755);  // nginx's workers may run as nobody
  const conf = path.join(kept, 'nginx.conf');
  fs.writeFileSync(conf, `pid ${kept}/nginx.pid;
error_log stderr;
events { worker_connections 512; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log off;
  client_body_temp_path ${kept}/body;
  proxy_temp_path ${kept}/proxy;
  fastcgi_temp_path ${kept}/fastcgi;
  uwsgi_temp_path ${kept}/uwsgi;
  scgi_temp_path ${kept}/scgi;
${site}
}
`);
  const web = start(['/usr/sbin/nginx', '-e', 'stderr', '-p', kept, '-c', conf, '-g', 'daemon off;']);
  await listening(port, `nginx (${web.said})`);
  return web;
}

// Debian's Chromium, headless, on a closed network.
export function openBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// A page in a window of `width` by `height` pixels, with a touch screen as a phone's where
// `phone` (or in `context`, a browser context of such pages, when given). What its script throws
// gathers in `page.failures`, what its WebSockets receive in `page.received` (one Buffer a frame).
export function phoneContext(browser, width, height) {
  return browser.newContext({viewport: {width, height}, hasTouch: true, isMobile: true,
                             deviceScaleFactor: 2});
}

export async function openPage(browser, url, width, height, {phone = false, context = null} = {}) {
  const page = context ? await context.newPage()
      : phone ? await (await phoneContext(browser, width, height)).newPage()
      : await browser.newPage({viewport: {width, height}});
  page.failures = [];
  page.received = [];
  page.receivedText = '';  // the same, each byte a character
  page.typedAt = 0;        // where receivedText stood at the last key typed
  page.onReceived = () => {};
  page.on('pageerror', (error) => page.failures.push(error.message));
  page.on('websocket', (socket) => {
    socket.on('framereceived', ({payload}) => {
      page.received.push(Buffer.from(payload));
      page.receivedText += Buffer.from(payload).toString('latin1');
      page.onReceived();
    });
  });
  await page.goto(url);
  return page;
}

// Types the keys, one at a time as a caller does.
export async function type(page, keys) {
  page.typedAt = page.receivedText.length;
  await page.keyboard.type(keys);
}

// Waits until the page has received `bytes` (a string of byte values, as sent) since the last
// key typed: the door's own bytes, such as those it sends as it begins to wait for a key. Given
// a list, waits for whichever comes first and returns its index. Waits up to `bound` ms.
export async function awaitReceived(page, bytes, bound = kStepBound) {
  const wanted = Array.isArray(bytes) ? bytes : [bytes];
  const arrived = () => wanted.findIndex((one) => page.receivedText.indexOf(one, page.typedAt) >= 0);
  if (arrived() >= 0) return arrived();
  try {
    return await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`never received ${JSON.stringify(bytes)}`)),
                               bound);
      page.onReceived = () => {
        const found = arrived();
        if (found < 0) return;
        clearTimeout(timer);
        resolve(found);
      };
    });
  } finally {
    page.onReceived = () => {};
  }
}

// The rows the page's terminal shows, as text, without blanks at their ends.
export function rows(page) {
  return page.evaluate(() => {
    const terminal = window.reels.terminal;
    const buffer = terminal.buffer.active;
    const shown = [];
    for (let y = 0; y < terminal.rows; ++y) {
      shown.push(buffer.getLine(buffer.viewportY + y).translateToString(true));
    }
    return shown;
  });
}

// Waits until a row of the terminal holds `text` (looking at every frame the page draws); the
// row's number, or an error that shows the screen.
export async function awaitRow(page, text) {
  try {
    const found = await page.waitForFunction((wanted) => {
      const terminal = window.reels.terminal;
      const buffer = terminal.buffer.active;
      for (let y = 0; y < terminal.rows; ++y) {
        if (buffer.getLine(buffer.viewportY + y).translateToString(true).includes(wanted)) {
          return y + 1;
        }
      }
      return 0;
    }, text, {timeout: kStepBound});
    return (await found.jsonValue()) - 1;
  } catch (error) {
    throw new Error(`the terminal never showed "${text}"; it shows:\n${(await rows(page)).join('\n')}`);
  }
}

// Waits until `file` holds `text` (woken by changes in its folder); what it holds then.
export async function awaitFileHolding(file, text) {
  const holding = () => fs.existsSync(file) && fs.readFileSync(file, 'latin1').includes(text);
  const watcher = fs.watch(path.dirname(file));  // before the first look, so no change is missed
  try {
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`${file} never held "${text}"`)), kStepBound);
      const look = () => {
        if (!holding()) return;
        clearTimeout(timer);
        resolve();
      };
      watcher.on('change', look);
      look();
    });
  } finally {
    watcher.close();
  }
  return fs.readFileSync(file, 'latin1');
}
