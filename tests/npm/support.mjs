// What the npm packages' tests share: the tarballs of dist/npm installed offline into a
// scratch project, the native txt2pcx on the same bytes, and the texts to try.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const testsDir = here;
export const sourceDir = process.env.PROJECT_SOURCE_DIR ?? path.resolve(here, "../..");
export const nativeProgram = process.env.TXT2PCX ?? path.join(sourceDir, "build/txt2pcx/txt2pcx");
export const npmDist = process.env.TXT2PCX_NPM_DIST ?? path.join(sourceDir, "dist/npm");
// The real diagrams, in the shared folder beside the project.
export const corpusDir = process.env.TXT2PCX_CORPUS ?? path.resolve(sourceDir, "../shared/corpus/real");
export const version = fs.readFileSync(path.join(sourceDir, "CMakeLists.txt"), "utf8")
  .match(/project\(txt2pcx VERSION ([0-9.]+)/)[1];
export const tarball = name => path.join(npmDist, `${name}-${version}.tgz`);
export const toolsBin = path.join(here, "node_modules/.bin");

let scratchRoot;
export function scratchFolder() {
  if (!scratchRoot) {
    scratchRoot = fs.mkdtempSync(path.join(os.tmpdir(), "txt2pcx-npm-"));
    process.on("exit", () => fs.rmSync(scratchRoot, { recursive: true, force: true }));
  }
  return fs.mkdtempSync(path.join(scratchRoot, "run-"));
}

// A project with the packages installed from the tarballs as a user installs them, with
// no registry: npm install --offline of the packed files. Returns its folder.
// With nearTools, the project lies inside tests/npm, so that what a tool installed
// there loads for the project's files (Docusaurus: React, its themes) is found from them.
export function installProject(packages = ["txt2pcx", "markdown-it-txt2pcx", "rehype-txt2pcx"], { nearTools = false } = {}) {
  let folder = scratchFolder();
  if (nearTools) {
    fs.mkdirSync(path.join(here, ".scratch"), { recursive: true });
    folder = fs.mkdtempSync(path.join(here, ".scratch", "run-"));
    process.on("exit", () => fs.rmSync(folder, { recursive: true, force: true }));
  }
  fs.writeFileSync(path.join(folder, "package.json"), JSON.stringify({ name: "consumer", private: true }));
  execFileSync("npm", ["install", "--offline", "--no-audit", "--no-fund", "--loglevel=error",
                       "--cache", path.join(folder, ".npm-cache"), ...packages.map(tarball)],
               { cwd: folder, stdio: ["ignore", "ignore", "inherit"] });
  return folder;
}

// The installed package through import and through require, as the project's own code
// takes them.
export async function loadInstalled(folder, name = "txt2pcx") {
  const entry = path.join(folder, `import-${name}.mjs`);
  const source = name === "txt2pcx" ? `export * from "txt2pcx";\n` : `export { default } from "${name}";\n`;
  fs.writeFileSync(entry, source);
  return {
    esm: await import(pathToFileURL(entry).href),
    cjs: createRequire(path.join(folder, "package.json"))(name),
  };
}

// The native program on the same bytes, started in a folder of its own:
// `txt2pcx diagram.txt diagram.<format> [deffile] [/i]`. A definition file given as bytes
// is definition.def beside a copy of the program, named as the library names it.
let programCopy;
// The package draws no letters from a fallback font (it has none to read), so the native
// program it is compared with runs as a copy beside the shipped definition files, each
// ending in the record "@" that turns the fallback off; a file given as bytes gets it too.
const withoutFallback = bytes => Buffer.concat([Buffer.from(bytes), Buffer.from("\r\n@\r\n")]);

function nativeCopy() {
  if (!programCopy) {
    programCopy = path.join(scratchFolder(), "txt2pcx");
    fs.copyFileSync(nativeProgram, programCopy);
    fs.chmodSync(programCopy, 0o755);
    for (const name of fs.readdirSync(path.dirname(nativeProgram)).filter(name => name.endsWith(".def")))
      fs.writeFileSync(path.join(path.dirname(programCopy), name),
                       withoutFallback(fs.readFileSync(path.join(path.dirname(nativeProgram), name))));
  }
  return programCopy;
}

export function runNative(textBytes, { definition, invert = false, format = "png" } = {}) {
  const folder = scratchFolder();
  fs.writeFileSync(path.join(folder, "diagram.txt"), textBytes);
  const pictureName = `diagram.${format}`;
  const args = ["diagram.txt", pictureName];
  const program = nativeCopy();
  if (definition instanceof Uint8Array) {
    fs.writeFileSync(path.join(path.dirname(program), "definition.def"), withoutFallback(definition));
    args.push("definition.def");
  } else if (definition) {
    args.push(definition);
  }
  if (invert) args.push("/i");
  const run = spawnSync(program, args, { cwd: folder });
  const picturePath = path.join(folder, pictureName);
  const lines = run.stdout.toString("latin1").split("\r\n").filter(line => line !== "");
  const picture = run.status === 0 && fs.existsSync(picturePath) ? fs.readFileSync(picturePath) : null;
  fs.rmSync(folder, { recursive: true, force: true });
  return { status: run.status, lines, picture };
}

export const shippedDefinitions = fs.readdirSync(path.join(sourceDir, "txt2pcx"))
  .filter(name => name.endsWith(".def")).sort();

// Every example (code page 437 and UTF-8) and, where it is there, every corpus diagram.
export function diagramFiles() {
  const examples = path.join(sourceDir, "examples");
  const folders = [examples, path.join(examples, "utf8")];
  if (fs.existsSync(corpusDir)) folders.push(corpusDir);
  return folders.flatMap(folder => fs.readdirSync(folder).filter(name => name.endsWith(".txt")).sort()
    .map(name => path.join(folder, name)));
}

// An SVG's elements with their attributes, whatever the serializer's spacing, order and
// way of closing; the accessible name left out.
export function svgShape(svg) {
  return [...svg.matchAll(/<([a-z]+)((?:\s+[\w:-]+="[^"]*")*)\s*\/?>/g)].map(([, tag, attributes]) =>
    tag + " " + [...attributes.matchAll(/([\w:-]+)="([^"]*)"/g)]
      .filter(([, name]) => name !== "role" && name !== "aria-label")
      .map(([, name, value]) => `${name}=${value}`).sort().join(" "));
}
