// What the extension's browser tests share, whatever the browser: the fixture Drive home, the
// fake programs' log, the native host's registration, the table of hand-over cases and the
// checks of what each case did.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

export function requireEnv(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
}

export const HOST_NAME = 'dev.vantrel.host';
export const EXTENSION_ID = 'oeiacmdamoaggklonnndhoinkaioegan';
export const GECKO_ID = 'vantrel@vantrel.dev';
export const NOT_DRIVE_MESSAGE = 'このページは Google Drive / Docs ではありません。';

// The host's manifest, for Chromium-family browsers ("chrome") or Firefox ("firefox").
export function writeHostManifest(file, hostBin, browser) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const allowed = browser === 'firefox'
    ? { allowed_extensions: [GECKO_ID] }
    : { allowed_origins: [`chrome-extension://${EXTENSION_ID}/`] };
  fs.writeFileSync(file, JSON.stringify({
    name: HOST_NAME,
    description: 'vantrel: Google Drive のローカルフォルダを開く',
    path: hostBin,
    type: 'stdio',
    ...allowed,
  }));
}

// The sample Drive home of make_demo_fixture, and the folders the cases open in it.
export function makeFixtureHome(fixtureBin, home) {
  execFileSync(fixtureBin, [home], { stdio: 'ignore' });
  const myDrive = path.join(home, 'Google Drive', 'My Drive');
  return { myDrive, projects: path.join(myDrive, 'Projects') };
}

// The fake programs' log: one record a run, the program's name and its arguments.
export class FakeLog {
  constructor(file) {
    this.file = file;
  }

  clear() {
    fs.rmSync(this.file, { force: true });
  }

  read() {
    if (!fs.existsSync(this.file)) return [];
    const unescape = (field) => field.replace(/\\(.)/g, (_, c) => ({ t: '\t', n: '\n' }[c] ?? c));
    return fs.readFileSync(this.file, 'utf8').split('\n').filter((line) => line !== '')
      .map((line) => line.split('\t').map(unescape));
  }

  // The host answers once the programs have started; their records may come a moment later.
  async waitFor(count) {
    const deadline = Date.now() + 20000;
    let records = this.read();
    while (records.length < count && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 10));
      records = this.read();
    }
    return records;
  }
}

