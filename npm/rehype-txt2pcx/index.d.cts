declare namespace rehypeTxt2pcx {
  export interface Options {
    /** Inline SVG (true, the default) or an <img> with the SVG as a data URI. */
    inline?: boolean;
    /** The definition file when a fence names none: a shipped file's name or a path with a '/'. */
    def?: string;
    /** The format when a fence names none: "svg" (default) or "png". */
    format?: "svg" | "png";
    /** The drawn figures by what makes them; one Map per use() by default. */
    cache?: Map<string, unknown>;
    /** Where warnings go besides the vfile's messages; console.warn by default, false for none. */
    warn?: ((message: string) => void) | false;
  }
  const _default: typeof rehypeTxt2pcx;
  export { _default as default };
}
/** The plugin, for unified().use(rehypeTxt2pcx, options). */
declare function rehypeTxt2pcx(options?: rehypeTxt2pcx.Options): (tree: any, file: any) => void;
export = rehypeTxt2pcx;
