// Checks of our own Japanese pages as a browser lays them out, at several widths: no text wider
// than its box, no space between two Japanese characters (a line break in the HTML source shows
// as one), and no line that starts with a character Japanese typesetting keeps off a line's
// start (the long-vowel mark, small kana, closing brackets and punctuation). And the
// screenshots for people to look at.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// The widths, in CSS pixels, that the checks lay a page out at: from a phone's to a desktop
// window's, past the widths where the pages' boxes stop growing.
export const CHECK_WIDTHS = [320, 360, 400, 440, 480, 520, 560, 600, 680, 760, 900];

// Fails unless fontconfig knows a Japanese font: without one the pages' Japanese would be laid
// out in boxes of a fallback and the checks would measure nothing real.
export function requireJapaneseFont() {
  let fonts = '';
  try {
    fonts = execFileSync('fc-list', [':lang=ja', 'family'], { encoding: 'utf8' });
  } catch (error) {
    throw new Error(`fc-list failed (${error.message}); scripts/install-deps --test installs it`);
  }
  if (fonts.trim() === '') {
    throw new Error('no Japanese font (fonts-noto-cjk); scripts/install-deps --test installs it');
  }
}

// Runs in the page: the problems of its current layout, as text, none when it is right.
export function layoutProblems() {
  const japanese = '\u3000-\u30ff\u31f0-\u31ff\u4e00-\u9fff\uff01-\uff60';
  const name = (el) => el.tagName.toLowerCase() + (el.id ? `#${el.id}` : '') +
    (el.className && typeof el.className === 'string' ? `.${el.className.split(' ')[0]}` : '');
  const problems = [];

  for (const el of document.querySelectorAll('*')) {
    if (el.clientWidth > 0 && el.scrollWidth > el.clientWidth) {
      problems.push(`${name(el)} overflows: ${el.scrollWidth} > ${el.clientWidth} px: ` +
        JSON.stringify(el.textContent.trim().slice(0, 60)));
    }
  }

  const text = document.body.innerText;
  for (const match of text.matchAll(new RegExp(`[${japanese}][ \\t\\u00a0]+[${japanese}]`, 'g'))) {
    problems.push(`a space between Japanese characters: ${JSON.stringify(
      text.slice(Math.max(0, match.index - 10), match.index + match[0].length + 10))}`);
  }

  // Each visible character's box, in document order; one whose top lies below the previous
  // one's middle starts a line.
  const noStart = /[ー゠ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰ-ㇿ、。，．」』）〕】〉》！？：；・]/;
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  let previous = null;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const chars = node.data;
    for (let i = 0; i < chars.length; ++i) {
      if (/\s/.test(chars[i])) continue;
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const box = range.getClientRects()[0];
      if (!box || box.width === 0) continue;
      if (previous && box.top > previous.top + previous.height / 2 && noStart.test(chars[i])) {
        problems.push(`a line starts with ${JSON.stringify(chars[i])}: ` +
          JSON.stringify(chars.slice(Math.max(0, i - 12), i + 12)));
      }
      previous = box;
    }
  }
  return problems;
}

// Where the screenshots go: VANTREL_SCREENSHOT_DIR (the build folder's screenshots/).
export function screenshotPath(name) {
  const dir = process.env.VANTREL_SCREENSHOT_DIR;
  if (!dir) throw new Error('VANTREL_SCREENSHOT_DIR is not set');
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}

// Lays a Playwright page out at each check width and collects its problems (each with the
// width); the page's height is left as it is.
export async function checkLayouts(page) {
  const problems = [];
  const { height } = page.viewportSize();
  for (const width of CHECK_WIDTHS) {
    await page.setViewportSize({ width, height });
    for (const problem of await page.evaluate(layoutProblems)) {
      problems.push(`${width} px: ${problem}`);
    }
  }
  return problems;
}

// Full-page screenshots of a Playwright page at a narrow and at a wide window, named
// `<name>-<width>.png`.
export async function takeScreenshots(page, name) {
  const { height } = page.viewportSize();
  for (const width of [420, 800]) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: screenshotPath(`${name}-${width}.png`), fullPage: true });
  }
}
