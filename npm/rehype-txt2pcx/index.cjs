"use strict";
// rehype-txt2pcx: code blocks of txt2pcx (<pre><code class="language-txt2pcx">, as
// remark-rehype and MDX make them from ```txt2pcx fences) drawn as pictures, by the
// txt2pcx package (WebAssembly, synchronous, offline).
//
//   unified().use(remarkParse).use(remarkRehype).use(rehypeTxt2pcx, options).use(rehypeStringify)
//
// The fence's attributes come from the code's meta (data.meta, or the metastring
// property). A block becomes <figure class="txt2pcx"> with the picture: inline SVG by
// default, role="img" and aria-label; <img> with alt for format=png, or for SVG with
// inline: false. A diagram the program refuses stays a code block, with a vfile
// message (file.message) naming the diagram's first line, and a warning naming the file
// too, to options.warn (console.warn by default; false for the vfile message alone):
// some hosts (Docusaurus) let vfile messages pass unseen.
const fence = require("./fence.cjs");

// Our own SVG as hast: elements, attributes and text, as the SVG writer writes them.
function svgToHast(svg) {
  const root = { type: "root", children: [] };
  const stack = [root];
  const pattern = /<(\/?)([A-Za-z][\w:-]*)((?:\s+[\w:-]+="[^"]*")*)\s*(\/?)>|([^<]+)/g;
  const decode = text =>
    text.replace(/&(lt|gt|quot|apos|amp);/g, (_, name) => ({ lt: "<", gt: ">", quot: '"', apos: "'", amp: "&" })[name]);
  for (let match; (match = pattern.exec(svg)) !== null;) {
    const [, closing, tag, attributeText, selfClosing, text] = match;
    const parent = stack[stack.length - 1];
    if (text !== undefined) {
      if (text.trim() !== "") parent.children.push({ type: "text", value: decode(text) });
    } else if (closing) {
      stack.pop();
    } else {
      const properties = {};
      // hast names properties as property-information does: shape-rendering is
      // shapeRendering; viewBox, xmlns and the one-word names stay as they are.
      for (const [, name, value] of attributeText.matchAll(/([\w:-]+)="([^"]*)"/g))
        properties[name.replace(/-([a-z])/g, (_, letter) => letter.toUpperCase())] = decode(value);
      const element = { type: "element", tagName: tag, properties, children: [] };
      parent.children.push(element);
      if (!selfClosing) stack.push(element);
    }
  }
  return root.children.find(node => node.type === "element");
}

function codeText(node) {
  let text = "";
  for (const child of node.children ?? []) text += child.type === "text" ? child.value : codeText(child);
  return text;
}

function isTxt2pcxCode(node) {
  const classes = node.properties?.className;
  const list = Array.isArray(classes) ? classes : typeof classes === "string" ? classes.split(/\s+/) : [];
  return node.type === "element" && node.tagName === "code" && list.includes("language-txt2pcx");
}

function rehypeTxt2pcx(options = {}) {
  const inline = options.inline ?? true;
  const defaults = { def: options.def, format: options.format };
  const cache = options.cache ?? new Map();
  const warn = options.warn ?? (message => console.warn(message));
  return (tree, file) => {
    const visit = node => {
      for (let i = 0; i < (node.children?.length ?? 0); ++i) {
        const child = node.children[i];
        const code = child.type === "element" && child.tagName === "pre" && child.children?.find(isTxt2pcxCode);
        if (!code) {
          visit(child);
          continue;
        }
        const text = codeText(code);
        const meta = code.data?.meta ?? code.properties?.metastring ?? child.properties?.metastring ?? "";
        try {
          const request = fence.plan(fence.parseAttributes(String(meta)), defaults);
          const label = request.alt ?? fence.diagramWords(text);
          const key = fence.cacheKey(request, text, inline ? "inline" : "img");
          let drawn = cache.get(key);
          if (drawn === undefined) {
            drawn = fence.draw(text, request, inline);
            if (drawn.svg !== undefined) drawn = { svg: svgToHast(drawn.svg) };
            cache.set(key, drawn);
          }
          const picture = drawn.svg !== undefined
            ? { ...drawn.svg, properties: { role: "img", ariaLabel: label, ...drawn.svg.properties } }
            : { type: "element", tagName: "img", properties: { src: drawn.dataUri, alt: label }, children: [] };
          node.children[i] = {
            type: "element", tagName: "figure", properties: { className: ["txt2pcx"] }, children: [picture],
            position: child.position,
          };
        } catch (error) {
          if (!(error instanceof fence.Refused)) throw error;
          const reason = fence.warningText(text, error.message);
          if (file && typeof file.message === "function") {
            const message = file.message(reason, child);
            message.source = "rehype-txt2pcx";
          }
          if (warn) warn(`${file?.path ?? "(Markdown text)"}: ${reason}`);
        }
      }
    };
    visit(tree);
  };
}

module.exports = rehypeTxt2pcx;
module.exports.default = rehypeTxt2pcx;
