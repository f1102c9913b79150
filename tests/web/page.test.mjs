// The page in headless Chromium, used as a person would: typing, the toolbar, the
// definition file, the invert switch, the colours and the scheme, the address; every
// picture is compared with the native txt2pcx's for the same text.
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import zlib from "node:zlib";

import { decodeWithPillow, launchBrowser, pageFile, runNative, webBuild } from "./support.mjs";

const pageUrl = pathToFileURL(pageFile).href;
const screenshotPath = process.env.SCREENSHOT ?? path.join(webBuild, "playground.png");
let browser;
const requestedUrls = [];

before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function openPage(url, context = browser) {
  const page = await context.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  await denyDownloads(page);
  const errors = [];
  page.on("pageerror", error => errors.push(error.message));
  page.on("request", request => requestedUrls.push(request.url()));
  page.errors = errors;
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === "1", { timeout: 20000 });
  return page;
}

// Waits until the picture shown is the last change's PNG and the address holds the text.
async function waitForPicture(page) {
  await page.waitForFunction(() => {
    const picture = document.getElementById("picture");
    return document.body.dataset.status === "0" && !picture.hidden && picture.complete &&
           picture.naturalWidth > 0 && picture.src === document.getElementById("download-png").href &&
           document.body.dataset.saved === document.body.dataset.renders && settled();
  }, { timeout: 20000 });
}

// The file behind a download link: the SVG and the PCX are drawn when their link is used.
// (The bytes are read from the link's own Blob: headless Chromium drops a download now
// and then, and the browser is told to save none.)
async function download(page, format) {
  if (format !== "png") {
    await page.click(`#download-${format}`);
    await page.waitForFunction(f => document.body.dataset[f] === document.body.dataset.shown && settled(),
                               { timeout: 60000 }, format);
  }
  const base64 = await page.evaluate(async id => {
    const bytes = new Uint8Array(await (await fetch(document.getElementById(id).href)).arrayBuffer());
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }, `download-${format}`);
  return Buffer.from(base64, "base64");
}

async function denyDownloads(page) {
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "deny", browserContextId: page.browserContext().id });
}

async function pageState(page) {
  return page.evaluate(() => {
    const picture = document.getElementById("picture");
    const link = id => document.getElementById(id).getAttribute("href");
    return {
      text: document.getElementById("text").value,
      defFile: document.getElementById("deffile").value,
      defFiles: [...document.getElementById("deffile").options].map(option => option.value),
      invert: document.getElementById("invert").checked,
      look: {
        paper: document.getElementById("paper").value,
        noPaper: document.getElementById("no-paper").checked,
        ink: document.getElementById("ink").value,
        scheme: document.getElementById("scheme").value,
      },
      report: document.getElementById("report").textContent,
      status: Number(document.body.dataset.status),
      pictureShown: !picture.hidden && picture.hasAttribute("src"),
      links: ["download-png", "download-svg", "download-pcx"].map(link),
      disabled: ["download-png", "download-svg", "download-pcx"].map(id =>
        document.getElementById(id).getAttribute("aria-disabled") === "true"),
    };
  });
}

// The picture's dots read back through a canvas (red channel: 0 black, 255 white; with
// rgba, all four channels), and the files the three download links give.
async function pageOutput(page, { rgba: allChannels = false } = {}) {
  const out = await page.evaluate(async allChannels => {
    const picture = document.getElementById("picture");
    const canvas = document.createElement("canvas");
    canvas.width = picture.naturalWidth;
    canvas.height = picture.naturalHeight;
    const context = canvas.getContext("2d", { willReadFrequently: true });
    context.drawImage(picture, 0, 0);
    const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const dots = allChannels ? rgba : new Uint8Array(rgba.length / 4);
    if (!allChannels) for (let i = 0; i < dots.length; ++i) dots[i] = rgba[i * 4];
    let binary = "";
    for (let i = 0; i < dots.length; i += 0x8000) binary += String.fromCharCode(...dots.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, dots: btoa(binary) };
  }, allChannels);
  const output = { width: out.width, height: out.height, dots: Buffer.from(out.dots, "base64") };
  for (const format of ["png", "svg", "pcx"]) output[format] = await download(page, format);
  return output;
}

function nativeOptions(state) {
  return { defFile: state.defFile === "txt2pcx.def" ? "" : state.defFile, invert: state.invert };
}

