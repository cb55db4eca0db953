// tests/browser/pagecheck.js — looks at a web page the way a visitor's phone and desktop show it:
// starts Debian's Chromium through puppeteer-core, loads the page from its file, and prints one
// JSON object: for a phone (390 x 844 CSS pixels, device scale 3, mobile, touch) where every table
// row's cells lie and how wide the document is; for each size asked, a screenshot. Chromium is
// stopped before it exits, whatever happened.
//
//   node pagecheck.js PAGE OUTDIR [--shots=desktop,phone]
//
// Chromium gets a profile directory of its own and everything that would reach the network off;
// as root it needs --no-sandbox, which is given only then.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const PHONE = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const DESKTOP = {width: 1280, height: 800, deviceScaleFactor: 1, isMobile: false, hasTouch: false};
const PHONE_AGENT = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
    'Chrome/120.0 Mobile Safari/537.36';

function chromiumPath() {
  if (process.env.VEXLO_CHROMIUM) return process.env.VEXLO_CHROMIUM;
  for (const candidate of ['/usr/bin/chromium', '/usr/bin/chromium-browser', '/usr/bin/google-chrome']) {
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('chromium is not installed');
}

// Every body row of the page's tables that holds a player or a board, with its cells' boxes, in CSS pixels of the layout viewport.
function measure() {
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return {left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height};
  };
  const rows = [];
  for (const table of document.querySelectorAll('table')) {
    for (const tr of table.querySelectorAll('tbody tr')) {
      if (tr.querySelector('td.none')) continue;
      const cells = {};
      for (const td of tr.querySelectorAll('td')) {
        const name = [...td.classList].find((c) => c !== 'num') || '';
        cells[name] = Object.assign(box(td), {text: td.textContent});
      }
      rows.push({table: table.className, cells});
    }
  }
  return {
    innerWidth: window.innerWidth,
    innerHeight: window.innerHeight,
    devicePixelRatio: window.devicePixelRatio,
    scrollWidth: document.documentElement.scrollWidth,
    rows,
  };
}

async function main() {
  const [page, outDir, ...rest] = process.argv.slice(2);
  if (!page || !outDir) throw new Error('usage: node pagecheck.js PAGE OUTDIR [--shots=desktop,phone]');
  const shotsArg = rest.find((a) => a.startsWith('--shots='));
  const shots = shotsArg ? shotsArg.slice(8).split(',').filter(Boolean) : [];
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vexlo-puppeteer-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-extensions', '--disable-default-apps', '--disable-domain-reliability', '--no-pings',
    '--mute-audio', '--hide-scrollbars', '--force-color-profile=srgb', '--font-render-hinting=none',
    `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: chromiumPath(), headless: true, args, ignoreDefaultArgs: true, pipe: true,
      env: Object.assign({}, process.env, {HOME: profile, XDG_CONFIG_HOME: profile, XDG_CACHE_HOME: profile}),
    });
    const tab = await browser.newPage();
    const url = 'file://' + path.resolve(page);
    const result = {};

    await tab.setUserAgent(PHONE_AGENT);
    await tab.setViewport(PHONE);
    await tab.goto(url, {waitUntil: 'load'});
    result.phone = await tab.evaluate(measure);
    if (shots.includes('phone')) {
      result.phoneShot = path.join(outDir, 'phone.png');
      await tab.screenshot({path: result.phoneShot});
    }

    await tab.setViewport(DESKTOP);
    await tab.goto(url, {waitUntil: 'load'});
    result.desktop = await tab.evaluate(measure);
    if (shots.includes('desktop')) {
      result.desktopShot = path.join(outDir, 'desktop.png');
      await tab.screenshot({path: result.desktopShot});
    }
    process.stdout.write(JSON.stringify(result) + '\n');
  } finally {
    if (browser) await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

main().catch((failure) => {
  process.stderr.write(`pagecheck: ${failure && failure.stack || failure}\n`);
  process.exit(1);
});
