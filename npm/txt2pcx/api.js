// The package's interface over the WebAssembly library (web/txt2pcx_library.cpp).
// scripts/build-npm.sh puts this after the library's glue (createTxt2pcxCore), the
// module's bytes (wasmPayload) and the shipped definition files (shippedDefinitions),
// both written as npm/assemble.mjs writes bytes, into index.mjs, which index.cjs hands
// to CommonJS as it is.

const formats = ["png", "svg", "pcx"];

/** The shipped definition files' names; the first is the default. */
const definitions = Object.freeze(Object.keys(shippedDefinitions));

/** A render the program refused: its exit status and its error line. */
class Txt2pcxError extends Error {
  constructor(status, line, report) {
    super(line || `txt2pcx ended with status ${status}`);
    this.name = "Txt2pcxError";
    this.status = status;
    this.line = line;
    this.report = report;
  }
}

// The bytes of a payload of npm/assemble.mjs: a character of the alphabet past the
// escapes is a byte value by its rank, an escape and a character one of the rarer.
function decodePayload({ size, order, text }) {
  const digits = new Uint8Array(128);
  for (let i = 0; i < payloadAlphabet.length; ++i) digits[payloadAlphabet.charCodeAt(i)] = i;
  const direct = payloadAlphabet.length - payloadEscapes;
  const bytes = new Uint8Array(size);
  for (let i = 0, n = 0; n < size; ++n) {
    const digit = digits[text.charCodeAt(i++)];
    bytes[n] = order[digit >= payloadEscapes ? digit - payloadEscapes
                                             : direct + digit * payloadAlphabet.length + digits[text.charCodeAt(i++)]];
  }
  return bytes;
}

let wasmModule = null;  // compiled, by init() or at the first render
let core = null;        // the started library

function start() {
  if (wasmModule === null) wasmModule = new WebAssembly.Module(decodePayload(wasmPayload));
  const started = {
    print() {},
    printErr() {},
    instantiateWasm(imports, receive) {
      const instance = new WebAssembly.Instance(wasmModule, imports);
      receive(instance, wasmModule);
      return instance.exports;
    },
  };
  // The glue's promise of readiness is not needed: the start is synchronous. A failed
  // start throws here; the promise must not reach the host as an unhandled rejection.
  const ready = createTxt2pcxCore(started);
  if (ready && typeof ready.catch === "function") ready.catch(() => {});
  if (started.ready && typeof started.ready.catch === "function") started.ready.catch(() => {});
  started.installedDefinitions = new Set();
  core = started;
  return core;
}

// Puts the shipped definition files that a render with this name (empty: the default)
// can open beside the program, each the first time: the file of that name, else the
// name with ".def", else every one of them, as the program could look for any.
function installDefinitions(module, name) {
  const wanted = name === "" ? "txt2pcx" : name;
  let files = [wanted, `${wanted}.def`].filter(file => Object.hasOwn(shippedDefinitions, file));
  if (files.length === 0) files = definitions;
  for (const file of files) {
    if (module.installedDefinitions.has(file)) continue;
    const bytes = decodePayload(shippedDefinitions[file]);
    withBytes(module, [file], bytes, (namePointer, bytesPointer) => {
      if (module._txt2pcxAddDefinition(namePointer, bytesPointer, bytes.length) !== 0)
        throw new Error(`txt2pcx: cannot install ${file}`);
    });
    module.installedDefinitions.add(file);
  }
}

// Copies the strings (as UTF-8, 0-terminated) and the bytes into the library's memory
// for the call, and frees them after it.
function withBytes(module, strings, bytes, call) {
  const encoder = new TextEncoder();
  const pointers = [];
  try {
    for (const string of strings) {
      const encoded = encoder.encode(string);
      const pointer = module._malloc(encoded.length + 1);
      if (pointer === 0) throw new RangeError("txt2pcx: out of memory");
      module.HEAPU8.set(encoded, pointer);
      module.HEAPU8[pointer + encoded.length] = 0;
      pointers.push(pointer);
    }
    let bytesPointer = 0;
    if (bytes !== null) {
      bytesPointer = module._malloc(Math.max(bytes.length, 1));
      if (bytesPointer === 0) throw new RangeError("txt2pcx: out of memory");
      pointers.push(bytesPointer);
      module.HEAPU8.set(bytes, bytesPointer);
    }
    return call(...pointers.slice(0, strings.length), bytesPointer);
  } finally {
    for (const pointer of pointers) module._free(pointer);
  }
}

