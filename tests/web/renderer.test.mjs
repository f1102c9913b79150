// The WebAssembly renderer on its own (in Node), run as the page runs it: every example
// with every shipped definition file, with and without invert, as PNG, SVG and PCX,
// gives the native program's report and picture byte for byte; failed runs leave
// nothing behind.
import assert from "node:assert/strict";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { before, test } from "node:test";

import { runNative, shippedDefinitions, sourceDir, webBuild } from "./support.mjs";

const require = createRequire(import.meta.url);
let renderer;

before(async () => {
  const createTxt2pcx = require(path.join(webBuild, "web/txt2pcx_web.js"));
  renderer = await createTxt2pcx();
  renderer.FS.mkdir("/diagram");
});

function render(textBytes, { defFile = "", invert = false, pictureName = "diagram.png" } = {}) {
  renderer.FS.writeFile("/diagram/diagram.txt", textBytes);
  const status = renderer.ccall("renderDiagram", "number", ["string", "string", "number", "string"],
                                [pictureName, defFile, invert ? 1 : 0, ""]);
  const start = renderer._pictureBytes();
  return {
    status,
    report: Buffer.from(renderer.UTF8ToString(renderer._reportText()), "utf8").toString("latin1"),
    picture: status === 0 ? Buffer.from(renderer.HEAPU8.slice(start, start + renderer._pictureSize())) : null,
  };
}

const examples = path.join(sourceDir, "examples");
const defFiles = shippedDefinitions;

test("every example, definition file and invert gives the native report and picture", () => {
  assert.ok(defFiles.includes("txt2pcx.def") && defFiles.includes("square.def"), `${defFiles}`);
  // The code page 437 examples and their UTF-8 copies.
  const texts = [examples, path.join(examples, "utf8")].flatMap(
    folder => fs.readdirSync(folder).filter(name => name.endsWith(".txt")).map(name => path.join(folder, name)));
  assert.ok(texts.length >= 7);
  for (const file of texts) {
    const name = path.relative(examples, file);
    const bytes = fs.readFileSync(file);
    for (const defFile of defFiles) {
      for (const invert of [false, true]) {
        for (const pictureName of ["diagram.png", "diagram.svg", "diagram.pcx"]) {
          const options = { defFile, invert, pictureName };
          const label = `${name} ${defFile}${invert ? " /i" : ""} ${pictureName}`;
          const native = runNative(bytes, options);
          const web = render(bytes, options);
          assert.equal(web.status, native.status, label);
          assert.equal(web.report, native.report, label);
          assert.ok(web.picture.equals(native.picture), `${label}: picture bytes differ`);
        }
      }
    }
  }
});

test("failed runs give the native error line, keep no picture and leave no file open", () => {
  const tooWide = Buffer.from("x".repeat(9000));
  const native = runNative(tooWide);
  assert.equal(native.status, 201);
  // A malformed number in the definition file fails while that file is open, the range
  // error while the text is: a thousand of each, then an ordinary run.
  renderer.FS.writeFile("/txt2pcx/broken.def", "% 1 x\r\n");
  const brokenNative = "Filename: 'broken.def'. Invalid numeric format.\r\n";
  for (let i = 0; i < 1000; ++i) {
    const web = render(tooWide);
    assert.deepEqual([web.status, web.report, web.picture], [201, native.report, null]);
    const broken = render(Buffer.from("ab"), { defFile: "broken.def" });
    assert.deepEqual([broken.status, broken.report, broken.picture], [106, brokenNative, null]);
  }
  const ok = render(Buffer.from("ab\r\n"));
  assert.equal(ok.status, 0);
  assert.ok(ok.picture.equals(runNative(Buffer.from("ab\r\n")).picture));
  // Nothing of the failed runs is still open (the in-memory file system's table).
  const open = Object.keys(renderer.FS.streams.filter(Boolean)).length;
  assert.ok(open <= 3, `${open} descriptors open`);
});

test("a picture too big for the memory left is the memory error, and the next run is whole", () => {
  // The heap grown to its end and held in blocks of 16 MB, but for a hole of 32 MB: less
  // than the PCX picture of 1,000 lines of 4,000 characters (61 MB: "xy" over and over,
  // so that no two neighbouring bytes repeat), more than a run needs for itself.
  const text = Buffer.from(("xy".repeat(2000) + "\n").repeat(1000));
  const native = runNative(text, { pictureName: "diagram.pcx" });
  assert.equal(native.status, 0);
  const held = [];
  for (let block; (block = renderer._malloc(1 << 24));) held.push(block);
  for (const block of held.splice(held.length >> 1, 2)) renderer._free(block);
  let tight;
  try {
    tight = render(text, { pictureName: "diagram.pcx" });
  } finally {
    for (const block of held) renderer._free(block);
  }
  assert.deepEqual([tight.status, tight.report, tight.picture === null],
                   [203, native.report + "Internal error: Not enough memory.\r\n", true]);
  // Standard output is the report again, nothing is left open, the picture is whole.
  const web = render(text, { pictureName: "diagram.pcx" });
  assert.deepEqual([web.status, web.report], [0, native.report]);
  assert.ok(web.picture.equals(native.picture), "picture bytes differ");
  const open = Object.keys(renderer.FS.streams.filter(Boolean)).length;
  assert.ok(open <= 3, `${open} descriptors open`);
});
