// The txt2pcx package as installed from its tarball, through import and require: the
// native program's pictures, report, sizes and error lines byte for byte; definition
// files as bytes; long runs; a host's process left as it was; no network.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { before, test } from "node:test";

import { diagramFiles, installProject, loadInstalled, nativeProgram, runNative, shippedDefinitions,
         sourceDir } from "./support.mjs";

let project;
let esm;
let cjs;

before(async () => {
  project = installProject(["txt2pcx"]);
  ({ esm, cjs } = await loadInstalled(project));
});

// The size lines' numbers: "Ascii file size:   4   3   chars" and "PCX size: 96 80 dots".
function sizesOf(lines) {
  const numbers = prefix => lines.find(line => line.startsWith(prefix)).match(/\d+/g).map(Number);
  const [columns, textLines] = numbers("Ascii file size:");
  const [width, height] = numbers("PCX size:");
  return { width, height, columns, lines: textLines };
}

// The library's answer in the native program's terms.
function renderBoth(library, text, options) {
  try {
    const picture = library.render(text, options);
    return { status: 0, lines: picture.report, picture: Buffer.from(picture.data), sizes: picture };
  } catch (error) {
    if (!(error instanceof library.Txt2pcxError)) throw error;
    assert.equal(error.report[error.report.length - 1], error.line);
    return { status: error.status, lines: error.report, picture: null };
  }
}

function assertSame(library, text, options, native, label) {
  const got = renderBoth(library, text, options);
  assert.equal(got.status, native.status, label);
  assert.deepEqual(got.lines, native.lines, label);
  if (native.status === 0) {
    assert.ok(got.picture.equals(native.picture), `${label}: picture bytes differ`);
    const { width, height, columns, lines } = got.sizes;
    assert.deepEqual({ width, height, columns, lines }, sizesOf(native.lines), label);
  }
}

test("every example and corpus diagram, definition file, invert and form is the native picture", () => {
  const files = diagramFiles();
  assert.ok(files.length >= 9, `${files.length} texts`);
  assert.ok(shippedDefinitions.includes("txt2pcx.def") && shippedDefinitions.length >= 2);
  for (const file of files) {
    const bytes = fs.readFileSync(file);
    for (const definition of shippedDefinitions) {
      for (const invert of [false, true]) {
        for (const format of ["png", "svg", "pcx"]) {
          const label = `${path.basename(path.dirname(file))}/${path.basename(file)} ${definition}` +
                        `${invert ? " /i" : ""} ${format}`;
          const native = runNative(bytes, { definition, invert, format });
          assertSame(esm, bytes, { definition, invert, format }, native, `${label} (import)`);
          assertSame(cjs, bytes, { definition, invert, format }, native, `${label} (require)`);
        }
      }
    }
  }
});

test("the default definition file, strings as UTF-8 and renderSvg are the native program's", () => {
  const utf8 = fs.readFileSync(path.join(sourceDir, "examples/utf8/boxes.txt"));
  const native = runNative(utf8, { format: "svg" });
  assert.equal(native.status, 0);
  for (const library of [esm, cjs]) {
    assert.ok(Buffer.from(library.render(utf8.toString("utf8"), { format: "svg" }).data).equals(native.picture));
    assert.equal(library.renderSvg(utf8.toString("utf8")), native.picture.toString("utf8"));
    assert.ok(Buffer.from(library.render(new Uint8Array(utf8)).data).equals(runNative(utf8).picture));
  }
});

