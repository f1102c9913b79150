// The README's picture of --scheme=auto: one SVG document in an <img> on a light page
// and on a dark one, with Chromium emulating prefers-color-scheme, side by side in one
// PNG. Uses the page tests' puppeteer-core (tests/web/install.sh) and Debian's Chromium.
//
//   node scripts/scheme-picture.mjs DIAGRAM.svg OUT.png
import fs from "node:fs";

import { launchBrowser } from "../tests/web/support.mjs";

const [svgPath, outPath] = process.argv.slice(2);
const svg = fs.readFileSync(svgPath);
const image = `<img style="display:block" src="data:image/svg+xml;base64,${svg.toString("base64")}">`;
const browser = await launchBrowser();
const page = await browser.newPage();
await page.setViewport({ width: 1600, height: 1200, deviceScaleFactor: 1 });
const shots = {};
for (const [scheme, background, colour] of [["light", "#ffffff", "#1f2328"], ["dark", "#0d1117", "#e6edf3"]]) {
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
  await page.setContent(`<!DOCTYPE html><html><body style="margin:0;display:inline-block;padding:16px;` +
                        `background:${background};color:${colour};font:14px sans-serif">` +
                        `<p style="margin:0 0 8px">prefers-color-scheme: ${scheme}</p>${image}</body></html>`,
                        { waitUntil: "load" });
  const body = await page.$("body");
  shots[scheme] = (await body.screenshot()).toString("base64");
}
await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
await page.setContent(`<!DOCTYPE html><html><body style="margin:0;display:inline-flex">` +
                      `<img src="data:image/png;base64,${shots.light}">` +
                      `<img src="data:image/png;base64,${shots.dark}"></body></html>`, { waitUntil: "load" });
fs.writeFileSync(outPath, await (await page.$("body")).screenshot());
await browser.close();
