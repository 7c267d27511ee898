// Loads browser-extension/ unpacked into headless Chromium, registers the built native host in
// the test profile, and calls the extension's handlers inside its service worker (a test cannot
// click the toolbar or a context menu). The host runs with a fixture Drive home and the fake
// desktop programs first on PATH, which record what they were asked to open.
//
// Environment: VANTREL_HOST_BIN (the built vantrel-browser-host), VANTREL_FIXTURE_BIN
// (make_demo_fixture), VANTREL_FAKE_DIR (the fake desktop programs), VANTREL_SOURCE_DIR (the
// repository), VANTREL_NODE_MODULES (where playwright-core is installed), CHROMIUM (the
// browser binary itself; default /usr/lib/chromium/chromium, not Debian's wrapper script).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
};
const HOST_BIN = env('VANTREL_HOST_BIN');
const FIXTURE_BIN = env('VANTREL_FIXTURE_BIN');
const FAKE_DIR = env('VANTREL_FAKE_DIR');
const SOURCE = env('VANTREL_SOURCE_DIR');
const CHROMIUM = process.env.CHROMIUM || '/usr/lib/chromium/chromium';
const requireInstalled = createRequire(path.join(env('VANTREL_NODE_MODULES'), 'installed.js'));
const { chromium } = requireInstalled('playwright-core');

const EXTENSION_DIR = path.join(SOURCE, 'browser-extension');
const EXTENSION_ID = 'oeiacmdamoaggklonnndhoinkaioegan';
const HOST_NAME = 'dev.vantrel.host';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrel-extension-'));
const home = path.join(work, 'home');
const fakeLog = path.join(work, 'fake.log');
const profile = path.join(work, 'profile');
const hostManifest = path.join(profile, 'NativeMessagingHosts', `${HOST_NAME}.json`);
// Where make_demo_fixture puts My Drive and the folders that the cases open.
const myDrive = path.join(home, 'Google Drive', 'My Drive');
const projects = path.join(myDrive, 'Projects');

let server;
let port;
let context;
let worker;
const roundTrips = [];

// One record of the fake programs' log: the program's name and its arguments.
function readFakeLog() {
  if (!fs.existsSync(fakeLog)) return [];
  const unescape = (field) => field.replace(/\\(.)/g, (_, c) => ({ t: '\t', n: '\n' }[c] ?? c));
  return fs.readFileSync(fakeLog, 'utf8').split('\n').filter((line) => line !== '')
    .map((line) => line.split('\t').map(unescape));
}

// The host answers once the programs have started; their records may come a moment later.
async function waitForFakeLog(count) {
  const deadline = Date.now() + 5000;
  let records = readFakeLog();
  while (records.length < count && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 10));
    records = readFakeLog();
  }
  return records;
}

// Splits a POSIX shell command into words as the shell would, for the quoting the tool uses:
// single quotes, double quotes with backslash escapes, backslashes; an unquoted ";" is a word.
function shellWords(text) {
  const words = [];
  let word = null;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (c === "'") {
      const end = text.indexOf("'", i + 1);
      if (end < 0) throw new Error(`unclosed quote in ${text}`);
      word = (word ?? '') + text.slice(i + 1, end);
      i = end;
    } else if (c === '"') {
      word ??= '';
      for (++i; text[i] !== '"'; ++i) {
        if (i >= text.length) throw new Error(`unclosed quote in ${text}`);
        if (text[i] === '\\' && '$`"\\'.includes(text[i + 1])) ++i;
        word += text[i];
      }
    } else if (c === '\\') {
      word = (word ?? '') + text[++i];
    } else if (c === ' ' || c === ';') {
      if (word !== null) words.push(word);
      word = null;
      if (c === ';') words.push(';');
    } else {
      word = (word ?? '') + c;
    }
  }
  if (word !== null) words.push(word);
  return words;
}

async function openPage(address) {
  const page = await context.newPage();
  await page.goto(address);
  await page.bringToFront();
  return page;
}

// The id of the tab that shows `page`: the active tab, since the page was just brought to the
// front (the extension cannot search tabs by address without the "tabs" permission).
async function tabIdOf(page) {
  await page.bringToFront();
  return worker.evaluate(async () => {
    const [tab] = await chrome.tabs.query({ active: true, lastFocusedWindow: true });
    return tab.id;
  });
}

// Runs one handler in the service worker with the given settings and returns what it did,
// the notifications it created, and when it was called (the worker's clock, in ms).
async function callHandler(handler, args, settings) {
  return worker.evaluate(async ({ handler, args, settings }) => {
    await chrome.storage.local.clear();
    if (settings) await chrome.storage.local.set(settings);
    globalThis.shownNotifications = [];
    const started = Date.now();
    const result = await globalThis.vantrel[handler](...args);
    return { result, notifications: globalThis.shownNotifications, started };
  }, { handler, args, settings });
}

