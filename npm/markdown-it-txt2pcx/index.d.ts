export interface Options {
  /** Inline SVG (true, the default) or an <img> with the SVG as a data URI. */
  inline?: boolean;
  /** The definition file when a fence names none: a shipped file's name or a path with a '/'. */
  def?: string;
  /** The format when a fence names none: "svg" (default) or "png". */
  format?: "svg" | "png";
  /** Where warnings go besides env.txt2pcxWarnings; console.warn by default. */
  warn?: (message: string) => void;
  /** The drawn figures by what makes them; one Map per md.use() by default. */
  cache?: Map<string, string>;
}
/** The plugin, for md.use(markdownItTxt2pcx, options). */
declare function markdownItTxt2pcx(md: any, options?: Options): void;
export default markdownItTxt2pcx;
