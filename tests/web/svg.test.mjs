// The SVG documents in headless Chromium: every example with every shipped definition
// file, with and without invert, drawn in an <img> at one dot per pixel, equals the PCX
// picture (both decoded by Pillow); --scheme=auto follows the emulated colour scheme
// over a grey page, and --ink=currentColor inline takes the page's text colour.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { decodeWithPillow, launchBrowser, runNative, shippedDefinitions, sourceDir } from "./support.mjs";

let browser;
let page;

before(async () => {
  browser = await launchBrowser();
  page = await browser.newPage();
});

after(async () => {
  await browser?.close();
});

// The document drawn at one dot per pixel over a page of the given background and text
// colour, with prefers-color-scheme emulated; as Pillow decodes the screenshot (grey).
async function drawn(svgBytes, { scheme = "light", inline = false, background = "#808080", colour = "#000" } = {}) {
  const size = svgBytes.toString("latin1").match(/width="(\d+)px" height="(\d+)px"/);
  const [width, height] = [Number(size[1]), Number(size[2])];
  await page.setViewport({ width: Math.max(width, 1), height: Math.max(height, 1), deviceScaleFactor: 1 });
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
  const shown = inline ? svgBytes.toString("utf8")
                       : `<img style="display:block" src="data:image/svg+xml;base64,${svgBytes.toString("base64")}">`;
  await page.setContent(`<!DOCTYPE html><html><body style="margin:0;background:${background};color:${colour}">` +
                        `${shown}</body></html>`, { waitUntil: "load" });
  const shot = await page.screenshot({ clip: { x: 0, y: 0, width, height } });
  return decodeWithPillow(Buffer.from(shot));
}

function pcxDots(textBytes, options) {
  const pcx = runNative(textBytes, { ...options, pictureName: "diagram.pcx" });
  assert.equal(pcx.status, 0);
  return decodeWithPillow(pcx.picture);
}

// Each dot of the PCX picture (0 black, 255 white) as the colour it should show.
function expectedFrom(pcx, colours) {
  return Buffer.from(pcx.dots.map(dot => colours[dot]));
}

const examples = path.join(sourceDir, "examples");
const texts = fs.readdirSync(examples).filter(name => name.endsWith(".txt")).sort();

test("every example, shipped definition file and invert draws the PCX picture's dots", async () => {
  assert.ok(texts.length > 0);
  for (const name of texts) {
    const text = fs.readFileSync(path.join(examples, name));
    for (const defFile of shippedDefinitions) {
      for (const invert of [false, true]) {
        const label = `${name} ${defFile} invert=${invert}`;
        const svg = runNative(text, { defFile, invert, pictureName: "diagram.svg" });
        assert.equal(svg.status, 0, label);
        const shown = await drawn(svg.picture);
        const pcx = pcxDots(text, { defFile, invert });
        assert.deepEqual([shown.width, shown.height], [pcx.width, pcx.height], label);
        assert.ok(shown.dots.equals(pcx.dots), `${label}: other dots`);
      }
    }
  }
});

test("--scheme=auto: dark ink on a light page, light ink on a dark one, no paper", async () => {
  const text = fs.readFileSync(path.join(examples, "flowchart.txt"));
  const svg = runNative(text, { pictureName: "diagram.svg", extra: ["--scheme=auto"] });
  assert.equal(svg.status, 0);
  const pcx = pcxDots(text, {});
  // The page is grey (128): the paper shows it; the ink is black (0) or white (255).
  const light = await drawn(svg.picture, { scheme: "light" });
  assert.ok(light.dots.equals(expectedFrom(pcx, { 0: 0, 255: 128 })), "light scheme");
  const dark = await drawn(svg.picture, { scheme: "dark" });
  assert.ok(dark.dots.equals(expectedFrom(pcx, { 0: 255, 255: 128 })), "dark scheme");
});

test("--ink=currentColor inline takes the page's text colour", async () => {
  const text = fs.readFileSync(path.join(examples, "boxes.txt"));
  const svg = runNative(text, { pictureName: "diagram.svg", extra: ["--ink=currentColor", "--paper=none"] });
  assert.equal(svg.status, 0);
  const pcx = pcxDots(text, {});
  // Pillow's grey of #c00000 is 57 (0.299 x 192); the page behind is 128.
  const shown = await drawn(svg.picture, { inline: true, colour: "#c00000" });
  assert.ok(shown.dots.equals(expectedFrom(pcx, { 0: 57, 255: 128 })), "inline, red text");
});