// The page shows what the native program makes of the same UTF-8 text: its report
// lines, its PNG's dots (decoded by Pillow) and its PNG, SVG and PCX files byte for byte.
// notice: a line the page shows above the report (about the address, not the text);
// look: the long options the PNG and the SVG are drawn with (the PCX takes none), when
// there are any, and then the dots are compared in all four channels.
const addressNotice = "This address holds no readable diagram.\n";
const lookNotice = "This address holds a colour or a scheme this page does not take.\n";
async function expectNativePicture(page, label, { notice = "", look = { png: [], svg: [] } } = {}) {
  await waitForPicture(page);
  const state = await pageState(page);
  const textBytes = Buffer.from(state.text, "utf8");
  const native = format => runNative(textBytes, { ...nativeOptions(state), pictureName: `diagram.${format}`,
                                                  extra: look[format] ?? [] });
  const png = native("png");
  assert.equal(png.status, 0, `${label}: native status`);
  assert.equal(state.report, notice + png.report, `${label}: report lines`);
  const coloured = look.png.length > 0;
  const output = await pageOutput(page, { rgba: coloured });
  const decoded = decodeWithPillow(png.picture, coloured ? "RGBA" : "L");
  assert.deepEqual([output.width, output.height], [decoded.width, decoded.height], `${label}: size`);
  // A canvas keeps no colour where the alpha is 0: a transparent dot is only that.
  if (coloured) for (const dots of [output.dots, decoded.dots]) clearTransparentDots(dots);
  assert.ok(output.dots.equals(decoded.dots), `${label}: the dots differ from the native picture's`);
  assert.ok(output.png.equals(png.picture), `${label}: PNG bytes`);
  assert.ok(output.svg.equals(native("svg").picture), `${label}: SVG bytes`);
  assert.ok(output.pcx.equals(native("pcx").picture), `${label}: PCX bytes`);
  return { state, output };
}

function clearTransparentDots(rgba) {
  for (let i = 0; i < rgba.length; i += 4) if (rgba[i + 3] === 0) rgba.fill(0, i, i + 3);
}

async function clearText(page) {
  await page.click("#text");
  await page.keyboard.down("Control");
  await page.keyboard.press("a");
  await page.keyboard.up("Control");
  await page.keyboard.press("Backspace");
}

async function clickToolbar(page, characters) {
  for (const character of characters) await page.click(`#toolbar button[data-char="${character}"]`);
}

// A small diagram typed key by key; the box-drawing characters come from the toolbar.
const typedDiagram = "+--+    ┌──┐\n|ab|--->│≡ │\n+--+    └──┘\n  \\ Θ /\n";
async function typeDiagram(page) {
  await clearText(page);
  await page.keyboard.type("+--+    ");
  await clickToolbar(page, "┌──┐");
  await page.keyboard.type("\n|ab|--->");
  await clickToolbar(page, "│≡");
  await page.keyboard.type(" ");
  await clickToolbar(page, "│");
  await page.keyboard.type("\n+--+    ");
  await clickToolbar(page, "└──┘");
  // Back into the line: the toolbar inserts where the cursor is, not at the end.
  await page.keyboard.type("\n  \\  /");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  await clickToolbar(page, "Θ");
  await page.keyboard.press("End");
  await page.keyboard.type("\n");
}

let copiedAddress;
let lastState;
let lastOutput;

