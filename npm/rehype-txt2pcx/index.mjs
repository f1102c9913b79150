// rehype-txt2pcx as an ES module: the same plugin as index.cjs.
import rehypeTxt2pcx from "./index.cjs";

export default rehypeTxt2pcx;
