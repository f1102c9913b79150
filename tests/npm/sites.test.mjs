// The plugins in real site generators' builds: `vitepress build` (markdown-it-txt2pcx) and
// `docusaurus build` (rehype-txt2pcx) of the fixture page (four diagrams, one with
// attributes, one as PNG, one refused) give the figures with the package's pictures and
// labels, and keep and warn about the refused block; served over HTTP to Chromium
// (puppeteer-core, as tests/web drives it), each built page shows every figure with the
// native picture's dots.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import http from "node:http";
import { after, before, test } from "node:test";

import { decodeWithPillow, launchBrowser } from "../web/support.mjs";
import { installProject, loadInstalled, runNative, svgShape, testsDir, toolsBin } from "./support.mjs";

const page = fs.readFileSync(path.join(testsDir, "fixtures/site.md"), "utf8");
const diagramTexts = [...page.matchAll(/```txt2pcx[^\n]*\n([\s\S]*?)```/g)].map(match => match[1]);
let project;
let txt2pcx;
const builtPages = {};  // site name: its built folder
let browser;

after(async () => {
  await browser?.close();
});

before(async () => {
  project = installProject(undefined, { nearTools: true });
  txt2pcx = (await loadInstalled(project)).esm;
});

// The built page's figures hold the package's pictures with their names, and the
// refused diagram is the generator's own code block.
function checkBuiltPage(html) {
  const figures = [...html.matchAll(/<figure class="txt2pcx">([\s\S]*?)<\/figure>/g)].map(match => match[1]);
  assert.equal(figures.length, 3);
  assert.match(figures[0], /^<svg role="img" aria-label="Box"/);
  assert.deepEqual(svgShape(figures[0]), svgShape(txt2pcx.renderSvg(diagramTexts[0])));
  assert.match(figures[1], /^<svg role="img" aria-label="The network"/);
  assert.deepEqual(svgShape(figures[1]), svgShape(txt2pcx.renderSvg(diagramTexts[1], { definition: "square", invert: true })));
  const [, png] = /^<img [^>]*src="data:image\/png;base64,([^"]+)" alt="A B"/.exec(figures[2]);
  assert.ok(Buffer.from(png, "base64").equals(Buffer.from(txt2pcx.render(diagramTexts[2]).data)));
  assert.match(html, /class="language-txt2pcx[^"]*"[\s\S]*?Too wide =/);
}

const refusedWarning = () =>
  `txt2pcx diagram "${diagramTexts[3].split("\n")[0]}" not drawn: Internal error: Range check error.`;

test("vitepress build: figures, labels, the package's pictures, the refused block and its warning", () => {
  const site = path.join(project, "vitepress");
  fs.mkdirSync(path.join(site, ".vitepress"), { recursive: true });
  fs.writeFileSync(path.join(site, "index.md"), page);
  fs.writeFileSync(path.join(site, ".vitepress/config.mjs"), `
    import markdownItTxt2pcx from "markdown-it-txt2pcx";
    export default { title: "t", markdown: { config: md => md.use(markdownItTxt2pcx) } };
  `);
  const run = spawnSync(path.join(toolsBin, "vitepress"), ["build", site], { cwd: project, encoding: "utf8" });
  assert.equal(run.status, 0, run.stdout + run.stderr);
  assert.ok((run.stdout + run.stderr).includes(`index.md: ${refusedWarning()}`), run.stdout + run.stderr);
  checkBuiltPage(fs.readFileSync(path.join(site, ".vitepress/dist/index.html"), "utf8"));
  builtPages.vitepress = path.join(site, ".vitepress/dist");
});

test("docusaurus build: figures, labels, the package's pictures, the refused block and its warning", () => {
  const site = path.join(project, "docusaurus");
  fs.mkdirSync(path.join(site, "docs"), { recursive: true });
  fs.writeFileSync(path.join(site, "package.json"), JSON.stringify({ name: "site", private: true }));
  fs.writeFileSync(path.join(site, "docs/index.md"), page);
  fs.writeFileSync(path.join(site, "docusaurus.config.js"), `
    const rehypeTxt2pcx = require("rehype-txt2pcx");
    module.exports = {
      title: "t", url: "https://example.org", baseUrl: "/", onBrokenLinks: "throw",
      presets: [["classic", { docs: { routeBasePath: "/", beforeDefaultRehypePlugins: [rehypeTxt2pcx] },
                              blog: false, pages: false }]],
    };
  `);
  const run = spawnSync(path.join(toolsBin, "docusaurus"), ["build"], { cwd: site, encoding: "utf8",
                        env: { ...process.env, DOCUSAURUS_TELEMETRY_DISABLED: "1" } });
  assert.equal(run.status, 0, run.stdout + run.stderr);
  assert.ok((run.stdout + run.stderr).includes(`${path.join(site, "docs/index.md")}: ${refusedWarning()}`),
            run.stdout + run.stderr);
  checkBuiltPage(fs.readFileSync(path.join(site, "build/index.html"), "utf8"));
  builtPages.docusaurus = path.join(site, "build");
});

// A folder served over HTTP on a free port of the loopback interface.
async function serve(folder) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };
  const server = http.createServer((request, response) => {
    let file = path.join(folder, decodeURIComponent(new URL(request.url, "http://x").pathname));
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, "index.html");
    if (!file.startsWith(folder) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": types[path.extname(file)] ?? "application/octet-stream" });
    response.end(fs.readFileSync(file));
  });
  await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
  return server;
}

test("in Chromium, the built pages show every figure with the native picture's dots", async t => {
  const natives = [
    runNative(Buffer.from(diagramTexts[0])),
    runNative(Buffer.from(diagramTexts[1]), { definition: "square.def", invert: true }),
    runNative(Buffer.from(diagramTexts[2])),
  ].map(native => decodeWithPillow(native.picture));
  browser = await launchBrowser();
  for (const [name, folder] of Object.entries(builtPages)) {
    const server = await serve(folder);
    try {
      const page = await browser.newPage();
      await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });
      await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: "networkidle0" });
      const pictures = await page.$$("figure.txt2pcx > svg, figure.txt2pcx > img");
      assert.equal(pictures.length, 3, name);
      for (const [i, picture] of pictures.entries()) {
        // Whole pixels: the picture is moved to an integer position before it is taken.
        await picture.evaluate(element => {
          const box = element.getBoundingClientRect();
          element.style.transform = `translate(${Math.round(box.left) - box.left}px, ${Math.round(box.top) - box.top}px)`;
        });
        const shot = decodeWithPillow(Buffer.from(await picture.screenshot({ type: "png" })));
        const native = natives[i];
        assert.deepEqual([shot.width, shot.height], [native.width, native.height], `${name} figure ${i}`);
        let differing = 0;
        for (let k = 0; k < native.dots.length; ++k) if ((shot.dots[k] < 128) !== (native.dots[k] < 128)) ++differing;
        assert.equal(differing, 0, `${name} figure ${i}: ${differing} dots differ`);
      }
      await page.close();
    } finally {
      server.close();
    }
  }
  t.diagnostic(`sites checked: ${Object.keys(builtPages).join(", ")}`);
});
