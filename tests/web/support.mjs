// What the page's tests share: the native txt2pcx for the same text, Pillow to decode its
// pictures, and Debian's Chromium driven by puppeteer-core.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = process.env.PROJECT_SOURCE_DIR ?? path.resolve(here, "../..");
export const nativeProgram = process.env.TXT2PCX ?? path.join(sourceDir, "build/txt2pcx/txt2pcx");
export const webBuild = process.env.TXT2PCX_WEB_BUILD ?? path.join(sourceDir, "build-web");
export const pageFile = path.join(webBuild, "web/index.html");
// The definition files the project ships.
export const shippedDefinitions = fs.readdirSync(path.join(sourceDir, "txt2pcx"))
  .filter(name => name.endsWith(".def")).sort();

let scratchRoot;
export function scratchFolder() {
  if (!scratchRoot) {
    scratchRoot = fs.mkdtempSync(path.join(os.tmpdir(), "txt2pcx-web-"));
    process.on("exit", () => fs.rmSync(scratchRoot, { recursive: true, force: true }));
  }
  return fs.mkdtempSync(path.join(scratchRoot, "run-"));
}

// The native program on the same bytes, started as a user would in a folder of their own:
// `txt2pcx diagram.txt diagram.png [deffile] [/i] [long options]`. The definition file
// is one beside the program. Returns the status, standard output and the picture's bytes (or null).
export function runNative(textBytes, { defFile = "", invert = false, pictureName = "diagram.png", extra = [] } = {}) {
  const folder = scratchFolder();
  fs.writeFileSync(path.join(folder, "diagram.txt"), textBytes);
  const args = ["diagram.txt", pictureName];
  if (defFile) args.push(defFile);
  if (invert) args.push("/i");
  args.push(...extra);
  const run = spawnSync(nativeProgram, args, { cwd: folder });
  const picturePath = path.join(folder, pictureName);
  return {
    status: run.status,
    report: run.stdout.toString("latin1"),
    picture: run.status === 0 && fs.existsSync(picturePath) ? fs.readFileSync(picturePath) : null,
  };
}

// A picture decoded by Pillow (Debian's, for /usr/bin/python3): width, height and one
// byte per dot, 0 black and 255 white (or, with mode "RGBA", four bytes per dot).
export function decodeWithPillow(bytes, mode = "L") {
  const script = [
    "import sys, io",
    "from PIL import Image",
    `image = Image.open(io.BytesIO(sys.stdin.buffer.read())).convert('${mode}')`,
    "sys.stdout.buffer.write(b'%d %d\\n' % image.size + image.tobytes())",
  ].join("\n");
  const out = execFileSync("/usr/bin/python3", ["-c", script], { input: bytes, maxBuffer: 1 << 28 });
  const newline = out.indexOf(10);
  const [width, height] = out.subarray(0, newline).toString().split(" ").map(Number);
  return { width, height, dots: out.subarray(newline + 1) };
}

// Chromium from Debian (or CHROMIUM, or the first chromium on PATH), headless, with
// no network of its own. Its sandbox cannot start as root: only then is it turned off.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return "/usr/bin/chromium";
}

export async function launchBrowser() {
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    userDataDir: scratchFolder(),
  });
}
