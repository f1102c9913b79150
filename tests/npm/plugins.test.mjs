// markdown-it-txt2pcx in markdown-it 14 and 15 and rehype-txt2pcx in a unified pipeline,
// installed from their tarballs, on a page of four diagrams (one with attributes, one as
// PNG) and one the program refuses: the figures hold the package's own pictures with an
// accessible name, the refused block stays code and is warned about, the cache draws
// each diagram once.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { before, test } from "node:test";

import MarkdownIt14 from "markdown-it-14";
import MarkdownIt15 from "markdown-it";
import rehypeStringify from "rehype-stringify";
import remarkParse from "remark-parse";
import remarkRehype from "remark-rehype";
import { unified } from "unified";

import { installProject, loadInstalled, runNative, sourceDir, svgShape, testsDir } from "./support.mjs";

const pagePath = path.join(testsDir, "fixtures/site.md");
const page = fs.readFileSync(pagePath, "utf8");
// The fences' texts, in order, and what they ask for.
const fences = [...page.matchAll(/```(\S*)([^\n]*)\n([\s\S]*?)```/g)].map(([, language, info, text]) => ({ language, info, text }));
const diagrams = fences.filter(fence => fence.language === "txt2pcx");
const drawn = diagrams.slice(0, 3);
const refused = diagrams[3];

let txt2pcx;
let plugins = {};
// What each drawn fence should hold: the package's SVG or PNG with these options.
let expected;

before(async () => {
  const project = installProject();
  txt2pcx = (await loadInstalled(project)).esm;
  for (const name of ["markdown-it-txt2pcx", "rehype-txt2pcx"]) plugins[name] = await loadInstalled(project, name);
  expected = [
    { svg: txt2pcx.renderSvg(drawn[0].text), label: "Box" },
    { svg: txt2pcx.renderSvg(drawn[1].text, { definition: "square.def", invert: true }), label: "The network" },
    { png: Buffer.from(txt2pcx.render(drawn[2].text, { format: "png" }).data), label: "A B" },
  ];
});

test("the package's pictures in the figures are the native program's", () => {
  assert.ok(expected[2].png.equals(runNative(Buffer.from(drawn[2].text)).picture));
});

function checkFigures(html, label) {
  const figures = [...html.matchAll(/<figure class="txt2pcx">([\s\S]*?)<\/figure>/g)].map(match => match[1]);
  assert.equal(figures.length, 3, label);
  expected.forEach((want, i) => {
    if (want.svg) {
      assert.match(figures[i], new RegExp(`^<svg [^>]*role="img"`), label);
      assert.ok(figures[i].includes(`aria-label="${want.label}"`), `${label}: ${figures[i].slice(0, 200)}`);
      assert.deepEqual(svgShape(figures[i]), svgShape(want.svg), label);
    } else {
      const [, src, alt] = /^<img src="data:image\/png;base64,([^"]+)" alt="([^"]*)"/.exec(figures[i]);
      assert.equal(alt, want.label, label);
      assert.ok(Buffer.from(src, "base64").equals(want.png), label);
    }
  });
  // The refused diagram and the other fence stay code blocks.
  assert.match(html, /<pre><code class="language-txt2pcx">Too wide =+\n<\/code><\/pre>/, label);
  assert.match(html, /<pre><code class="language-js">const answer = 42;\n<\/code><\/pre>/, label);
}

for (const [version, MarkdownIt] of [["14", MarkdownIt14], ["15", MarkdownIt15]]) {
  test(`markdown-it ${version}: figures, labels, the refused block and its warning, the cache`, () => {
    for (const plugin of [plugins["markdown-it-txt2pcx"].esm.default, plugins["markdown-it-txt2pcx"].cjs]) {
      const warnings = [];
      const cache = new Map();
      const md = new MarkdownIt().use(plugin, { warn: message => warnings.push(message), cache });
      const env = { path: "docs/site.md" };
      const html = md.render(page, env);
      checkFigures(html, `markdown-it ${version}`);
      const warning = `docs/site.md: txt2pcx diagram "${refused.text.split("\n")[0]}" not drawn: ` +
                      "Internal error: Range check error.";
      assert.deepEqual(warnings, [warning]);
      assert.deepEqual(env.txt2pcxWarnings, [warning]);
      assert.equal(cache.size, 3);
      // Drawn again, every figure comes from the cache.
      assert.equal(md.render(page, {}), html);
      assert.equal(cache.size, 3);
    }
  });
}

