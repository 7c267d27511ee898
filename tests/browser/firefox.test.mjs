// Loads browser-extension/ as a temporary add-on into headless Firefox ESR over WebDriver BiDi
// (webExtension.install), registers the built native host in ~/.mozilla/native-messaging-hosts
// of a fixture home, and calls the extension's handlers in its background page, reached from the
// extension's options page (runtime.getBackgroundPage). The host runs with the fixture home and
// the fake desktop programs first on PATH.
//
// Environment: as extension.test.mjs (VANTREL_HOST_BIN, VANTREL_FIXTURE_BIN, VANTREL_FAKE_DIR,
// VANTREL_SOURCE_DIR), and FIREFOX (the browser binary itself; default
// /usr/lib/firefox-esr/firefox-esr). Needs a global WebSocket: Node 22, or Node 20 with
// --experimental-websocket.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  FakeLog, GECKO_ID, HOST_NAME, NOT_DRIVE_MESSAGE, checkHandOver, describeTimes, handOverCases,
  handlerCall, hostStatusCases, makeFixtureHome, requireEnv, withoutHostCases, writeHostManifest,
  writeOldHost,
} from './extension-support.mjs';

const HOST_BIN = requireEnv('VANTREL_HOST_BIN');
const FIXTURE_BIN = requireEnv('VANTREL_FIXTURE_BIN');
const FAKE_DIR = requireEnv('VANTREL_FAKE_DIR');
const SOURCE = requireEnv('VANTREL_SOURCE_DIR');
const FIREFOX = process.env.FIREFOX || '/usr/lib/firefox-esr/firefox-esr';

const EXTENSION_DIR = path.join(SOURCE, 'browser-extension');
const VERSION =
  JSON.parse(fs.readFileSync(path.join(EXTENSION_DIR, 'manifest.json'), 'utf8')).version;
// The add-on's internal UUID, fixed through the profile so that its pages have a known address.
const EXTENSION_UUID = '5f0c2a3e-7a61-4c1b-9d2e-0a7e5b1c9d01';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrel-firefox-'));
const home = path.join(work, 'home');
const profile = path.join(work, 'profile');
const fakeLog = new FakeLog(path.join(work, 'fake.log'));
const hostManifest = path.join(home, '.mozilla', 'native-messaging-hosts', `${HOST_NAME}.json`);
const folders = makeFixtureHome(FIXTURE_BIN, home);

let firefox;
let bidi;
let optionsContext;
let pageTabId;
const roundTrips = [];

// A WebDriver BiDi session over one WebSocket: commands and their answers by id.
class Bidi {
  constructor(socket) {
    this.socket = socket;
    this.nextId = 0;
    this.pending = new Map();
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.type === 'error') {
        waiting.reject(new Error(`${message.error}: ${message.message}`));
      } else {
        waiting.resolve(message.result);
      }
    };
  }

  static async connect(address) {
    const socket = new WebSocket(address);
    await new Promise((resolve, reject) => {
      socket.onopen = resolve;
      socket.onerror = () => reject(new Error(`cannot connect to ${address}`));
    });
    return new Bidi(socket);
  }

  send(method, params = {}) {
    const id = ++this.nextId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  // Evaluates `expression` in `context` and gives its value, a string.
  async evaluate(context, expression) {
    const answer = await this.send('script.evaluate', {
      expression, target: { context }, awaitPromise: true, resultOwnership: 'none',
    });
    if (answer.type === 'exception') throw new Error(answer.exceptionDetails.text);
    return answer.result.value;
  }
}

// Runs one handler in the background page with the given settings and returns what it did,
// the notifications it created and when it was called.
async function callHandler(handler, args, settings) {
  const text = await bidi.evaluate(optionsContext, `(async () => {
    const page = await browser.runtime.getBackgroundPage();
    await page.browser.storage.local.clear();
    const settings = ${JSON.stringify(settings)};
    if (settings) await page.browser.storage.local.set(settings);
    page.shownNotifications = [];
    const started = Date.now();
    const result = await page.vantrel[${JSON.stringify(handler)}](...${JSON.stringify(args)});
    return JSON.stringify({ result, notifications: page.shownNotifications, started });
  })()`);
  return JSON.parse(text);
}

