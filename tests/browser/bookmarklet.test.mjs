// Runs the bookmarklet in headless Chromium on pages served under the Drive hosts, captures the
// "vantrel:" link it navigates to, and hands that link to the built binary on a fixture home.
//
// Environment: VANTREL_BIN (the built binary), VANTREL_SOURCE_DIR (the repository),
// VANTREL_NODE_MODULES (where playwright-core is installed), VANTREL_SCREENSHOT_DIR (where the
// install page's screenshots go), CHROMIUM (default /usr/bin/chromium).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { PLAIN_PAGE, startPageServer } from './pages.mjs';
import { checkLayouts, requireJapaneseFont, takeScreenshots } from './typography.mjs';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
};
const VANTREL = env('VANTREL_BIN');
const SOURCE = env('VANTREL_SOURCE_DIR');
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const requireInstalled = createRequire(path.join(env('VANTREL_NODE_MODULES'), 'installed.js'));
const { chromium } = requireInstalled('playwright-core');

const BOOKMARKLET_DIR = path.join(SOURCE, 'bookmarklet');
const LINK = fs.readFileSync(path.join(BOOKMARKLET_DIR, 'vantrel.min.txt'), 'utf8').trim();
const READABLE = fs.readFileSync(path.join(BOOKMARKLET_DIR, 'vantrel.js'), 'utf8');
const INSTALL_PAGE = fs.readFileSync(path.join(BOOKMARKLET_DIR, 'install.html'), 'utf8');
const NOT_DRIVE_MESSAGE = 'vantrel: このページは Google Drive / Docs ではありません。';
const NOT_SYNCED = '[S4] ';
// What the layout checks must find: small kana and the long-vowel mark free to start a line,
// a line break in the source between Japanese characters, and an address wider than its box.
const FAULTY_PAGE = `<!doctype html><html lang="ja"><head><meta charset="utf-8">
<style>:root { line-break: normal; } .box { width: 10em; }</style></head><body>
<p>${'アーカイブのデータとサーバーのキャッシュ、ちょっとしたメモ。'.repeat(12)}</p>
<p>ページのアドレスを渡し、
同期済みのフォルダを開きます。</p>
<p class="box">https://drive.google.com/drive/folders/1FolderAbcdefghijklmnopqrstuvwxyz</p>
</body></html>`;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrel-browser-'));
// The Linux Drive mount: ~/Google Drive holding My Drive, and nothing synced beyond it.
const home = path.join(work, 'home');
const myDrive = path.join(home, 'Google Drive', 'My Drive');
fs.mkdirSync(myDrive, { recursive: true });

let server;
let port;
let context;

before(async () => {
  requireJapaneseFont();
  server = await startPageServer(work,
    (url) => ({ '/install.html': INSTALL_PAGE, '/faulty.html': FAULTY_PAGE })[url] ?? PLAIN_PAGE);
  port = server.address().port;

  const hosts = ['drive.google.com', 'docs.google.com', 'example.com'];
  context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--ignore-certificate-errors',
      `--host-resolver-rules=${hosts.map((h) => `MAP ${h} 127.0.0.1`).join(', ')}`],
  });
});