before(async () => {
  execFileSync(FIXTURE_BIN, [home], { stdio: 'ignore' });

  // Drive's hosts are on Chromium's HSTS preload list, so the pages are served over https with
  // a throwaway self-signed certificate.
  const key = path.join(work, 'key.pem');
  const cert = path.join(work, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-subj',
    '/CN=drive.google.com', '-days', '1', '-keyout', key, '-out', cert], { stdio: 'ignore' });
  server = https.createServer({ key: fs.readFileSync(key), cert: fs.readFileSync(cert) },
    (req, res) => {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      res.end('<!doctype html><html><head><title>Drive</title></head><body>page</body></html>');
    });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  port = server.address().port;

  fs.mkdirSync(path.dirname(hostManifest), { recursive: true });
  fs.writeFileSync(hostManifest, JSON.stringify({
    name: HOST_NAME,
    description: 'vantrel: Google Drive のローカルフォルダを開く',
    path: HOST_BIN,
    type: 'stdio',
    allowed_origins: [`chrome-extension://${EXTENSION_ID}/`],
  }));

  const hosts = ['drive.google.com', 'docs.google.com', 'example.com'];
  context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    // The browser's environment is the host's: the fixture home and the fake programs.
    env: {
      ...process.env,
      HOME: home,
      PATH: `${FAKE_DIR}:/usr/bin:/bin`,
      VANTREL_FAKE_LOG: fakeLog,
    },
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--ignore-certificate-errors',
      `--disable-extensions-except=${EXTENSION_DIR}`, `--load-extension=${EXTENSION_DIR}`,
      `--host-resolver-rules=${hosts.map((h) => `MAP ${h}:443 127.0.0.1:${port}`).join(', ')}`],
  });
  worker = context.serviceWorkers()[0] ?? await context.waitForEvent('serviceworker');
  // Records each notification's options on its way to the browser.
  await worker.evaluate(() => {
    const create = chrome.notifications.create.bind(chrome.notifications);
    chrome.notifications.create = async (...args) => {
      globalThis.shownNotifications?.push(args.find((arg) => typeof arg === 'object'));
      return create(...args);
    };
  });
});

after(async () => {
  await context?.close();
  server?.close();
  if (roundTrips.length > 0) {
    const sorted = [...roundTrips].sort((a, b) => a - b);
    console.log(`# round trip, handler called → fake file manager started: ` +
      `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, ` +
      `min ${sorted[0].toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms (${sorted.length} runs)`);
  }
  fs.rmSync(work, { recursive: true, force: true });
});

describe('the extension in Chromium', () => {
  test('loads under the fixed id from its public key', () => {
    assert.equal(new URL(worker.url()).host, EXTENSION_ID);
  });
});