before(async () => {
  writeHostManifest(hostManifest, HOST_BIN, 'firefox');
  fs.mkdirSync(profile);
  fs.writeFileSync(path.join(profile, 'user.js'), [
    `user_pref("extensions.webextensions.uuids", ${
      JSON.stringify(JSON.stringify({ [GECKO_ID]: EXTENSION_UUID }))});`,
    'user_pref("browser.shell.checkDefaultBrowser", false);',
    'user_pref("datareporting.policy.dataSubmissionEnabled", false);',
    'user_pref("app.update.enabled", false);',
  ].join('\n') + '\n');

  // The browser's environment is the host's: the fixture home and the fake programs.
  firefox = spawn(FIREFOX, ['--headless', '--no-remote', '--profile', profile,
    '--remote-debugging-port=0', '--remote-allow-system-access', 'about:blank'], {
    env: { ...process.env, HOME: home, PATH: `${FAKE_DIR}:/usr/bin:/bin`,
      VANTREL_FAKE_LOG: fakeLog.file },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let log = '';
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`Firefox did not start:\n${log}`)), 60000);
    firefox.stderr.on('data', (data) => {
      log += data;
      const found = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(log);
      if (found) {
        clearTimeout(timer);
        resolve(found[1]);
      }
    });
    firefox.on('exit', (code) => reject(new Error(`Firefox ended (${code}):\n${log}`)));
  });
  bidi = await Bidi.connect(`${address}/session`);
  await bidi.send('session.new', { capabilities: {} });
  const installed = await bidi.send('webExtension.install',
    { extensionData: { type: 'path', path: EXTENSION_DIR } });
  assert.equal(installed.extension, GECKO_ID);

  // A page may not open an extension's page, nor may BiDi navigate to one: the browser window
  // opens the options page in a tab of its own.
  const { contexts: [window] } = await bidi.send('browsingContext.getTree',
    { 'moz:scope': 'chrome' });
  const optionsUrl = `moz-extension://${EXTENSION_UUID}/options.html`;
  await bidi.evaluate(window.context, `(() => {
    gBrowser.selectedTab = gBrowser.addTab(${JSON.stringify(optionsUrl)},
      { triggeringPrincipal: Services.scriptSecurityManager.getSystemPrincipal() });
    return '';
  })()`);
  const deadline = Date.now() + 10000;
  while (!optionsContext && Date.now() < deadline) {
    const { contexts } = await bidi.send('browsingContext.getTree', {});
    optionsContext = contexts.find((c) => c.url === optionsUrl)?.context;
    if (!optionsContext) await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.ok(optionsContext, 'the options page opened');
  await bidi.evaluate(optionsContext, `(async () => {
    while (document.readyState !== 'complete') await new Promise((r) => setTimeout(r, 20));
    const page = await browser.runtime.getBackgroundPage();
    // Records each notification's options on its way to the browser.
    const create = page.browser.notifications.create;
    page.browser.notifications.create = (...args) => {
      const id = typeof args[0] === 'string' ? { id: args[0] } : {};
      page.shownNotifications?.push({ ...id, ...args.find((arg) => typeof arg === 'object') });
      return create(...args);
    };
    return '';
  })()`);

  // The tab whose address the handlers hand over: the active one, in front of the options.
  await bidi.send('browsingContext.create', { type: 'tab' });
  pageTabId = Number(await bidi.evaluate(optionsContext, `(async () => {
    const [tab] = await browser.tabs.query({ active: true, currentWindow: true });
    return String(tab.id);
  })()`));
});

after(async () => {
  await bidi?.send('session.end').catch(() => {});
  if (firefox && firefox.exitCode === null) {
    const ended = new Promise((resolve) => firefox.on('exit', resolve));
    firefox.kill();
    await ended;
  }
  if (roundTrips.length > 0) {
    console.log(describeTimes('Firefox round trip, handler called → fake file manager started',
      roundTrips));
  }
  fs.rmSync(work, { recursive: true, force: true });
});

