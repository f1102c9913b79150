// The packages as bundlers and checkers see them: the browser entry needs nothing of
// Node and bundles with no options (esbuild, Vite) into a file that draws the native
// picture with no Node at all; publint, @arethetypeswrong/cli and TypeScript (node16 and
// bundler resolution) find nothing wrong.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { before, test } from "node:test";
import vm from "node:vm";

import { installProject, runNative, tarball, toolsBin } from "./support.mjs";

const packages = ["txt2pcx", "markdown-it-txt2pcx", "rehype-txt2pcx"];
let project;

before(() => {
  project = installProject(packages);
});

// The tools colour their words when they think a person or a CI log reads them
// (picocolors turns colour on whenever CI is set): these tests read plain words.
function tool(name, args, options = {}) {
  const env = { ...process.env, NO_COLOR: "1" };
  delete env.CI;
  delete env.FORCE_COLOR;
  return spawnSync(path.join(toolsBin, name), args, { cwd: project, encoding: "utf8", env, ...options });
}

const diagram = "+--+\r\n|ab|\r\n+--+\r\n";

// The bundle run where there is no Node: a context with the web platform's few globals.
function runInBareContext(code) {
  const context = { TextEncoder, TextDecoder, WebAssembly, atob, console };
  context.globalThis = context;
  vm.runInNewContext(code, context);
  return context;
}

test("the browser entry has no require( and bundles with esbuild --platform=browser, no options", () => {
  const entry = fs.readFileSync(path.join(project, "node_modules/txt2pcx/index.mjs"), "utf8");
  assert.ok(!entry.includes("require("));
  assert.ok(!/\bprocess\.on\(/.test(entry));
  fs.writeFileSync(path.join(project, "browser.mjs"),
                   `import { renderSvg } from "txt2pcx";\nglobalThis.result = renderSvg(${JSON.stringify(diagram)});\n`);
  const run = tool("esbuild", ["browser.mjs", "--bundle", "--platform=browser", "--outfile=bundle.js"]);
  assert.equal(run.status, 0, run.stderr);
  assert.doesNotMatch(run.stderr, /warning/i);
  const context = runInBareContext(fs.readFileSync(path.join(project, "bundle.js"), "utf8"));
  assert.equal(context.result, runNative(Buffer.from(diagram), { format: "svg" }).picture.toString("utf8"));
});

test("Vite builds a page that imports the package, with no configuration", () => {
  const site = path.join(project, "site");
  fs.mkdirSync(site);
  fs.writeFileSync(path.join(site, "index.html"),
                   `<!doctype html><title>t</title><div id="out"></div><script type="module" src="main.js"></script>\n`);
  fs.writeFileSync(path.join(site, "main.js"), `import { init, renderSvg } from "txt2pcx";\n` +
                   `await init();\ndocument.getElementById("out").innerHTML = renderSvg(${JSON.stringify(diagram)});\n`);
  const run = tool("vite", ["build", "--logLevel", "warn"], { cwd: site });
  assert.equal(run.status, 0, run.stdout + run.stderr);
  // The one thing Vite says is that the chunk is big: the module and four definition
  // files are in it. Nothing is externalized or left to a polyfill.
  const said = (run.stdout + run.stderr).split("\n").filter(line => line.trim() !== "");
  assert.deepEqual(said.filter(line => !/chunks are larger than|^- |chunkSizeWarningLimit/.test(line)), []);
  const assets = fs.readdirSync(path.join(site, "dist/assets")).filter(name => name.endsWith(".js"));
  assert.equal(assets.length, 1);
  const code = fs.readFileSync(path.join(site, "dist/assets", assets[0]), "utf8");
  assert.ok(!code.includes("require("));
});

test("publint and @arethetypeswrong/cli pass the tarballs", () => {
  for (const name of packages) {
    const lint = tool("publint", ["--strict", path.join(project, "node_modules", name)]);
    assert.equal(lint.status, 0, `${name}: ${lint.stdout}${lint.stderr}`);
    const types = tool("attw", [tarball(name), "--format", "ascii"]);
    assert.equal(types.status, 0, `${name}: ${types.stdout}${types.stderr}`);
  }
});

// The weight a user downloads, in the KB (1,024 bytes) of scripts/bench-npm.sh.
test("the txt2pcx tarball weighs at most 400 KB packed", () => {
  const size = fs.statSync(tarball("txt2pcx")).size;
  assert.ok(size <= 400 * 1024, `${path.basename(tarball("txt2pcx"))} is ${size} bytes packed`);
});

test("TypeScript takes the types with node16 and with bundler resolution", () => {
  const consumer = `
    import { render, renderSvg, init, version, definitions, Txt2pcxError, type Picture } from "txt2pcx";
    import markdownItTxt2pcx from "markdown-it-txt2pcx";
    import rehypeTxt2pcx from "rehype-txt2pcx";
    const picture: Picture = render("ab", { format: "svg", definition: definitions[0], invert: true });
    const bytes: Uint8Array = picture.data;
    const svg: string = renderSvg(new Uint8Array([65]), { definition: new Uint8Array() });
    const ready: Promise<void> = init();
    try { render(""); } catch (error) { if (error instanceof Txt2pcxError) { const s: number = error.status; void s; } }
    markdownItTxt2pcx({}, { inline: false, def: "square", format: "png", warn: (m: string) => void m });
    const transform = rehypeTxt2pcx({ inline: true });
    // @ts-expect-error: no such format
    render("ab", { format: "gif" });
    export { bytes, svg, ready, version, transform };
  `;
  const commonConsumer = `
    import txt2pcx = require("txt2pcx");
    import markdownItTxt2pcx = require("markdown-it-txt2pcx");
    import rehypeTxt2pcx = require("rehype-txt2pcx");
    const height: number = txt2pcx.render("ab").height;
    markdownItTxt2pcx({}, {});
    rehypeTxt2pcx();
    export = height;
  `;
  fs.writeFileSync(path.join(project, "consumer.mts"), consumer);
  fs.writeFileSync(path.join(project, "consumer.cts"), commonConsumer);
  fs.writeFileSync(path.join(project, "consumer.ts"), consumer);
  const options = ["--noEmit", "--strict", "--target", "es2022", "--lib", "es2022"];
  for (const args of [[...options, "--module", "node16", "--moduleResolution", "node16", "consumer.mts", "consumer.cts"],
                      [...options, "--module", "esnext", "--moduleResolution", "bundler", "consumer.ts"]]) {
    const run = tool("tsc", args);
    assert.equal(run.status, 0, `${args.join(" ")}\n${run.stdout}${run.stderr}`);
  }
});
