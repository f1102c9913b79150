/** The picture formats: PNG, SVG or run-length encoded one-bit PCX. */
export type Format = "png" | "svg" | "pcx";

export interface RenderOptions {
  /** The picture's format; "png" by default. */
  format?: Format;
  /**
   * A shipped definition file's name (one of `definitions`, with or without ".def"),
   * or a definition file's bytes. By default the first of `definitions`.
   */
  definition?: string | Uint8Array;
  /** White on black, as the command line's /i. */
  invert?: boolean;
}

export interface Picture {
  /** The picture file's bytes. */
  data: Uint8Array;
  /** The picture's width and height in dots. */
  width: number;
  height: number;
  /** The text's size in characters. */
  columns: number;
  lines: number;
  /** The three size lines the command line prints. */
  report: string[];
}

/** A text the program refused: its exit status and its error line. */
export declare class Txt2pcxError extends Error {
  readonly name: "Txt2pcxError";
  /** The command line's exit status. */
  readonly status: number;
  /** The program's error line ("Internal error: Range check error."). */
  readonly line: string;
  /** Every line the program printed, the error line last. */
  readonly report: string[];
}

/**
 * Renders a text (a string, encoded as UTF-8, or bytes passed as they are, such as code
 * page 437) into a picture. Throws Txt2pcxError when the program refuses the text.
 */
export declare function render(text: string | Uint8Array, options?: RenderOptions): Picture;
/** render() as SVG, the picture as a string. */
export declare function renderSvg(text: string | Uint8Array, options?: Omit<RenderOptions, "format">): string;
/** Compiles the module ahead of the first render (in browsers, off the main thread's limit). */
export declare function init(): Promise<void>;
/** The program's version, as `txt2pcx --version` prints it. */
export declare const version: string;
/** The shipped definition files' names, the default first. */
export declare const definitions: readonly string[];