describe('handing over an address', () => {
  // Each case: how the address is handed over (the toolbar button on the page, or the context
  // menu on a link or on the page), the settings, the programs expected to start (the file
  // manager with a folder, a terminal in a folder with or without the promo lines) and the
  // notification's text.
  const cases = [
    {
      name: 'button on a Drive folder page opens the file manager',
      via: 'button', page: 'drive.google.com/drive/folders/1DemoYearFolder',
      settings: null,
      files: path.join(projects, '2024'),
      message: path.join(projects, '2024'),
    },
    {
      name: 'button on a Docs document opens a terminal without the promo lines',
      via: 'button', page: 'docs.google.com/document/d/1DemoPlanDoc/edit',
      settings: { open: 'terminal', promo: false },
      terminal: { folder: path.join(projects, '2024'), promo: false },
      message: path.join(projects, '2024'),
    },
    {
      name: 'button on My Drive opens both, the file manager first, with the promo lines',
      via: 'button', page: 'drive.google.com/drive/my-drive',
      settings: { open: 'both', promo: true },
      files: myDrive,
      terminal: { folder: myDrive, promo: true },
      message: myDrive,
    },
    {
      name: 'context menu on a link on another site, to a folder with a Japanese name',
      via: 'link', page: 'example.com/notes.html',
      link: 'https://drive.google.com/drive/folders/1DemoDesignFolder?usp=sharing',
      settings: null,
      files: path.join(projects, 'デザイン'),
      message: path.join(projects, 'デザイン'),
    },
    {
      name: 'context menu on a page of an item that is not synced opens its parent',
      via: 'page', page: 'drive.google.com/drive/folders/1DemoNotSyncedFolder',
      settings: null,
      files: projects,
      message: new RegExp(`^未同期のため親を開きました: ${projects}\n.+`),
    },
    {
      name: 'an address with no item id: S1, nothing opens',
      via: 'button', page: 'drive.google.com/drive/home',
      settings: null,
      message: '[S1] フォルダまたはファイルの ID を含む Drive / Docs URL を開いてください。',
    },
    {
      name: 'an item with no local copy: S4, nothing opens',
      via: 'button', page: 'drive.google.com/drive/folders/1NoSuchFolder',
      settings: { open: 'both', promo: true },
      message: '[S4] ローカルに同期されたフォルダが見つかりません。 Google Drive for Desktop で' +
        '同期（オフライン可用）してから再試行してください。',
    },
  ];

  for (const c of cases) {
    test(c.name, async () => {
      const [host, ...rest] = c.page.split('/');
      const pageAddress = `https://${host}/${rest.join('/')}`;
      const page = await openPage(pageAddress);
      try {
        const tabId = await tabIdOf(page);
        fs.rmSync(fakeLog, { force: true });
        let call;
        let address;
        if (c.via === 'button') {
          address = pageAddress;
          call = await callHandler('onActionClicked', [{ id: tabId, url: pageAddress }],
            c.settings);
        } else {
          address = c.via === 'link' ? c.link : pageAddress;
          const info = c.via === 'link'
            ? { menuItemId: 'vantrel-open-link', linkUrl: c.link, pageUrl: pageAddress }
            : { menuItemId: 'vantrel-open-page', pageUrl: pageAddress };
          call = await callHandler('onMenuClicked', [info, { id: tabId }], c.settings);
        }
        const { result, notifications } = call;
        assert.equal(result.request.url, address);
        assert.equal(result.error, undefined, result.error);

        // What the fake programs were asked to do.
        const expected = (c.files ? 1 : 0) + (c.terminal ? 1 : 0);
        const records = await waitForFakeLog(expected);
        assert.equal(records.length, expected, JSON.stringify(records));
        if (c.files) {
          assert.deepEqual(records[0], ['xdg-open', c.files]);
          roundTrips.push(fs.statSync(fakeLog).mtimeMs - call.started);
        }
        if (c.terminal) {
          // x-terminal-emulator -e "bash -lc <inner>": the inner command, read back as a shell
          // would, changes to the folder, prints the promo lines or not, and runs bash.
          const [program, flag, command] = records.at(-1);
          assert.deepEqual([program, flag], ['x-terminal-emulator', '-e']);
          const outer = shellWords(command);
          assert.deepEqual(outer.slice(0, 2), ['bash', '-lc'], command);
          const inner = shellWords(outer[2]);
          assert.deepEqual(inner.slice(0, 3), ['cd', c.terminal.folder, ';'], outer[2]);
          assert.deepEqual(inner.slice(-2), ['exec', 'bash'], outer[2]);
          assert.equal(inner[3] === 'printf', c.terminal.promo, outer[2]);
        }

        // The one notification: the folder, or the scenario code and its message.
        assert.equal(notifications.length, 1);
        assert.equal(notifications[0].title, 'Vantrel');
        assert.equal(notifications[0].type, 'basic');
        if (c.message instanceof RegExp) {
          assert.match(notifications[0].message, c.message);
        } else {
          assert.equal(notifications[0].message, c.message);
        }
      } finally {
        await page.close();
      }
    });
  }

  test('the button on a page elsewhere says so and does not call the host', async () => {
    fs.rmSync(fakeLog, { force: true });
    const address = `https://example.com/drive/folders/1DemoYearFolder`;
    const { result, notifications } = await callHandler('onActionClicked', [{ id: -1, url: address }]);
    assert.equal(result.request, undefined);
    assert.deepEqual(notifications.map((n) => n.message),
      ['このページは Google Drive / Docs ではありません。']);
    assert.deepEqual(readFakeLog(), []);
  });
});

describe('the options page', () => {
  test('stores the open mode and the promo switch that the next request carries', async () => {
    await worker.evaluate(() => chrome.storage.local.clear());
    const page = await context.newPage();
    try {
      await page.goto(`chrome-extension://${EXTENSION_ID}/options.html`);
      // The defaults: the file manager, with the promo lines.
      assert.equal(await page.isChecked('input[name="open"][value="files"]'), true);
      assert.equal(await page.isChecked('input[name="promo"]'), true);
      await page.check('input[name="open"][value="terminal"]');
      await page.uncheck('input[name="promo"]');
      await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      assert.deepEqual(await worker.evaluate(() => globalThis.vantrel.loadSettings()),
        { open: 'terminal', promo: false });
      // Shown again as stored.
      await page.reload();
      assert.equal(await page.isChecked('input[name="open"][value="terminal"]'), true);
      assert.equal(await page.isChecked('input[name="promo"]'), false);
    } finally {
      await page.close();
      await worker.evaluate(() => chrome.storage.local.clear());
    }
  });
});

describe('without the host', () => {
  test('says how to install it and falls back to the vantrel: link', async () => {
    const address = `https://drive.google.com/open?id=1DemoYearFolder&authuser=0#x`;
    const page = await openPage(address);
    const links = [];
    page.on('request', (request) => {
      if (request.url().startsWith('vantrel:')) links.push(request.url());
    });
    const saved = `${hostManifest}.off`;
    fs.renameSync(hostManifest, saved);
    try {
      fs.rmSync(fakeLog, { force: true });
      const tabId = await tabIdOf(page);
      const { result, notifications } =
        await callHandler('onActionClicked', [{ id: tabId, url: address }]);
      const link = 'vantrel://open?url=' + encodeURIComponent(address);
      assert.equal(result.link, link);
      assert.equal(notifications.length, 1);
      assert.match(notifications[0].message, /vantrel-browser-host.*README/);
      const deadline = Date.now() + 3000;
      while (links.length === 0 && Date.now() < deadline) await page.waitForTimeout(50);
      assert.deepEqual(links, [link]);
      assert.deepEqual(readFakeLog(), []);
    } finally {
      fs.renameSync(saved, hostManifest);
      await page.close();
    }
  });
});