test("a definition file given as bytes is the native program's with that file", () => {
  const square = fs.readFileSync(path.join(sourceDir, "txt2pcx/square.def"));
  // Another file's bytes between: a kept font of one set of bytes must not stand in for
  // another.
  const other = fs.readFileSync(path.join(sourceDir, "txt2pcx/term.def"));
  const text = fs.readFileSync(path.join(sourceDir, "examples/network.txt"));
  for (const definition of [square, other, square]) {
    for (const format of ["png", "svg"]) {
      const native = runNative(text, { definition, format, invert: true });
      assert.equal(native.status, 0);
      assertSame(esm, text, { definition: new Uint8Array(definition), format, invert: true }, native, "bytes");
    }
  }
  // Past the 64 definition files the library keeps, the kept ones go and come again.
  const natives = [square, other].map(definition => runNative(text, { definition }).picture);
  for (let i = 0; i < 70; ++i) {
    const definition = Buffer.concat([i % 2 ? other : square, Buffer.from(`; ${i}\r\n`)]);
    assert.ok(Buffer.from(esm.render(text, { definition }).data).equals(natives[i % 2]), `definition ${i}`);
  }
  assert.ok(Buffer.from(esm.render(text, { definition: square }).data).equals(natives[0]));
  // The bytes of a shipped file draw as its name does.
  assert.ok(Buffer.from(cjs.render(text, { definition: square }).data)
    .equals(Buffer.from(cjs.render(text, { definition: "square" }).data)));
});

test("refused texts give the native exit status and error line", () => {
  const cases = [
    { label: "too wide", text: Buffer.from("x".repeat(9000) + "\r\n") },
    { label: "empty text", text: Buffer.alloc(0) },
    { label: "bad number in a definition file", text: Buffer.from("ab\r\n"), definition: Buffer.from("% 1 x\r\n") },
    { label: "no such definition file", text: Buffer.from("ab\r\n"), definition: "nosuch.def" },
  ];
  for (const { label, text, definition } of cases) {
    const native = runNative(text, { definition });
    assert.notEqual(native.status, 0, label);
    for (const library of [esm, cjs]) {
      const options = { definition: definition instanceof Buffer ? new Uint8Array(definition) : definition };
      assert.throws(() => library.render(text, options), error => {
        assert.ok(error instanceof library.Txt2pcxError && error instanceof Error, label);
        assert.equal(error.status, native.status, label);
        assert.equal(error.line, native.lines[native.lines.length - 1], label);
        assert.equal(error.message, error.line);
        return true;
      });
    }
  }
  assert.equal(runNative(Buffer.from("x".repeat(9000))).lines.at(-1), "Internal error: Range check error.");
  // What the command line could not be given is refused before a run.
  for (const options of [{ format: "gif" }, { definition: "/i" }, { definition: "-x" }, { definition: 3 }])
    assert.throws(() => esm.render("ab", options), TypeError, JSON.stringify(options));
  assert.throws(() => esm.render(42), TypeError);
});

test("version and the shipped definition files", () => {
  const printed = execFileSync(nativeProgram, ["--version"]).toString("latin1").replace(/\r?\n$/, "");
  for (const library of [esm, cjs]) {
    assert.equal(`txt2pcx ${library.version}`, printed);
    assert.equal(library.definitions[0], "txt2pcx.def");
    assert.deepEqual([...library.definitions].sort(), shippedDefinitions);
  }
  const manifest = JSON.parse(fs.readFileSync(path.join(project, "node_modules/txt2pcx/package.json"), "utf8"));
  assert.equal(manifest.version, esm.version);
  assert.equal(manifest.dependencies, undefined);
  assert.equal(manifest.scripts, undefined);
});

// A script run by a fresh Node in the project: its output is JSON on the last line.
function runInProject(source, { node = process.execPath, prefix = [] } = {}) {
  const file = path.join(project, `script-${Math.random().toString(36).slice(2)}.mjs`);
  fs.writeFileSync(file, source);
  const run = spawnSync(prefix[0] ?? node, [...prefix.slice(1), ...(prefix.length ? [node] : []), file],
                        { cwd: project, encoding: "utf8" });
  return run;
}

test("a thousand renders leave memory and the library's files flat", () => {
  const run = runInProject(`
    import { render } from "txt2pcx";
    import fs from "node:fs";
    const text = fs.readFileSync(${JSON.stringify(path.join(sourceDir, "examples/network.txt"))});
    const rounds = n => { for (let i = 0; i < n; ++i) render(text, { format: ["png", "svg", "pcx"][i % 3] }); };
    rounds(300);
    const before = process.memoryUsage().rss;
    rounds(1000);
    const after = process.memoryUsage().rss;
    // The in-memory file system has 4096 descriptors: a file left open by each run
    // would use them up here.
    const small = "+--+\\r\\n|ab|\\r\\n+--+\\r\\n";
    for (let i = 0; i < 5000; ++i) render(small, { format: "svg" });
    console.log(JSON.stringify({ grown: after - before }));
  `);
  assert.equal(run.status, 0, run.stderr);
  const { grown } = JSON.parse(run.stdout.trim().split("\n").at(-1));
  assert.ok(grown < 8 << 20, `memory grew by ${grown} bytes`);
});

