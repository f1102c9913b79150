// markdown-it-txt2pcx as an ES module: the same plugin as index.cjs.
import markdownItTxt2pcx from "./index.cjs";

export default markdownItTxt2pcx;
