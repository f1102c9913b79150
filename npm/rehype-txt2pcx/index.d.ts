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
/** The plugin, for unified().use(rehypeTxt2pcx, options). */
declare function rehypeTxt2pcx(options?: Options): (tree: any, file: any) => void;
export default rehypeTxt2pcx;