after(async () => {
  await context?.close();
  server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// Opens `address`, runs the bookmarklet there by `how` ("link": the javascript: link clicked as
// a bookmark would run it; "source": the readable script), and reports the "vantrel:" links the
// page navigated to and the messages it showed.
async function runBookmarklet(address, how) {
  const page = await context.newPage();
  const links = [];
  const messages = [];
  page.on('request', (request) => {
    if (request.url().startsWith('vantrel:')) links.push(request.url());
  });
  page.on('dialog', async (dialog) => {
    messages.push(dialog.message());
    await dialog.dismiss();
  });
  try {
    await page.goto(address);
    if (how === 'link') {
      await page.evaluate((href) => {
        const a = document.createElement('a');
        a.id = 'bookmarklet';
        a.href = href;
        a.textContent = 'vantrel';
        document.body.append(a);
      }, LINK);
      // A click in the page, as on a bookmark: the browser runs the javascript: link itself.
      await page.evaluate(() => document.getElementById('bookmarklet').click());
    } else {
      await page.addScriptTag({ content: READABLE });
    }
    // Wait for the navigation or the message, then a moment more, in which a second
    // navigation would show up as well.
    const deadline = Date.now() + 15000;
    while (links.length === 0 && messages.length === 0 && Date.now() < deadline) {
      await page.waitForTimeout(50);
    }
    await page.waitForTimeout(200);
    return { links, messages };
  } finally {
    await page.close();
  }
}

function runVantrel(link) {
  const run = spawnSync(VANTREL, ['--print-only', link], {
    cwd: home, env: { HOME: home, PATH: '/usr/bin:/bin' }, encoding: 'utf8',
  });
  return { status: run.status, out: run.stdout, err: run.stderr };
}

describe('the bookmarklet on Drive and Docs pages', () => {
  // Each page: where it is served, and what vantrel makes of the link (My Drive resolves in
  // the fixture home; items reach the lookups and are not synced there).
  const cases = [
    { name: 'folder', host: 'drive.google.com', path: '/drive/folders/1FolderAbc-_9', item: true },
    { name: 'folder of a second account', host: 'drive.google.com',
      path: '/drive/u/1/folders/1FolderU1', item: true },
    { name: 'file', host: 'drive.google.com', path: '/file/d/1FileXyz/view?usp=sharing',
      item: true },
    { name: 'Docs document', host: 'docs.google.com', path: '/document/d/1DocQwe/edit',
      item: true },
    { name: 'Sheets spreadsheet', host: 'docs.google.com',
      path: '/spreadsheets/d/1SheetAsd/edit#gid=0', item: true },
    { name: 'My Drive', host: 'drive.google.com', path: '/drive/my-drive', item: false },
    { name: 'open?id=', host: 'drive.google.com', path: '/open?id=1OpenZxc', item: true },
    { name: 'My Drive with "&" and "#" in its own address', host: 'drive.google.com',
      path: '/drive/my-drive?usp=a&b=c%20d#frag&x=1', item: false },
    { name: 'open?id= with "&" and "#" in its own address', host: 'drive.google.com',
      path: '/open?id=1OpenAmp&authuser=0&resourcekey=0-k#heading=h.1', item: true },
  ];

  for (const c of cases) {
    test(c.name, async () => {
      const address = `https://${c.host}:${port}${c.path}`;
      for (const how of ['link', 'source']) {
        const { links, messages } = await runBookmarklet(address, how);
        assert.deepEqual(messages, [], `${how}: no message on a Drive page`);
        assert.equal(links.length, 1, `${how}: one navigation to a vantrel: link`);
        const link = links[0];
        assert.ok(link.startsWith('vantrel://open?url='), `${how}: ${link}`);
        // The page address comes back whole from the link's query, however it is decoded.
        assert.equal(new URL(link).searchParams.get('url'), address, how);

        const run = runVantrel(link);
        if (c.item) {
          // The item id reached the lookups: an address without one would be refused as S1.
          assert.equal(run.status, 1, run.err);
          assert.ok(run.err.startsWith(NOT_SYNCED), run.err);
          assert.equal(run.out, '');
        } else {
          assert.equal(run.err, '');
          assert.equal(run.out, `${myDrive}\n`);
          assert.equal(run.status, 0);
        }
      }
    });
  }
});

describe('the bookmarklet elsewhere', () => {
  test('a page on another host gets the message and no navigation', async () => {
    for (const how of ['link', 'source']) {
      const address = `https://example.com:${port}/drive/folders/1X`;
      const { links, messages } = await runBookmarklet(address, how);
      assert.deepEqual(messages, [NOT_DRIVE_MESSAGE], how);
      assert.deepEqual(links, [], how);
    }
  });

  test('the install page offers the bookmarklet link, which runs there as on any other page',
    async () => {
      const page = await context.newPage();
      const messages = [];
      const links = [];
      page.on('dialog', async (dialog) => {
        messages.push(dialog.message());
        await dialog.dismiss();
      });
      page.on('request', (request) => {
        if (request.url().startsWith('vantrel:')) links.push(request.url());
      });
      try {
        await page.goto(`https://example.com:${port}/install.html`);
        const href = await page.getAttribute('#vantrel-bookmarklet', 'href');
        assert.equal(href, LINK);
        await page.evaluate(() => document.getElementById('vantrel-bookmarklet').click());
        await page.waitForTimeout(200);
        assert.deepEqual(messages, [NOT_DRIVE_MESSAGE]);
        assert.deepEqual(links, []);
      } finally {
        await page.close();
      }
    });

  test('the layout checks find what they look for', async () => {
    const page = await context.newPage();
    try {
      await page.goto(`https://example.com:${port}/faulty.html`);
      const problems = await checkLayouts(page);
      for (const kind of [/: p.box overflows: /, /: a space between Japanese characters: .*渡し、 同期/,
        /: a line starts with "[ーぁぃぅぇぉっゃゅょァィゥェォッャュョ]"/]) {
        assert.ok(problems.some((problem) => kind.test(problem)), `${kind}\n${problems.join('\n')}`);
      }
    } finally {
      await page.close();
    }
  });

  test('the install page is laid out well in Japanese; screenshots', async () => {
    const page = await context.newPage();
    try {
      await page.goto(`https://example.com:${port}/install.html`);
      assert.deepEqual(await checkLayouts(page), []);
      await takeScreenshots(page, 'bookmarklet-install');
    } finally {
      await page.close();
    }
  });
});