test("markdown-it: pandoc's braced attributes, img for SVG, and refused attributes", () => {
  const plugin = plugins["markdown-it-txt2pcx"].cjs;
  const warnings = [];
  const md = new MarkdownIt15().use(plugin, { inline: false, warn: message => warnings.push(message) });
  const html = md.render("```{.txt2pcx def=square alt=\"Two\"}\n[A]\n```\n\n```txt2pcx invert=maybe\n[B]\n```\n", {});
  const [, src] = /<figure class="txt2pcx"><img src="data:image\/svg\+xml;base64,([^"]+)" alt="Two">/.exec(html);
  assert.equal(Buffer.from(src, "base64").toString("utf8"), txt2pcx.renderSvg("[A]\n", { definition: "square" }));
  assert.deepEqual(warnings, ['(Markdown text): txt2pcx diagram "[B]" not drawn: invert= is true or false, not "maybe"']);
  assert.match(html, /<pre><code class="language-txt2pcx">\[B\]\n<\/code><\/pre>/);
});

test("def= with a '/' names a definition file by its path, relative to the working directory", () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "txt2pcx-def-"));
  fs.mkdirSync(path.join(folder, "defs"));
  fs.copyFileSync(path.join(sourceDir, "txt2pcx/square.def"), path.join(folder, "defs/mine.def"));
  const md = new MarkdownIt15().use(plugins["markdown-it-txt2pcx"].cjs, { warn: message => assert.fail(message) });
  const cwd = process.cwd();
  process.chdir(folder);
  try {
    // A name with no '.' takes ".def", as on the command line.
    for (const def of ["./defs/mine.def", "defs/mine"]) {
      const html = md.render(`\`\`\`txt2pcx def="${def}"\n[A]\n\`\`\`\n`, {});
      const svg = /<figure class="txt2pcx">([\s\S]*)<\/figure>/.exec(html)[1];
      assert.deepEqual(svgShape(svg), svgShape(txt2pcx.renderSvg("[A]\n", { definition: "square" })), def);
    }
    const warnings = [];
    new MarkdownIt15().use(plugins["markdown-it-txt2pcx"].cjs, { warn: message => warnings.push(message) })
      .render("```txt2pcx def=defs/missing\n[A]\n```\n", {});
    assert.deepEqual(warnings, [`(Markdown text): txt2pcx diagram "[A]" not drawn: cannot read the definition file ` +
                                `${path.join(fs.realpathSync(folder), "defs/missing.def")}`]);
  } finally {
    process.chdir(cwd);
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test("a unified pipeline: figures, labels, the refused block and its vfile message", async () => {
  for (const plugin of [plugins["rehype-txt2pcx"].esm.default, plugins["rehype-txt2pcx"].cjs]) {
    const warnings = [];
    const file = await unified().use(remarkParse).use(remarkRehype)
      .use(plugin, { warn: message => warnings.push(message) }).use(rehypeStringify)
      .process({ path: "docs/site.md", value: page });
    checkFigures(String(file), "unified");
    assert.equal(file.messages.length, 1);
    const [message] = file.messages;
    assert.equal(message.reason,
                 `txt2pcx diagram "${refused.text.split("\n")[0]}" not drawn: Internal error: Range check error.`);
    assert.equal(message.file, "docs/site.md");
    assert.deepEqual(warnings, [`docs/site.md: ${message.reason}`]);
    // The fence's line: the one before the diagram's first.
    assert.equal(message.line, page.split("\n").findIndex(line => line.startsWith("Too wide =")));
  }
});
