// Loads browser-extension/ unpacked into headless Chromium, registers the built native host in
// the test profile, and calls the extension's handlers inside its service worker (a test cannot
// click the toolbar or a context menu). The host runs with a fixture Drive home and the fake
// desktop programs first on PATH, which record what they were asked to open.
//
// Environment: VANTREL_HOST_BIN (the built vantrel-browser-host), VANTREL_FIXTURE_BIN
// (make_demo_fixture), VANTREL_FAKE_DIR (the fake desktop programs), VANTREL_SOURCE_DIR (the
// repository), VANTREL_NODE_MODULES (where playwright-core is installed),
// VANTREL_SCREENSHOT_DIR (where the options page's screenshots go), CHROMIUM (the browser
// binary itself; default /usr/lib/chromium/chromium, not Debian's wrapper script).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startPageServer } from './pages.mjs';
import {
  EXTENSION_ID, FakeLog, HOST_NAME, NOT_DRIVE_MESSAGE, checkHandOver, describeTimes,
  handOverCases, handlerCall, hostStatusCases, makeFixtureHome, requireEnv, withoutHostCases,
  writeHostManifest, writeOldHost,
} from './extension-support.mjs';
import { checkLayouts, requireJapaneseFont, takeScreenshots } from './typography.mjs';

const HOST_BIN = requireEnv('VANTREL_HOST_BIN');
const FIXTURE_BIN = requireEnv('VANTREL_FIXTURE_BIN');
const FAKE_DIR = requireEnv('VANTREL_FAKE_DIR');
const SOURCE = requireEnv('VANTREL_SOURCE_DIR');
const CHROMIUM = process.env.CHROMIUM || '/usr/lib/chromium/chromium';
const requireInstalled =
  createRequire(path.join(requireEnv('VANTREL_NODE_MODULES'), 'installed.js'));
const { chromium } = requireInstalled('playwright-core');

const EXTENSION_DIR = path.join(SOURCE, 'browser-extension');
const VERSION =
  JSON.parse(fs.readFileSync(path.join(EXTENSION_DIR, 'manifest.json'), 'utf8')).version;
const OPTIONS_PAGE = `chrome-extension://${EXTENSION_ID}/options.html`;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrel-extension-'));
const home = path.join(work, 'home');
const fakeLog = new FakeLog(path.join(work, 'fake.log'));
const profile = path.join(work, 'profile');
const hostManifest = path.join(profile, 'NativeMessagingHosts', `${HOST_NAME}.json`);
const folders = makeFixtureHome(FIXTURE_BIN, home);

let server;
let port;
let context;
let worker;
const roundTrips = [];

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

// Registers `program` as the host (null: no registration).
function registerHost(program) {
  if (program) {
    writeHostManifest(hostManifest, program, 'chrome');
  } else {
    fs.rmSync(hostManifest, { force: true });
  }
}

// Opens the options page and waits until it has asked the host; resolves to the page and what
// the host's box shows.
async function openOptions() {
  const page = await context.newPage();
  await page.goto(OPTIONS_PAGE);
  await page.waitForFunction(() => document.getElementById('host').dataset.state !== 'checking');
  const host = await page.evaluate(() => {
    const box = document.getElementById('host');
    const steps = document.getElementById('host-steps');
    return { state: box.dataset.state, text: document.getElementById('host-text').textContent,
      steps: steps.querySelector('p')?.textContent ?? null,
      commands: [...steps.querySelectorAll('code')].map((code) => code.textContent) };
  });
  return { page, host };
}

