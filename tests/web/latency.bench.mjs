// Input latency of the page with a diagram of 4,000 lines of 4,000 characters loaded
// (a grid of boxes, whose link is some 28 KB): for each key typed into the text, the
// time from the key's event to the first frame after the page has handled it, in the
// page's own clock, and how long the picture of the last key takes to be shown.
// Prints the figures; asserts nothing. Usage (scripts/bench-page.sh runs it):
//   node tests/web/latency.bench.mjs [PAGE.html ...]   (default: the build's page)
import path from "node:path";
import { pathToFileURL } from "node:url";
import zlib from "node:zlib";

import { launchBrowser, pageFile } from "./support.mjs";

const keys = Number(process.env.KEYS ?? 20);
const diagram = ("+---".repeat(1000) + "\n" + "|   ".repeat(1000) + "\n").repeat(2000);
const fragment = "#z=" + zlib.deflateRawSync(Buffer.from(diagram)).toString("base64url");

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

async function measure(browser, file) {
  const page = await browser.newPage();
  const started = Date.now();
  await page.goto(pathToFileURL(path.resolve(file)).href + fragment);
  // The first picture: the page's own mark of a finished drawing.
  await page.waitForFunction(() => Number(document.body.dataset.renders) >= 1, { timeout: 600000, polling: 100 });
  const firstPicture = Date.now() - started;
  const firstReport = await page.evaluate(() => document.getElementById("report").textContent.trim());
  await page.evaluate(() => {
    window.latencies = [];
    const area = document.getElementById("text");
    area.addEventListener("keydown", event => {
      const at = event.timeStamp;
      // After the input handlers have run: the next frame is the first to show the key.
      setTimeout(() => requestAnimationFrame(() => window.latencies.push(performance.now() - at)), 0);
    });
  });
  await page.click("#text");
  await page.keyboard.press("End");
  const typingStarted = Date.now();
  for (let i = 0; i < keys; ++i) {
    await page.keyboard.press("x");
    await new Promise(resolve => setTimeout(resolve, 100));   // a fast typist: 10 keys a second
  }
  const typed = Date.now() - typingStarted;
  await page.waitForFunction(k => window.latencies.length >= k, { timeout: 600000, polling: 100 }, keys);
  const latencies = await page.evaluate(() => window.latencies);
  // The picture of the last key: the page settles (the old page draws as it goes).
  const settledStart = Date.now();
  await page.waitForFunction(() => typeof settled !== "function" || settled(), { timeout: 600000, polling: 100 });
  const lastPicture = Date.now() - settledStart;
  const drawings = await page.evaluate(() => (typeof drawCounts === "object" ? { ...drawCounts } : null));
  await page.close();
  return { file, firstPicture, firstReport, latencies, typed, lastPicture, drawings };
}

const browser = await launchBrowser();
try {
  for (const file of process.argv.slice(2).length ? process.argv.slice(2) : [pageFile]) {
    const r = await measure(browser, file);
    console.log(`${r.file}:`);
    console.log(`  first picture shown after ${(r.firstPicture / 1000).toFixed(1)} s; report: ${JSON.stringify(r.firstReport)}`);
    console.log(`  input latency over ${keys} keys (10 a second): median ${median(r.latencies).toFixed(1)} ms, ` +
                `max ${Math.max(...r.latencies).toFixed(1)} ms; typing took ${(r.typed / 1000).toFixed(1)} s`);
    console.log(`  the last key's picture shown ${(r.lastPicture / 1000).toFixed(1)} s after the typing` +
                (r.drawings ? `; drawings: ${JSON.stringify(r.drawings)}` : ""));
  }
} finally {
  await browser.close();
}