// Splits a POSIX shell command into words as the shell would, for the quoting the tool uses:
// single quotes, double quotes with backslash escapes, backslashes; an unquoted ";" is a word.
export function shellWords(text) {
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

// Each case: how the address is handed over (the toolbar button on the page, or the context
// menu on a link or on the page), the settings, the programs expected to start (the file
// manager with a folder, a terminal in a folder with or without the promo lines) and the
// notification's text.
export function handOverCases({ myDrive, projects }) {
  return [
    {
      name: 'button on a Drive folder page opens the file manager',
      via: 'button', page: 'https://drive.google.com/drive/folders/1DemoYearFolder',
      settings: null,
      files: path.join(projects, '2024'),
      message: path.join(projects, '2024'),
    },
    {
      name: 'button on a Docs document opens a terminal without the promo lines',
      via: 'button', page: 'https://docs.google.com/document/d/1DemoPlanDoc/edit',
      settings: { open: 'terminal', promo: false },
      terminal: { folder: path.join(projects, '2024'), promo: false },
      message: path.join(projects, '2024'),
    },
    {
      name: 'button on My Drive opens both, with the promo lines',
      via: 'button', page: 'https://drive.google.com/drive/my-drive',
      settings: { open: 'both', promo: true },
      files: myDrive,
      terminal: { folder: myDrive, promo: true },
      message: myDrive,
    },
    {
      name: 'context menu on a link on another site, to a folder with a Japanese name',
      via: 'link', page: 'https://example.com/notes.html',
      link: 'https://drive.google.com/drive/folders/1DemoDesignFolder?usp=sharing',
      settings: null,
      files: path.join(projects, 'デザイン'),
      message: path.join(projects, 'デザイン'),
    },
    {
      name: 'context menu on a page of an item that is not synced opens its parent',
      via: 'page', page: 'https://drive.google.com/drive/folders/1DemoNotSyncedFolder',
      settings: null,
      files: projects,
      message: new RegExp(`^未同期のため親を開きました: ${projects}\n.+`),
    },
    {
      name: 'an address with no item id: S1, nothing opens',
      via: 'button', page: 'https://drive.google.com/drive/home',
      settings: null,
      message: '[S1] フォルダまたはファイルの ID を含む Drive / Docs URL を開いてください。',
    },
    {
      name: 'an item with no local copy: S4, nothing opens',
      via: 'button', page: 'https://drive.google.com/drive/folders/1NoSuchFolder',
      settings: { open: 'both', promo: true },
      message: '[S4] ローカルに同期されたフォルダが見つかりません。 Google Drive for Desktop で' +
        '同期（オフライン可用）してから再試行してください。',
    },
  ];
}

// Each case: what the registration holds instead of the built host (null: no registration),
// and whether the extension then gives the install hint and the vantrel: link, or reports the
// failure; `firefox` holds what differs there.
export function withoutHostCases() {
  const installHint = new RegExp('^vantrel-browser-host がインストールされていません。' +
    '今回は vantrel: リンクで開きます。この通知をクリックすると、インストールの手順を表示します。$');
  return [
    { name: 'no registration: the install hint and the vantrel: link', manifest: null,
      message: installHint, fallback: true },
    // Firefox says no more than "An unexpected error occurred", as for any other failure.
    { name: 'a registration whose program is gone: the same', manifest: '/nonexistent/host',
      message: installHint, fallback: true,
      firefox: { message: /^vantrel-browser-host から応答がありません: .+/, fallback: false } },
    { name: 'a host that ends without an answer: the failure, and no link',
      manifest: '/bin/true', message: /^vantrel-browser-host から応答がありません: .+/,
      fallback: false },
  ];
}

// A stand-in for a host of an older version, which knows no version request: it reads one
// framed message and answers, as such a host did, that the message has no url.
export function writeOldHost(file) {
  const answer = { ok: false, code: 'protocol', message: 'url（文字列）がありません。' };
  fs.writeFileSync(file, `#!${process.execPath}
const fs = require('fs');
const read = (n) => { const b = Buffer.alloc(n); let got = 0;
  while (got < n) { const r = fs.readSync(0, b, got, n - got); if (r === 0) break; got += r; }
  return b; };
read(read(4).readUInt32LE(0));
const json = Buffer.from(${JSON.stringify(JSON.stringify(answer))});
const length = Buffer.alloc(4); length.writeUInt32LE(json.length);
fs.writeSync(1, Buffer.concat([length, json]));
`, { mode: 0o755 });
  return file;
}

// What the options page shows of the host: each case, what the registration holds (the built
// host, another program, or null: no registration), the state and the status line, and
// whether the install steps for this system (Linux) follow; `firefox` holds what differs there.
export function hostStatusCases({ hostBin, oldHost, version }) {
  const steps = 'このパソコン（Linux）での手順:';
  return [
    { name: 'the built host: installed and answering, with its version', manifest: hostBin,
      state: 'ok', text: `vantrel-browser-host はインストール済みで、応答しています（バージョン ${
        version}）。`, steps: null },
    { name: 'no registration: not found, with the steps', manifest: null, state: 'missing',
      text: 'vantrel-browser-host が見つかりません。インストールしてください。', steps },
    { name: 'a registration whose program is gone: the same', manifest: '/nonexistent/host',
      state: 'missing', text: 'vantrel-browser-host が見つかりません。インストールしてください。',
      steps,
      firefox: { state: 'failed', text: /^vantrel-browser-host は登録されていますが、正しく応答しません（.+）。インストールし直してください。$/ } },
    { name: 'a host that ends without an answer: it does not answer, with the steps',
      manifest: '/bin/true', state: 'failed',
      text: /^vantrel-browser-host は登録されていますが、正しく応答しません（.+）。インストールし直してください。$/,
      steps },
    { name: 'a host that knows no version request: too old, with the steps', manifest: oldHost,
      state: 'old', text: 'vantrel-browser-host が古く、バージョンを答えられません。' +
        '新しいバージョンをインストールしてください。', steps },
  ];
}

// The handler and its arguments for one case, in the tab `tabId` that shows the case's page.
export function handlerCall(c, tabId) {
  if (c.via === 'button') {
    return { handler: 'onActionClicked', args: [{ id: tabId, url: c.page }], address: c.page };
  }
  const info = c.via === 'link'
    ? { menuItemId: 'vantrel-open-link', linkUrl: c.link, pageUrl: c.page }
    : { menuItemId: 'vantrel-open-page', pageUrl: c.page };
  return { handler: 'onMenuClicked', args: [info, { id: tabId }],
    address: c.via === 'link' ? c.link : c.page };
}

// Checks what one case did: the request, the programs the fake log recorded, the one
// notification. Returns the records.
export async function checkHandOver(c, address, { result, notifications }, fakeLog) {
  assert.equal(result.error, undefined, result.error);
  assert.equal(result.request.url, address);

  const expected = (c.files ? 1 : 0) + (c.terminal ? 1 : 0);
  const records = await fakeLog.waitFor(expected);
  assert.equal(records.length, expected, JSON.stringify(records));
  // The host does not wait for the programs it starts, so with both they may record themselves
  // in either order.
  const started = (name) => records.filter((record) => record[0] === name);
  if (c.files) assert.deepEqual(started('xdg-open'), [['xdg-open', c.files]]);
  if (c.terminal) {
    // x-terminal-emulator -e "bash -lc <inner>": the inner command, read back as a shell
    // would, changes to the folder, prints the promo lines or not, and runs bash.
    const terminals = started('x-terminal-emulator');
    assert.equal(terminals.length, 1, JSON.stringify(records));
    const [[, flag, command]] = terminals;
    assert.equal(flag, '-e');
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
  return records;
}

// A summary line of round-trip times in milliseconds.
export function describeTimes(label, times) {
  const sorted = [...times].sort((a, b) => a - b);
  return `${label}: median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, ` +
    `min ${sorted[0].toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms (${sorted.length} runs)`;
}
