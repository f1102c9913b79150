// The npm packages' figures (scripts/bench-npm.sh): the package's render beside a spawn
// of the native program, markdown-it with the plugin beside markdown-it alone, a fresh
// Node's start, memory over a long run, and the weights. Figures, not pass or fail.
//   node bench/npm/bench.mjs PROJECT NATIVE CORPUS TOOLS DIST
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const [project, native, corpus, tools, dist] = process.argv.slice(2);
const projectRequire = createRequire(path.join(project, "package.json"));
const txt2pcx = projectRequire("txt2pcx");
const markdownItTxt2pcx = projectRequire("markdown-it-txt2pcx");
const MarkdownIt = createRequire(path.join(tools, "package.json"))("markdown-it");

const median = values => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const time = run => {
  const start = process.hrtime.bigint();
  run();
  return Number(process.hrtime.bigint() - start) / 1e6;
};
const fixed = (value, digits = 2) => value.toFixed(digits);

const diagrams = fs.readdirSync(corpus).filter(name => name.endsWith(".txt")).sort()
  .map(name => fs.readFileSync(path.join(corpus, name)));
const work = fs.mkdtempSync(path.join(os.tmpdir(), "txt2pcx-bench-npm-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));

// 1. A render (SVG) beside a spawn of the native program, per diagram: medians of 5.
const renders = [];
const spawns = [];
for (const bytes of diagrams) {
  try { txt2pcx.renderSvg(bytes); } catch { continue; }
  fs.writeFileSync(path.join(work, "d.txt"), bytes);
  const r = [], s = [];
  for (let i = 0; i < 5; ++i) {
    r.push(time(() => txt2pcx.renderSvg(bytes)));
    s.push(time(() => spawnSync(native, ["d.txt", "d.svg"], { cwd: work })));
  }
  renders.push(median(r));
  spawns.push(median(s));
}
console.log(`diagrams drawn: ${renders.length} of ${diagrams.length}`);
console.log(`render (median of the per-diagram medians): ${fixed(median(renders), 3)} ms; native spawn from Node: ` +
            `${fixed(median(spawns), 3)} ms; ratio ${fixed(median(renders) / median(spawns), 3)}`);

// 2. markdown-it on a document of 500 diagrams: alone, with the plugin (a fresh cache
// each time), and with every diagram cached. Medians of 9.
const texts = diagrams.map(bytes => bytes.toString("utf8").replace(/\r\n/g, "\n").replace(/```/g, "'''"));
const fences = [];
for (let i = 0; i < 500; ++i) fences.push(`## Diagram ${i}\n\nSome words about it.\n\n\`\`\`txt2pcx\n${texts[i % texts.length]}${i >= texts.length ? `[${i}]\n` : ""}\`\`\`\n`);
const document = fences.join("\n");
const plain = new MarkdownIt();
const nine = [...Array(9).keys()];
for (let i = 0; i < 5; ++i) plain.render(document);  // markdown-it's own code warmed up first
const alone = median(nine.map(() => time(() => plain.render(document))));
const fresh = median(nine.map(() => {
  const md = new MarkdownIt().use(markdownItTxt2pcx, { warn() {} });
  return time(() => md.render(document, {}));
}));
const cachedMd = new MarkdownIt().use(markdownItTxt2pcx, { warn() {} });
cachedMd.render(document, {});
const cached = median(nine.map(() => time(() => cachedMd.render(document, {}))));
console.log(`markdown-it, 500 diagrams: alone ${fixed(alone)} ms; with the plugin ${fixed(fresh)} ms ` +
            `(ratio ${fixed(fresh / alone)}); every diagram cached ${fixed(cached)} ms (ratio ${fixed(cached / alone)})`);

// 2b. vitepress build of that page, with the plugin and without (the fences then code
// blocks, highlighted as plain text). Medians of 3.
const vitepressBuild = withPlugin => {
  const site = fs.mkdtempSync(path.join(project, "vitepress-"));
  fs.mkdirSync(path.join(site, ".vitepress"));
  fs.writeFileSync(path.join(site, "index.md"), document);
  fs.writeFileSync(path.join(site, ".vitepress/config.mjs"), withPlugin
    ? `import p from "markdown-it-txt2pcx";\nexport default { markdown: { config: md => md.use(p, { warn() {} }) } };\n`
    : "export default {};\n");
  const took = time(() => execFileSync(path.join(tools, "node_modules/.bin/vitepress"), ["build", site],
                                       { cwd: project, stdio: "ignore" }));
  fs.rmSync(site, { recursive: true, force: true });
  return took;
};
const withoutPlugin = median([0, 1, 2].map(() => vitepressBuild(false)));
const withPlugin = median([0, 1, 2].map(() => vitepressBuild(true)));
console.log(`vitepress build, 500 diagrams: without the plugin ${fixed(withoutPlugin / 1000)} s; with it ` +
            `${fixed(withPlugin / 1000)} s (ratio ${fixed(withPlugin / withoutPlugin)})`);

// 3. A fresh Node: import, ready and the first render, timed inside; median of 9.
const startScript = path.join(project, "bench-start.mjs");
fs.writeFileSync(startScript, `
  const start = performance.now();
  const { renderSvg } = await import("txt2pcx");
  const imported = performance.now();
  renderSvg("+--+\\n|ab|\\n+--+\\n");
  const done = performance.now();
  console.log(JSON.stringify({ imported: imported - start, first: done - start }));
`);
const starts = [...Array(9)].map(() => JSON.parse(execFileSync(process.execPath, [startScript], { cwd: project })));
console.log(`fresh Node: import ${fixed(median(starts.map(s => s.imported)))} ms; ready and first render ` +
            `${fixed(median(starts.map(s => s.first)))} ms`);

// 4. Memory added by 5,000 renders after the first 100.
const memoryScript = path.join(project, "bench-memory.mjs");
fs.writeFileSync(memoryScript, `
  import fs from "node:fs";
  import { renderSvg } from "txt2pcx";
  const texts = fs.readdirSync(${JSON.stringify(corpus)}).filter(n => n.endsWith(".txt"))
    .map(n => fs.readFileSync(${JSON.stringify(corpus)} + "/" + n));
  const run = n => { for (let i = 0; i < n; ++i) { try { renderSvg(texts[i % texts.length]); } catch {} } };
  run(100);
  const before = process.memoryUsage().rss;
  run(5000);
  console.log(JSON.stringify({ added: process.memoryUsage().rss - before, rss: process.memoryUsage().rss }));
`);
const memory = JSON.parse(execFileSync(process.execPath, [memoryScript], { cwd: project }));
console.log(`memory added by 5,000 renders: ${fixed(memory.added / 1048576, 1)} MB (resident ${fixed(memory.rss / 1048576, 1)} MB)`);

// 5. Weights: the tarballs, the browser bundle, the plugins' own code.
for (const name of fs.readdirSync(dist).filter(n => n.endsWith(".tgz")).sort())
  console.log(`tarball ${name}: ${fixed(fs.statSync(path.join(dist, name)).size / 1024, 1)} KB packed`);
fs.writeFileSync(path.join(project, "bench-browser.mjs"), `import { renderSvg } from "txt2pcx"; globalThis.r = renderSvg;\n`);
execFileSync(path.join(tools, "node_modules/.bin/esbuild"),
             ["bench-browser.mjs", "--bundle", "--minify", "--platform=browser", "--outfile=bench-bundle.js", "--log-level=error"],
             { cwd: project });
const bundle = fs.readFileSync(path.join(project, "bench-bundle.js"));
console.log(`browser bundle (esbuild --minify): ${fixed(bundle.length / 1024, 1)} KB, ` +
            `${fixed(zlib.gzipSync(bundle, { level: 9 }).length / 1024, 1)} KB gzip`);
for (const plugin of ["markdown-it-txt2pcx", "rehype-txt2pcx"]) {
  const folder = path.join(project, "node_modules", plugin);
  const code = ["index.cjs", "index.mjs", "fence.cjs"].reduce((sum, file) => sum + fs.statSync(path.join(folder, file)).size, 0);
  console.log(`${plugin}: own code ${fixed(code / 1024, 1)} KB`);
}
