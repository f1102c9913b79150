// The txt2pcx package in Chromium (puppeteer-core, as tests/web drives it), bundled by
// esbuild for the browser with no options: on the page's main thread, with init() and
// without, every example with each shipped definition file and form is the native
// program's picture byte for byte.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { launchBrowser } from "../web/support.mjs";
import { installProject, runNative, shippedDefinitions, sourceDir, toolsBin } from "./support.mjs";

let project;
let browser;

before(async () => {
  project = installProject(["txt2pcx"]);
  fs.writeFileSync(path.join(project, "page.mjs"), `
    import * as txt2pcx from "txt2pcx";
    window.txt2pcx = txt2pcx;
  `);
  const run = spawnSync(path.join(toolsBin, "esbuild"), ["page.mjs", "--bundle", "--platform=browser", "--outfile=page.js"],
                        { cwd: project, encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);
  fs.writeFileSync(path.join(project, "page.html"), `<!doctype html><meta charset="utf-8"><script src="page.js"></script>\n`);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

test("in Chromium's main thread the package draws the native pictures, with init() and without", async () => {
  const examples = path.join(sourceDir, "examples");
  const texts = fs.readdirSync(examples).filter(name => name.endsWith(".txt")).map(name => fs.readFileSync(path.join(examples, name)));
  const formats = ["png", "svg", "pcx"];
  // The native pictures, drawn once for both pages.
  const natives = texts.map(text => shippedDefinitions.map(definition =>
    formats.map(format => runNative(text, { definition, format }).picture)));
  for (const useInit of [false, true]) {
    const page = await browser.newPage();
    await page.goto(`file://${path.join(project, "page.html")}`);
    if (useInit) await page.evaluate(() => window.txt2pcx.init());
    for (const [t, text] of texts.entries()) {
      for (const [d, definition] of shippedDefinitions.entries()) {
        for (const [f, format] of formats.entries()) {
          const base64 = await page.evaluate((bytes, options) => {
            const data = window.txt2pcx.render(new Uint8Array(bytes), options).data;
            let binary = "";
            for (const byte of data) binary += String.fromCharCode(byte);
            return btoa(binary);
          }, [...text], { definition, format });
          assert.ok(Buffer.from(base64, "base64").equals(natives[t][d][f]), `${definition} ${format} init ${useInit}`);
        }
      }
    }
    await page.close();
  }
});