describe('the extension in Firefox', () => {
  test('once installed: both menu entries exist', async () => {
    // Updating an entry fails when there is none.
    const menus = await bidi.evaluate(optionsContext, `(async () => {
      const page = await browser.runtime.getBackgroundPage();
      try {
        await page.browser.contextMenus.update('vantrel-open-link', {});
        await page.browser.contextMenus.update('vantrel-open-page', {});
        return 'both';
      } catch (error) {
        return String(error);
      }
    })()`);
    assert.equal(menus, 'both');
  });

  for (const c of handOverCases(folders)) {
    test(c.name, async () => {
      const { handler, args, address } = handlerCall(c, pageTabId);
      fakeLog.clear();
      const call = await callHandler(handler, args, c.settings);
      await checkHandOver(c, address, call, fakeLog);
      if (c.files && !c.terminal) {
        roundTrips.push(fs.statSync(fakeLog.file).mtimeMs - call.started);
      }
    });
  }

  test('the button, shown on every page, says so elsewhere and does not call the host',
    async () => {
      fakeLog.clear();
      const { result, notifications } = await callHandler('onActionClicked',
        [{ id: pageTabId, url: 'https://example.com/drive/folders/1DemoYearFolder' }], null);
      assert.equal(result.request, undefined);
      assert.deepEqual(notifications.map((n) => n.message), [NOT_DRIVE_MESSAGE]);
      assert.deepEqual(fakeLog.read(), []);
    });

  for (const { firefox: differences, ...common } of withoutHostCases()) {
    const c = { ...common, ...differences };
    test(`without a working host, ${c.name}`, async () => {
      try {
        if (c.manifest) {
          writeHostManifest(hostManifest, c.manifest, 'firefox');
        } else {
          fs.rmSync(hostManifest);
        }
        fakeLog.clear();
        const address = 'https://drive.google.com/open?id=1DemoYearFolder&authuser=0#x';
        const { result, notifications } = await callHandler('onActionClicked',
          [{ id: pageTabId, url: address }], null);
        assert.equal(notifications.length, 1);
        assert.match(notifications[0].message, c.message);
        assert.equal(result.link,
          c.fallback ? 'vantrel://open?url=' + encodeURIComponent(address) : undefined);
        assert.deepEqual(fakeLog.read(), []);
      } finally {
        writeHostManifest(hostManifest, HOST_BIN, 'firefox');
      }
    });
  }

  // The options page asks the host again when reloaded.
  const oldHost = writeOldHost(path.join(work, 'old-host'));
  for (const { firefox: differences, ...common } of
    hostStatusCases({ hostBin: HOST_BIN, oldHost, version: VERSION })) {
    const c = { ...common, ...differences };
    test(`the options page: ${c.name}`, async () => {
      try {
        if (c.manifest) {
          writeHostManifest(hostManifest, c.manifest, 'firefox');
        } else {
          fs.rmSync(hostManifest);
        }
        fakeLog.clear();
        await bidi.send('browsingContext.reload', { context: optionsContext, wait: 'complete' });
        const host = JSON.parse(await bidi.evaluate(optionsContext, `(async () => {
          const box = document.getElementById('host');
          const deadline = Date.now() + 10000;
          while (box.dataset.state === 'checking' && Date.now() < deadline) {
            await new Promise((r) => setTimeout(r, 20));
          }
          return JSON.stringify({ state: box.dataset.state,
            text: document.getElementById('host-text').textContent,
            steps: document.querySelector('#host-steps p')?.textContent ?? null });
        })()`));
        assert.equal(host.state, c.state);
        if (c.text instanceof RegExp) {
          assert.match(host.text, c.text);
        } else {
          assert.equal(host.text, c.text);
        }
        assert.equal(host.steps, c.steps);
        assert.deepEqual(fakeLog.read(), []);
      } finally {
        writeHostManifest(hostManifest, HOST_BIN, 'firefox');
      }
    });
  }
});