function library() {
  return core !== null ? core : start();
}

/**
 * Compiles the module ahead of the first render, off the calling thread where the
 * platform can (browsers limit synchronous compiling on their main thread).
 */
async function init() {
  if (core !== null) return;
  if (wasmModule === null) wasmModule = await WebAssembly.compile(decodePayload(wasmPayload));
  library();
}

function textBytes(text) {
  if (typeof text === "string") return new TextEncoder().encode(text);
  if (text instanceof Uint8Array) return text;
  if (text instanceof ArrayBuffer) return new Uint8Array(text);
  throw new TypeError("txt2pcx: the text is a string or bytes (Uint8Array)");
}

// A shipped definition file's name as the command line takes it ("square" or
// "square.def"); only plain names, which the command line could not take for options.
function definitionName(name) {
  if (!/^[A-Za-z0-9_][A-Za-z0-9_.+-]*$/.test(name))
    throw new TypeError(`txt2pcx: "${name}" is not the name of a definition file`);
  return name;
}

/**
 * Renders a text into a picture, as `txt2pcx diagram.txt diagram.<format> [def] [/i]`.
 * options.format: "png" (default), "svg" or "pcx"; options.definition: a shipped
 * definition file's name or a definition file's bytes; options.invert: white on black.
 */
function render(text, options = {}) {
  const { format = "png", definition, invert = false } = options;
  if (!formats.includes(format)) throw new TypeError(`txt2pcx: format is png, svg or pcx, not "${format}"`);
  const bytes = textBytes(text);
  let name = "";
  let definitionBytes = null;
  if (typeof definition === "string") {
    name = definitionName(definition);
  } else if (definition instanceof Uint8Array) {
    definitionBytes = definition;
  } else if (definition !== undefined && definition !== null) {
    throw new TypeError("txt2pcx: definition is a shipped file's name or a definition file's bytes");
  }
  const module = library();
  if (definitionBytes === null) installDefinitions(module, name);
  let status;
  try {
    status = withBytes(module, [format, name], bytes, (formatPointer, namePointer, textPointer) => {
      if (definitionBytes === null)
        return module._txt2pcxRender(textPointer, bytes.length, formatPointer, namePointer, 0, -1, invert ? 1 : 0);
      return withBytes(module, [], definitionBytes, definitionPointer =>
        module._txt2pcxRender(textPointer, bytes.length, formatPointer, namePointer, definitionPointer,
                              definitionBytes.length, invert ? 1 : 0));
    });
  } catch (error) {
    // A trap leaves the library unusable: the next render starts a new one.
    core = null;
    throw error;
  }
  const reportLines = module.UTF8ToString(module._txt2pcxReport()).split("\r\n").filter(line => line !== "");
  const size = module._txt2pcxPictureSize();
  if (status !== 0 || size === 0) throw new Txt2pcxError(status, reportLines.at(-1) ?? "", reportLines);
  const start = module._txt2pcxPicture();
  return {
    data: module.HEAPU8.slice(start, start + size),
    width: module._txt2pcxSize(0),
    height: module._txt2pcxSize(1),
    columns: module._txt2pcxSize(2),
    lines: module._txt2pcxSize(3),
    report: reportLines,
  };
}

/** render() with format "svg", the picture as a string. */
function renderSvg(text, options = {}) {
  return new TextDecoder().decode(render(text, { ...options, format: "svg" }).data);
}

/** The program's version, as `txt2pcx --version` prints it after the name. */
const version = wasmVersion;