test("a typed diagram gives the native picture with each definition file, with and without invert", async () => {
  const page = await openPage(pageUrl);
  await typeDiagram(page);
  let { state } = await expectNativePicture(page, "typed");
  assert.equal(state.text, typedDiagram, "the toolbar inserts at the cursor");
  assert.equal(state.defFile, "txt2pcx.def", "the default file comes first");
  assert.ok(state.defFiles.includes("square.def"), `definition files: ${state.defFiles}`);

  for (const defFile of state.defFiles) {
    await page.select("#deffile", defFile);
    for (const invert of [true, false]) {
      if ((await pageState(page)).invert !== invert) await page.click("#invert");
      ({ state } = await expectNativePicture(page, `${defFile}${invert ? " /i" : ""}`));
      assert.deepEqual([state.defFile, state.invert], [defFile, invert]);
    }
  }
  // Left on the square-corner file with invert, for the copied address.
  await page.select("#deffile", "square.def");
  await page.click("#invert");
  ({ state: lastState, output: lastOutput } = await expectNativePicture(page, "square.def /i"));
  copiedAddress = page.url();
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the copied address opens the same diagram and picture in a fresh page", async () => {
  assert.ok(copiedAddress, "needs the address from the test before");
  assert.match(new URL(copiedAddress).hash, /^#d=square\.def&i=1&[zt]=/);
  const context = await browser.createBrowserContext();
  const page = await openPage(copiedAddress, context);
  const { state, output } = await expectNativePicture(page, "fresh page");
  assert.deepEqual([state.text, state.defFile, state.invert], [lastState.text, lastState.defFile, lastState.invert]);
  assert.ok(output.png.equals(lastOutput.png), "the same picture");
  await context.close();
});

test("an address that holds no readable diagram says so, above the report of the text shown, and stays", async () => {
  const notUtf8 = zlib.deflateRawSync(Buffer.from([0x2b, 0xff, 0xfe, 0x0a])).toString("base64url");
  const unknown = "This address names a definition file this page does not have.\n";
  const cases = [
    // address, notice, text shown (null: the example), the look's options it keeps
    ["#z=!!!!", addressNotice, null],
    ["#i=1&z=AAAA", addressNotice, null],
    [`#z=${notUtf8}`, addressNotice, null],
    ["#t=%E0%A4%0A", addressNotice, null],
    ["#t=ab%ZZ", addressNotice, null],
    ["#d=../../etc/passwd&t=%2B--%2B%0A", unknown, "+--+\n"],
    ["#d=nonesuch.def&i=1&t=ab", unknown, "ab"],
    ["#p=red&t=ab", lookNotice, "ab"],
    ["#s=dark&t=ab", lookNotice, "ab"],
    ["#p=%23c00000&k=%23ggg&t=ab", lookNotice, "ab", { png: ["--paper=#c00000"], svg: ["--paper=#c00000"] }],
    ["#d=nonesuch.def&p=none&k=currentColor&t=ab", unknown + lookNotice, "ab",
     { png: ["--paper=none"], svg: ["--paper=none"] }],
  ];
  for (const [fragment, notice, shown, look] of cases) {
    const page = await openPage(pageUrl + fragment);
    const { state } = await expectNativePicture(page, fragment, { notice, look });
    if (shown === null) assert.match(state.text, /┌/, `${fragment}: the example stays in the text area`);
    else assert.equal(state.text, shown, fragment);
    assert.equal(new URL(page.url()).hash, fragment, `${fragment}: the address is kept as it came`);
    // The next change is this text's own: the report is the program's alone again.
    await page.click("#text");
    await page.keyboard.press("End");
    await page.keyboard.type("x");
    await expectNativePicture(page, `${fragment}, typed on`, { look });
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

// The look's controls set as a person sets them; a colour as the colour chooser gives it.
async function setLook(page, { paper = "#ffffff", noPaper = false, ink = "#000000", scheme = "light" }) {
  await page.select("#scheme", "light");
  for (const [id, value] of [["paper", paper], ["ink", ink]]) {
    await page.evaluate((id, value) => {
      const control = document.getElementById(id);
      if (control.value === value) return;
      control.value = value;
      control.dispatchEvent(new Event("input"));
    }, id, value);
  }
  if ((await pageState(page)).look.noPaper !== noPaper) await page.click("#no-paper");
  await page.select("#scheme", scheme);
}

test("the colours and the scheme: the PNG shown and the SVG are the native ones, the PCX plain; the address keeps them", async () => {
  const cases = [
    // the controls, the options of the PNG and of the SVG, the look's part of the address
    [{ paper: "#fffbe0", ink: "#c00000" }, ["--paper=#fffbe0", "--ink=#c00000"], ["--paper=#fffbe0", "--ink=#c00000"],
     "p=fffbe0&k=c00000"],
    [{ noPaper: true, ink: "#1f2328" }, ["--paper=none", "--ink=#1f2328"], ["--paper=none", "--ink=#1f2328"],
     "p=none&k=1f2328"],
    [{ paper: "#000000", ink: "#ffffff" }, ["--paper=#000000", "--ink=#ffffff"], ["--paper=#000000", "--ink=#ffffff"],
     "p=000000&k=ffffff"],
    // The scheme chooses the SVG's colours and sets those of the controls aside; the PNG
    // keeps the plain ones.
    [{ ink: "#c00000", scheme: "auto" }, [], ["--scheme=auto"], "k=c00000&s=auto"],
    [{ noPaper: true }, ["--paper=none"], ["--paper=none"], "p=none"],
    // The program's own colours give no option and stay out of the address.
    [{}, [], [], ""],
  ];
  const page = await openPage(pageUrl);
  await page.evaluate(() => {
    const area = document.getElementById("text");
    area.value = "+--+ ┌┐\n|ab| └┘\n+--+\n";
    area.dispatchEvent(new Event("input"));
  });
  for (const [defFile, invert] of [["txt2pcx.def", false], ["square.def", true]]) {
    await page.select("#deffile", defFile);
    if ((await pageState(page)).invert !== invert) await page.click("#invert");
    const prefix = (defFile === "txt2pcx.def" ? "" : `d=${defFile}&`) + (invert ? "i=1&" : "");
    for (const [controls, png, svg, lookAddress] of cases) {
      const label = `${defFile}${invert ? " /i" : ""} ${JSON.stringify(controls)}`;
      await setLook(page, controls);
      const { state, output } = await expectNativePicture(page, label, { look: { png, svg } });
      const address = page.url();
      assert.match(new URL(address).hash, new RegExp(`^#${prefix}${lookAddress ? lookAddress + "&" : ""}[zt]=`), label);
      // The link opens the same look and pictures in a fresh page.
      const context = await browser.createBrowserContext();
      const fresh = await openPage(address, context);
      const reopened = await expectNativePicture(fresh, `${label}, reopened`, { look: { png, svg } });
      assert.deepEqual(reopened.state.look, state.look, `${label}: the controls reopened`);
      assert.ok(reopened.output.png.equals(output.png), `${label}: the same picture`);
      assert.equal(fresh.url(), address, `${label}: the same address`);
      await context.close();
    }
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("an address's colours in the command line's forms are taken, and written again in the page's", async () => {
  const page = await openPage(pageUrl + "#p=%23C00&k=white&s=light&t=ab");
  const { state } = await expectNativePicture(page, "#c00 and white",
                                              { look: { png: ["--paper=#cc0000", "--ink=#ffffff"],
                                                        svg: ["--paper=#cc0000", "--ink=#ffffff"] } });
  assert.deepEqual(state.look, { paper: "#cc0000", noPaper: false, ink: "#ffffff", scheme: "light" });
  assert.equal(new URL(page.url()).hash, "#p=cc0000&k=ffffff&t=ab");
  await page.close();
});

test("a t= address is percent-decoded only: a + stays a +", async () => {
  for (const [fragment, shown] of [["#t=+--+%0A|ab|%0A+--+%0A", "+--+\n|ab|\n+--+\n"],
                                   ["#t=a+b%20c%2B", "a+b c+"]]) {
    const page = await openPage(pageUrl + fragment);
    const { state } = await expectNativePicture(page, fragment);
    assert.equal(state.text, shown);
    await page.close();
  }
});

test("a text too wide shows the program's error line and no picture", async () => {
  const page = await openPage(pageUrl);
  await clearText(page);
  // 8,187 columns of 8 dots pasted, then typed on past the widest picture of 65,535 dots.
  await page.keyboard.sendCharacter("x".repeat(8187));
  await expectNativePicture(page, "8,187 columns");
  await page.click("#text");
  await page.keyboard.press("End");
  await page.keyboard.type("x".repeat(8));
  await page.waitForFunction(() => settled());
  const state = await pageState(page);
  const native = runNative(Buffer.from(state.text, "utf8"));
  assert.equal(native.status, 201);
  assert.equal(native.report, "Internal error: Range check error.\r\n");
  assert.equal(state.report, native.report);
  assert.equal(state.status, 201);
  assert.equal(state.pictureShown, false, "no picture is shown for a failed run");
  assert.deepEqual(state.links, [null, null, null], "nothing to download");
  assert.deepEqual(state.disabled, [true, true, true], "no link can be used");

  // Shorter again: the picture comes back.
  for (let i = 0; i < 8; ++i) await page.keyboard.press("Backspace");
  await expectNativePicture(page, "back to 8,187 columns");
  await page.close();
});

// Code added to the renderer's thread (in the Blob the page makes it from): on a message,
// the renderer's heap grown to its end and held in blocks of 2 MB but for a hole of 4 MB,
// or let go again.
function holdMemoryInTheRenderer() {
  const NativeBlob = Blob;
  window.Blob = class extends NativeBlob {
    constructor(parts, options) {
      if (options?.type === "text/javascript") {
        parts = [...parts, `
          let held = [];
          addEventListener("message", ({ data }) => {
            if (data.kind === "test-hold") {
              for (let block; (block = renderer._malloc(1 << 21));) held.push(block);
              for (const block of held.splice(held.length >> 1, 2)) renderer._free(block);
            } else if (data.kind === "test-release") {
              for (const block of held) renderer._free(block);
              held = [];
            }
          });`];
      }
      super(parts, options);
    }
  };
}

test("a download the memory cannot hold says so beside the picture shown", async () => {
  const page = await browser.newPage();
  await denyDownloads(page);
  await page.evaluateOnNewDocument(holdMemoryInTheRenderer);
  await page.goto(pageUrl);
  await page.waitForFunction(() => document.body.dataset.ready === "1");
  // Room for the PNG of 500 lines of 1,000 characters, not for its SVG and PCX: "x" and
  // "│" by turns, each "│" a rectangle of its own in the SVG (4.5 MB) and the PCX
  // picture's bytes making no runs (15 MB).
  const text = Array.from({ length: 500 }, (_, y) => (y % 2 ? "│x" : "x│").repeat(500) + "\n").join("");
  await page.evaluate(text => {
    const area = document.getElementById("text");
    area.value = text;
    area.dispatchEvent(new Event("input"));
  }, text);
  await waitForPicture(page);
  await page.evaluate(() => worker.postMessage({ kind: "test-hold" }));
  for (const format of ["svg", "pcx"]) {
    await page.click(`#download-${format}`);
    await page.waitForFunction(f => document.body.dataset[f] === document.body.dataset.shown, {}, format);
  }
  await page.evaluate(() => worker.postMessage({ kind: "test-release" }));
  const state = await pageState(page);
  const native = runNative(Buffer.from(text, "utf8"));
  assert.equal(native.status, 0);
  assert.equal(state.report, native.report + "diagram.svg: Internal error: Not enough memory.\r\n" +
                             "diagram.pcx: Internal error: Not enough memory.\r\n");
  assert.equal(state.status, 0, "the picture shown was drawn");
  assert.equal(state.pictureShown, true);
  assert.deepEqual(state.disabled, [false, true, true]);
  // The next change has the memory again: the program's report alone, every link.
  await page.evaluate(() => {
    const area = document.getElementById("text");
    area.value = "+--+\n|ab|\n+--+\n";
    area.dispatchEvent(new Event("input"));
  });
  await expectNativePicture(page, "with the memory back");
  await page.close();
});

// A grid of boxes of 4,000 lines of 4,000 characters, whose link is some 28 KB.
const largeDiagram = ("+---".repeat(1000) + "\n" + "|   ".repeat(1000) + "\n").repeat(2000);

test("with a diagram of 4,000 by 4,000 characters, a key draws only the PNG, and only the last of many", async () => {
  // Drawn with screen.def's 16 by 16 cells, so that a drawing outlasts the keys typed
  // meanwhile however fast the machine is.
  const link = pageUrl + "#d=screen.def&z=" + zlib.deflateRawSync(Buffer.from(largeDiagram)).toString("base64url");
  const page = await openPage(link);
  await page.waitForFunction(() => settled() && document.body.dataset.renders === "1", { timeout: 300000 });
  await page.click("#text");
  await page.keyboard.press("End");
  await page.keyboard.type("abcdefgh");
  // Typed while the renderer draws: every key is in the text.
  const typed = await page.evaluate(() => document.getElementById("text").value);
  assert.equal(typed.length, largeDiagram.length + 8);
  assert.ok(typed.includes("abcdefgh"));
  await page.waitForFunction(() => settled(), { timeout: 300000 });
  const drawings = await page.evaluate(() => ({ ...drawCounts }));
  assert.equal(drawings.svg, 0, "no SVG drawn");
  assert.equal(drawings.pcx, 0, "no PCX drawn");
  assert.ok(drawings.png <= 4, `${drawings.png} PNG drawings for the first picture and 8 keys`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("from a static web server it renders the same", async () => {
  const folder = path.dirname(pageFile);
  const server = http.createServer((request, response) => {
    const name = path.join(folder, path.normalize(new URL(request.url, "http://x").pathname));
    if (!name.startsWith(folder) || !fs.existsSync(name)) { response.writeHead(404).end(); return; }
    const type = name.endsWith(".html") ? "text/html" : "text/javascript";
    response.writeHead(200, { "Content-Type": type }).end(fs.readFileSync(name));
  });
  await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
  try {
    const page = await openPage(`http://127.0.0.1:${server.address().port}/index.html`);
    await expectNativePicture(page, "served");
    await page.close();
  } finally {
    server.close();
  }
});

test("the example diagram, and the screenshot of the page", async () => {
  const page = await openPage(pageUrl);
  const { state } = await expectNativePicture(page, "example");
  assert.match(state.text, /┌/, "the example is a box-drawing diagram");
  fs.mkdirSync(path.dirname(screenshotPath), { recursive: true });
  await page.setViewport({ width: 1100, height: 500 });  // the whole page, no more
  await page.screenshot({ path: screenshotPath, fullPage: true });
  await page.close();
});

test("nothing is fetched from a network", () => {
  const remote = requestedUrls.filter(url => !/^(file|data|blob):/.test(url) &&
                                             !url.startsWith("http://127.0.0.1:"));
  assert.deepEqual(remote, []);
  assert.ok(requestedUrls.length > 0);
});
