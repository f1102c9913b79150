// The plugins in real site generators' builds: `vitepress build` (markdown-it-txt2pcx) and
// `docusaurus build` (rehype-txt2pcx) of the fixture page (four diagrams, one with
// attributes, one as PNG, one refused) give the figures with the package's pictures and
// labels, and keep and warn about the refused block.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { before, test } from "node:test";

import { installProject, loadInstalled, testsDir, toolsBin } from "./support.mjs";

const page = fs.readFileSync(path.join(testsDir, "fixtures/site.md"), "utf8");
const diagramTexts = [...page.matchAll(/```txt2pcx[^\n]*\n([\s\S]*?)```/g)].map(match => match[1]);
let project;
let txt2pcx;

before(async () => {
  project = installProject(undefined, { nearTools: true });
  txt2pcx = (await loadInstalled(project)).esm;
});

// An SVG's elements with their attributes, the accessible name left out.
function svgShape(svg) {
  return [...svg.matchAll(/<([a-z]+)((?:\s+[\w:-]+="[^"]*")*)\s*\/?>/g)].map(([, tag, attributes]) =>
    tag + " " + [...attributes.matchAll(/([\w:-]+)="([^"]*)"/g)]
      .filter(([, name]) => name !== "role" && name !== "aria-label")
      .map(([, name, value]) => `${name}=${value}`).sort().join(" "));
}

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
});