before(async () => {
  requireJapaneseFont();
  server = await startPageServer(work);
  port = server.address().port;

  writeHostManifest(hostManifest, HOST_BIN, 'chrome');

  const hosts = ['drive.google.com', 'docs.google.com', 'example.com'];
  context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    // The browser's environment is the host's: the fixture home and the fake programs.
    env: {
      ...process.env,
      HOME: home,
      PATH: `${FAKE_DIR}:/usr/bin:/bin`,
      VANTREL_FAKE_LOG: fakeLog.file,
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
      const id = typeof args[0] === 'string' ? { id: args[0] } : {};
      globalThis.shownNotifications?.push({ ...id, ...args.find((arg) => typeof arg === 'object') });
      return create(...args);
    };
  });
});

after(async () => {
  await context?.close();
  server?.close();
  if (roundTrips.length > 0) {
    console.log(describeTimes('Chromium round trip, handler called → fake file manager started',
      roundTrips));
  }
  fs.rmSync(work, { recursive: true, force: true });
});

describe('the extension in Chromium', () => {
  test('loads under the fixed id from its public key', () => {
    assert.equal(new URL(worker.url()).host, EXTENSION_ID);
  });

  test('once installed: both menu entries exist, and the button is off but on Drive pages',
    async () => {
      // Updating an entry fails when there is none. Chromium's isEnabled does not report what
      // declarativeContent enables on a page, only that the button is off elsewhere.
      const state = await worker.evaluate(async () => {
        const deadline = Date.now() + 20000;
        for (;;) {
          try {
            await chrome.contextMenus.update('vantrel-open-link', {});
            await chrome.contextMenus.update('vantrel-open-page', {});
            return { menus: true, enabled: await chrome.action.isEnabled() };
          } catch (error) {
            if (Date.now() > deadline) return { menus: String(error) };
            await new Promise((resolve) => setTimeout(resolve, 50));
          }
        }
      });
      assert.deepEqual(state, { menus: true, enabled: false });
    });
});

describe('handing over an address', () => {
  for (const c of handOverCases(folders)) {
    test(c.name, async () => {
      const page = await openPage(c.page);
      try {
        const { handler, args, address } = handlerCall(c, await tabIdOf(page));
        fakeLog.clear();
        const call = await callHandler(handler, args, c.settings);
        await checkHandOver(c, address, call, fakeLog);
        if (c.files && !c.terminal) {
          roundTrips.push(fs.statSync(fakeLog.file).mtimeMs - call.started);
        }
      } finally {
        await page.close();
      }
    });
  }

  test('the button on a page elsewhere says so and does not call the host', async () => {
    fakeLog.clear();
    const address = 'https://example.com/drive/folders/1DemoYearFolder';
    const { result, notifications } = await callHandler('onActionClicked', [{ id: -1, url: address }]);
    assert.equal(result.request, undefined);
    assert.deepEqual(notifications.map((n) => n.message), [NOT_DRIVE_MESSAGE]);
    assert.deepEqual(fakeLog.read(), []);
  });
});

describe('the options page', () => {
  test('stores the open mode and the promo switch that the next request carries', async () => {
    await worker.evaluate(() => chrome.storage.local.clear());
    const page = await context.newPage();
    try {
      await page.goto(`chrome-extension://${EXTENSION_ID}/options.html`);
      // The stored settings are read after the page has loaded.
      await page.waitForSelector('#settings[data-shown]', { state: 'attached' });
      // The defaults: the file manager, with the promo lines.
      assert.equal(await page.isChecked('input[name="open"][value="files"]'), true);
      assert.equal(await page.isChecked('input[name="promo"]'), true);
      await page.check('input[name="open"][value="terminal"]');
      await page.uncheck('input[name="promo"]');
      await page.waitForFunction(() => document.getElementById('saved').textContent !== '');
      assert.deepEqual(await worker.evaluate(() => globalThis.vantrel.loadSettings()),
        { open: 'terminal', promo: false });
      // Shown again as stored.
      await page.reload();
      await page.waitForSelector('#settings[data-shown]', { state: 'attached' });
      assert.equal(await page.isChecked('input[name="open"][value="terminal"]'), true);
      assert.equal(await page.isChecked('input[name="promo"]'), false);
    } finally {
      await page.close();
      await worker.evaluate(() => chrome.storage.local.clear());
    }
  });
});

