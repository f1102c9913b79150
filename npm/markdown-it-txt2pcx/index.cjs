"use strict";
// markdown-it-txt2pcx: fenced blocks of txt2pcx drawn as pictures while markdown-it
// renders, by the txt2pcx package (WebAssembly, synchronous, offline).
//
//   md.use(require("markdown-it-txt2pcx"), { inline: true, def: "square" })
//
// A fence becomes <figure class="txt2pcx"> with the picture: inline SVG by default,
// role="img" and aria-label; <img> with alt for format=png, or for SVG with inline:
// false. A diagram the program refuses stays a code block; the warning names the file
// (env.path, env.relativePath or Eleventy's env.page.inputPath) and the diagram's first
// line, goes into env.txt2pcxWarnings and to options.warn (console.warn by default).
const fence = require("./fence.cjs");

function escapeHtml(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

function documentName(env) {
  return env?.path ?? env?.relativePath ?? env?.page?.inputPath ?? "(Markdown text)";
}

// The fence's language and attributes: "txt2pcx key=value ..." or "{.txt2pcx key=value}".
function fenceRequest(info) {
  const trimmed = info.trim();
  const braced = /^\{\.txt2pcx(?:\s+([^}]*))?\}$/.exec(trimmed);
  if (braced) return fence.parseAttributes(braced[1] ?? "");
  const plain = /^txt2pcx(?:\s+(.*))?$/s.exec(trimmed);
  return plain ? fence.parseAttributes(plain[1] ?? "") : null;
}

function figure(drawn, label) {
  const name = escapeHtml(label);
  if (drawn.svg !== undefined) {
    const svg = drawn.svg.replace(/^<svg\b/, `<svg role="img" aria-label="${name}"`);
    return `<figure class="txt2pcx">${svg.trimEnd()}</figure>\n`;
  }
  return `<figure class="txt2pcx"><img src="${drawn.dataUri}" alt="${name}"></figure>\n`;
}

function markdownItTxt2pcx(md, options = {}) {
  const inline = options.inline ?? true;
  const defaults = { def: options.def, format: options.format };
  const warn = options.warn ?? (message => console.warn(message));
  const cache = options.cache ?? new Map();
  const original = md.renderer.rules.fence ?? ((tokens, index, opts, env, self) => self.renderToken(tokens, index, opts));
  md.renderer.rules.fence = (tokens, index, opts, env, self) => {
    const token = tokens[index];
    const attributes = fenceRequest(token.info);
    if (attributes === null) return original(tokens, index, opts, env, self);
    const text = token.content;
    try {
      const request = fence.plan(attributes, defaults);
      // The label comes from the alt text or the diagram's words: with the text in the
      // key, alt= alone decides it.
      const key = `${fence.cacheKey(request, text, inline ? "inline" : "img")}\0${request.alt ?? "\u0001"}`;
      let html = cache.get(key);
      if (html === undefined) {
        html = figure(fence.draw(text, request, inline), request.alt ?? fence.diagramWords(text));
        cache.set(key, html);
      }
      return html;
    } catch (error) {
      if (!(error instanceof fence.Refused)) throw error;
      const message = `${documentName(env)}: ${fence.warningText(text, error.message)}`;
      if (env && typeof env === "object") (env.txt2pcxWarnings ??= []).push(message);
      warn(message);
      // The block as markdown-it draws a fence of another language.
      const kept = token.info;
      token.info = "txt2pcx";
      try {
        return original(tokens, index, opts, env, self);
      } finally {
        token.info = kept;
      }
    }
  };
}

module.exports = markdownItTxt2pcx;
module.exports.default = markdownItTxt2pcx;
