"use strict";
// What markdown-it-txt2pcx and rehype-txt2pcx share (scripts/build-npm.sh copies this
// file into both): the fence's attributes, as the pandoc filter and the MkDocs fence
// take them, the drawing through the txt2pcx package, and the cache.
//   ```txt2pcx def="square" invert="true" alt="The network" format="png"
// def= a shipped definition file's name, or a path with a '/' (relative to the working
// directory); invert=true|false; format=svg|png; alt= the accessible name (by default
// the diagram's words).
const txt2pcx = require("txt2pcx");

class Refused extends Error {}

// The attributes of a fence's info string after its language: key="value", key='value'
// or key=value; pandoc's {.txt2pcx key=value} too.
function parseAttributes(text) {
  const attributes = {};
  const pattern = /([A-Za-z][\w-]*)=(?:"([^"]*)"|'([^']*)'|([^\s"'}]+))/g;
  for (let match; (match = pattern.exec(text)) !== null;)
    attributes[match[1]] = match[2] ?? match[3] ?? match[4];
  return attributes;
}

function firstLine(text) {
  return text.split("\n", 1)[0].replace(/\r$/, "");
}

// The diagram's words: what a reader hears in place of the picture unless alt= says.
function diagramWords(text) {
  return (text.match(/[\p{L}\p{N}][\p{L}\p{N}'’._-]*/gu) ?? []).join(" ");
}

function withDefaultExtension(name) {
  return name.includes(".") ? name : `${name}.def`;
}

// A definition file by path, read once per path and size and time of change.
const definitionFiles = new Map();
function readDefinition(name) {
  const fs = require("node:fs");
  const path = require("node:path");
  const file = path.resolve(withDefaultExtension(name));
  let status;
  try {
    status = fs.statSync(file);
  } catch (error) {
    throw new Refused(`cannot read the definition file ${file}`);
  }
  const key = `${file}\0${status.size}\0${status.mtimeMs}`;
  let entry = definitionFiles.get(key);
  if (entry === undefined) {
    const bytes = fs.readFileSync(file);
    entry = { bytes, hash: require("node:crypto").createHash("sha1").update(bytes).digest("hex") };
    definitionFiles.set(key, entry);
  }
  return entry;
}

// What a fence asks for, checked; throws Refused with the reason.
function plan(attributes, defaults) {
  const invert = attributes.invert ?? "false";
  if (invert !== "true" && invert !== "false") throw new Refused(`invert= is true or false, not "${invert}"`);
  const format = (attributes.format ?? defaults.format ?? "svg").toLowerCase();
  if (format !== "svg" && format !== "png") throw new Refused(`format= is png or svg, not "${attributes.format}"`);
  const name = attributes.def ?? defaults.def;
  let definition;
  let definitionKey = "";
  if (name !== undefined && name !== "") {
    if (name.includes("/")) {
      const file = readDefinition(name);
      definition = file.bytes;
      definitionKey = file.hash;
    } else {
      definition = withDefaultExtension(name);
      definitionKey = definition;
    }
  }
  return { invert: invert === "true", format, definition, definitionKey, alt: attributes.alt };
}

// What makes the picture, as the other integrations key theirs: the renderer (here the
// package's version, where they hash the program's bytes), the definition file (a
// shipped file's name, or the SHA-1 of a file's bytes), invert and the text; and here the
// format and the form it takes in the page.
function cacheKey(request, text, form) {
  return ["txt2pcx picture 2", `txt2pcx ${txt2pcx.version}`, request.definitionKey, String(request.invert),
          request.format, form, text].join("\0");
}

// The picture of the fence's text: { svg } or { dataUri }; throws Refused with the
// program's error line.
function draw(text, request, inline) {
  if (!text.endsWith("\n")) text += "\n";
  const options = { definition: request.definition, invert: request.invert };
  try {
    if (request.format === "svg" && inline) return { svg: txt2pcx.renderSvg(text, options) };
    const picture = txt2pcx.render(text, { ...options, format: request.format });
    const media = request.format === "svg" ? "image/svg+xml" : "image/png";
    return { dataUri: `data:${media};base64,${Buffer.from(picture.data).toString("base64")}` };
  } catch (error) {
    if (error instanceof txt2pcx.Txt2pcxError) throw new Refused(error.line);
    throw error;
  }
}

function warningText(text, reason) {
  return `txt2pcx diagram "${firstLine(text)}" not drawn: ${reason}`;
}

module.exports = { Refused, parseAttributes, diagramWords, plan, cacheKey, draw, warningText };