describe('the options page: the host\'s status', () => {
  const oldHost = writeOldHost(path.join(work, 'old-host'));
  for (const c of hostStatusCases({ hostBin: HOST_BIN, oldHost, version: VERSION })) {
    test(c.name, async () => {
      registerHost(c.manifest);
      fakeLog.clear();
      const { page, host } = await openOptions();
      try {
        assert.equal(host.state, c.state);
        if (c.text instanceof RegExp) {
          assert.match(host.text, c.text);
        } else {
          assert.equal(host.text, c.text);
        }
        assert.equal(host.steps, c.steps);
        // This system's steps: the Debian package's.
        if (c.steps) assert.ok(host.commands.includes('sudo apt install ./vantrel_*_amd64.deb'));
        // Asking for the version opens nothing.
        assert.deepEqual(fakeLog.read(), []);
      } finally {
        registerHost(HOST_BIN);
        await page.close();
      }
    });
  }

  test('is laid out well in Japanese with the host present and absent; screenshots', async () => {
    for (const [name, program] of [['options-host-ok', HOST_BIN], ['options-host-missing', null]]) {
      registerHost(program);
      const { page } = await openOptions();
      try {
        assert.deepEqual(await checkLayouts(page), [], name);
        await takeScreenshots(page, name);
      } finally {
        registerHost(HOST_BIN);
        await page.close();
      }
    }
  });
});

describe('without a working host', () => {
  test('a click on the notification that the host is missing opens the help', async () => {
    const address = 'https://drive.google.com/drive/my-drive';
    const page = await openPage(address);
    try {
      registerHost(null);
      const { notifications } =
        await callHandler('onActionClicked', [{ id: await tabIdOf(page), url: address }]);
      assert.equal(notifications.length, 1);
      const opened = context.waitForEvent('page');
      const url = await worker.evaluate((id) => globalThis.vantrel.onNotificationClicked(id),
        notifications[0].id);
      assert.equal(url, `${OPTIONS_PAGE}#help`);
      const help = await opened;
      await help.waitForLoadState();
      assert.equal(help.url(), url);
      assert.equal(await help.textContent('#help'), 'ヘルプ');
      await help.close();
      // Other notifications open nothing.
      assert.equal(await worker.evaluate(() => globalThis.vantrel.onNotificationClicked('x')),
        undefined);
    } finally {
      registerHost(HOST_BIN);
      await page.close();
    }
  });

  for (const c of withoutHostCases()) {
    test(c.name, async () => {
      const address = 'https://drive.google.com/open?id=1DemoYearFolder&authuser=0#x';
      const page = await openPage(address);
      const links = [];
      page.on('request', (request) => {
        if (request.url().startsWith('vantrel:')) links.push(request.url());
      });
      try {
        if (c.manifest) {
          writeHostManifest(hostManifest, c.manifest, 'chrome');
        } else {
          fs.rmSync(hostManifest);
        }
        fakeLog.clear();
        const tabId = await tabIdOf(page);
        const { result, notifications } =
          await callHandler('onActionClicked', [{ id: tabId, url: address }]);
        assert.equal(notifications.length, 1);
        assert.match(notifications[0].message, c.message);
        const link = 'vantrel://open?url=' + encodeURIComponent(address);
        assert.equal(result.link, c.fallback ? link : undefined);
        // The tab went to the link (or, without the fallback, nowhere) and nothing opened.
        const deadline = Date.now() + (c.fallback ? 15000 : 300);
        while (links.length === 0 && Date.now() < deadline) await page.waitForTimeout(50);
        assert.deepEqual(links, c.fallback ? [link] : []);
        assert.deepEqual(fakeLog.read(), []);
      } finally {
        writeHostManifest(hostManifest, HOST_BIN, 'chrome');
        await page.close();
      }
    });
  }
});