test("refused renders leave no file open in the library", () => {
  const run = runInProject(`
    import { render } from "txt2pcx";
    const broken = new TextEncoder().encode("% 1 x\\r\\n");
    // The in-memory file system has 4096 descriptors: a file left open by each refused
    // run would use them up.
    for (let i = 0; i < 5000; ++i) {
      try { render("ab\\r\\n", { definition: broken }); } catch {}
      try { render("x".repeat(9000)); } catch {}
    }
    console.log(JSON.stringify({ width: render("ab\\r\\n").width }));
  `);
  assert.equal(run.status, 0, run.stderr);
  assert.ok(JSON.parse(run.stdout.trim().split("\n").at(-1)).width > 0);
});

test("importing and rendering leave the host's process listeners as they were", () => {
  const run = runInProject(`
    const events = ["uncaughtException", "unhandledRejection", "exit", "beforeExit", "warning", "SIGINT"];
    const counts = () => events.map(name => process.listenerCount(name));
    const before = counts();
    let handled = 0;
    process.on("unhandledRejection", () => { ++handled; });
    const esm = await import("txt2pcx");
    const { createRequire } = await import("node:module");
    const cjs = createRequire(import.meta.url)("txt2pcx");
    await esm.init();
    esm.renderSvg("+--+\\r\\n"); cjs.render("ab\\r\\n");
    try { esm.render("x".repeat(9000)); } catch {}
    const after = counts();
    after[events.indexOf("unhandledRejection")] -= 1;
    Promise.reject(new Error("the host's own"));
    setTimeout(() => console.log(JSON.stringify({ before, after, handled })), 50);
  `);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stderr, "");
  const { before, after, handled } = JSON.parse(run.stdout.trim().split("\n").at(-1));
  assert.deepEqual(after, before);
  assert.equal(handled, 1);
});

const offlineScript = `
  // Every way to a network, trapped.
  import net from "node:net"; import dns from "node:dns"; import http from "node:http";
  import https from "node:https"; import tls from "node:tls"; import dgram from "node:dgram";
  const trap = name => () => { throw new Error("network used: " + name); };
  net.connect = net.createConnection = trap("net.connect");
  net.Socket.prototype.connect = trap("Socket.connect");
  tls.connect = trap("tls.connect"); dgram.createSocket = trap("dgram");
  dns.lookup = dns.resolve = trap("dns"); dns.promises.lookup = trap("dns.promises");
  http.request = http.get = trap("http"); https.request = https.get = trap("https");
  globalThis.fetch = trap("fetch"); globalThis.WebSocket = trap("WebSocket");
  globalThis.XMLHttpRequest = trap("XMLHttpRequest");
  const { render, renderSvg, init } = await import("txt2pcx");
  await init();
  const svg = renderSvg("+--+\\r\\n|ab|\\r\\n+--+\\r\\n");
  const png = render("ab\\r\\n", { definition: "square" });
  console.log(JSON.stringify({ svg: svg.length, png: png.data.length }));
`;

test("the package draws with every network API trapped, and with no network at all", t => {
  const trapped = runInProject(offlineScript);
  assert.equal(trapped.status, 0, trapped.stderr);
  assert.ok(JSON.parse(trapped.stdout.trim().split("\n").at(-1)).svg > 0);
  // A network namespace with none, where unshare may make one.
  if (spawnSync("unshare", ["-rn", "true"]).status !== 0) {
    t.diagnostic("unshare -rn is not allowed here: the namespace case is left out");
    return;
  }
  const namespaced = runInProject(offlineScript, { prefix: ["unshare", "-rn"] });
  assert.equal(namespaced.status, 0, namespaced.stderr);
});
