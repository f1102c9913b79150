// The spine of txt2pcx: names from the program's own path and the parameters, the move
// into the program's directory for the definition file, then the phases in order.
#include "driver.h"

#include <new>

#include "render/band_ring.h"
#include "command_options.h"
#include "io/text_hash.h"
#include "render/canvas_geometry.h"
#include "font/cell_font.h"
#include "font/fallback_font.h"
#include "console_output.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "error_reporter.h"
#include "fatal_error.h"
#include "platform/file.h"
#include "pack/join_table.h"
#include "picture/picture_writer.h"
#include "platform/process.h"
#include "program_names.h"
#include "render/render_text.h"
#include "pack/scanline_packer.h"
#include "text_buffer.h"
#include "io/text_copy.h"
#include "io/text_reader.h"
#include "platform/error_codes.h"
#include "diagnostics.h"
#include "exit_status.h"

namespace {

// Everything the run knows, one record that lives exactly as long as the run: when it
// goes, whatever the run still holds (after a FatalError, the open files and every
// heap block) goes with it.
struct Txt2pcxState {
    std::string startDir;
    std::string programName;
    std::string programDir;
    std::string defFileName;
    std::string defFilePath;  // defFileName made absolute while programDir is current
    // Parameter 3 as a definition file, made absolute against the start directory: where
    // a name with a folder part is, and where a bare name is looked for second.
    std::string defInStartDir;
    bool defFromParameter = false;
    std::string defOpened;  // the name the definition file was opened by
    std::string textFileName;
    std::string pictureFileName;
    bool invert = false;
    CommandOptions options;
    CellFont font;
    CanvasGeometry geometry;
    TextReader text;
    BandRing ring;
    JoinTable joinTable;
    ImageDescription image;
    PictureWriter picture;
    ScanlinePacker packer;
    // The letters of other scripts: the characters the first pass noted, the font they
    // are read from and their cells.
    FallbackCharacters fallbackCharacters;
    std::string fallbackFontName;
    FallbackLetters fallbackLetters;
};

void changeDirectoryOrFail(const std::string& name) {
    ioResult = static_cast<std::uint16_t>(platform::changeDirectory(name));
    checkIoResult();
}

bool isOption(const std::string& parameter) {
    return parameter.size() == 2 && (parameter[1] == 'i' || parameter[1] == 'I');
}

// A name as the run uses it: with the default extension when it has no '.', except
// standard input or output ("-") and a name that exists and is not a regular file or a
// folder (/dev/stdin, /dev/fd/3, a FIFO, a process substitution), taken as given.
std::string nameFor(const std::string& parameter, const char* extension) {
    if (parameter == "-" || platform::isSpecialName(parameter)) return parameter;
    return withDefaultExtension(parameter, extension);
}

bool hasFolderPart(const std::string& name) {
    return name.find_first_of(platform::directorySeparators) != std::string::npos;
}

// Parameters 3 and later. Returns 0, or the status of the message that ended the run.
// Where absolute paths begin with '/' (POSIX), a parameter that begins with '/' and is
// longer than two characters is a file name.
int readOptionalParameters(Txt2pcxState& txt2pcx, const std::vector<std::string>& parameters) {
    for (std::size_t k = 2; k < parameters.size(); ++k) {
        const std::string& parameter = parameters[k];
        const bool optionForm =
            !parameter.empty() &&
            (parameter[0] == '-' ||
             (parameter[0] == '/' && (parameter.size() <= 2 || !platform::slashBeginsAbsolutePath)));
        if (!txt2pcx.invert && optionForm) {
            if (!isOption(parameter)) {
                writeLine("Parameter error.");
                return parameterErrorStatus;
            }
            txt2pcx.invert = true;
        } else if (k == 2) {
            txt2pcx.defFileName = nameFor(parameter, ".def");
            txt2pcx.defFromParameter = true;
        } else {
            writeLine("Too many parameters.");
            return tooManyParameters;
        }
    }
    return 0;
}

void writeHelp() {
    const char* const lines[] = {
        "Draws a text file - diagrams made of characters, and plain text - as a picture. How",
        "every character looks comes from a definition file; lines drawn with characters join.",
        "",
        "Usage:",
        "  txt2pcx infile.txt picture [deffile.def] [/i]",
        "  txt2pcx --help | --version",
        "",
        "The picture's name picks its form:",
        "  plan.png          a PNG picture",
        "  plan.svg          an SVG document",
        "  plan.pcx, plan    a PCX picture (.pcx is added to a name without a '.')",
        "The text is code page 437 or UTF-8, with CR, CR LF or LF line ends; .txt is added to",
        "a name without a '.'. The program prints the text's size, the cell size and the",
        "picture's size in dots.",
        "",
        "Standard input and output:",
        "  -                 as the text: standard input",
        "  -, -.png, -.svg   as the picture: standard output (-, -.pcx: PCX); the size lines",
        "                    then go to standard error",
        "",
        "Definition files (.def is added to a name without a '.'): a bare name is looked for",
        "beside the program, then in the current directory; a name with a folder part is",
        "taken from the current directory. Shipped beside the program, and when to take which:",
        "  txt2pcx.def       the default: 8 by 16 dots a character, square corners, thin",
        "                    lines; the picture looks like the text in an editor",
        "  square.def        16 by 16 dots, square corners: square cells, slashes at 45",
        "                    degrees, for viewers that ignore the picture's resolution",
        "  term.def          8 by 16 dots, glyphfont's diagonal corners and slant: diagrams",
        "                    drawn under glyphfont, in an editor's cells",
        "  screen.def        16 by 16 dots, glyphfont's diagonal corners and slant: what",
        "                    glyphfont's screen shows (the default of txt2pcx 1.0)",
        "",
        "Option: /i or -i    white on black instead of black on white",
        "",
        "Examples:",
        "  txt2pcx plan.txt plan.png",
        "  generate | txt2pcx - -.svg > plan.svg",
        "",
        "More: man txt2pcx, man txt2pcx.def; txt2pcx-mkdef makes definition files.",
    };
    for (const char* line : lines) writeLine(line);
}

// Refuses, on standard error, a picture name the program cannot write: a form it does
// not write, or a folder. Nothing has been touched yet.
bool pictureNameWritable(const Txt2pcxState& txt2pcx, const std::string& parameter) {
    const std::string& name = txt2pcx.pictureFileName;
    if (const char* form = unwrittenPictureForm(name)) {
        diagnose(&name, std::string("txt2pcx writes no ") + form +
                            " pictures; end the picture's name in .png, .svg or .pcx (the default)");
        return false;
    }
    const bool endsInSeparator =
        !parameter.empty() && platform::directorySeparators.find(parameter.back()) != std::string_view::npos;
    if (endsInSeparator || platform::nameKind(name) == platform::NameKind::folder) {
        diagnose(&parameter, "is a folder; give the picture a file name, such as plan.png");
        return false;
    }
    return true;
}

// The warnings of the first pass: characters drawn as '?' and stray bytes in UTF-8.
void warnAboutTheText(const TextReader& text, const std::string& name) {
    const TextNotes& notes = text.notes;
    if (text.encoding != Encoding::utf8) return;
    if (notes.strayBytes > 0) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "%llu %s not UTF-8 and %s drawn as ?; the first (0x%02X) is in line %llu, column %llu",
                      static_cast<unsigned long long>(notes.strayBytes),
                      notes.strayBytes == 1 ? "byte is" : "bytes are", notes.strayBytes == 1 ? "is" : "are",
                      notes.firstStrayByte, static_cast<unsigned long long>(notes.firstStray.line),
                      static_cast<unsigned long long>(notes.firstStray.column));
        warn(name, line);
    }
    if (notes.unknownCharacters > 0) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "%llu %s no drawing and %s drawn as ?; the first (U+%04X) is in line %llu, column %llu",
                      static_cast<unsigned long long>(notes.unknownCharacters),
                      notes.unknownCharacters == 1 ? "character has" : "characters have",
                      notes.unknownCharacters == 1 ? "is" : "are", static_cast<unsigned>(notes.firstUnknownCharacter),
                      static_cast<unsigned long long>(notes.firstUnknown.line),
                      static_cast<unsigned long long>(notes.firstUnknown.column));
        warn(name, line);
    }
}

bool isAbsoluteName(const std::string& name) {
    if (!name.empty() && platform::directorySeparators.find(name[0]) != std::string_view::npos) return true;
    return !platform::slashBeginsAbsolutePath && name.size() >= 2 && name[1] == ':';
}

// The noted characters that stay '?' count as characters without a drawing, the first
// of them in the text's order.
void countUndrawn(TextNotes& notes, const FallbackCharacters& noted) {
    for (const FallbackCharacter& character : noted.characters) {
        if (character.code != 0) continue;
        if (notes.unknownCharacters == 0 || comesBefore(character.first, notes.firstUnknown)) {
            notes.firstUnknown = character.first;
            notes.firstUnknownCharacter = character.codePoint;
        }
        notes.unknownCharacters += character.count;
    }
}

// Between the passes: the glyphs of the characters that neither the definition file
// nor the code page 437 rules draw, from the file's fallback font or Unifont. Returns
// the letters, or nullptr when none is drawn.
const FallbackLetters* readLetters(Txt2pcxState& txt2pcx, const CellFont& font, TextReader& text) {
    FallbackCharacters& noted = txt2pcx.fallbackCharacters;
    if (text.encoding != Encoding::utf8 || noted.empty()) return nullptr;
    std::string name = font.fallbackFontNamed ? font.fallbackFont : std::string(defaultFallbackFont);
    if (name.empty()) {
        countUndrawn(text.notes, noted);
        return nullptr;
    }
    if (font.fallbackFontNamed && !isAbsoluteName(name)) {
        const std::size_t cut = txt2pcx.defFilePath.find_last_of(platform::directorySeparators);
        if (cut != std::string::npos) name = txt2pcx.defFilePath.substr(0, cut + 1) + name;
    }
    txt2pcx.fallbackFontName = std::move(name);
    currentFileName = &txt2pcx.fallbackFontName;
    const DrawnCode firstCode = static_cast<DrawnCode>(firstPointCode + font.pointGlyphs.size());
    const bool found = readFallbackLetters(txt2pcx.fallbackFontName, font, firstCode, noted, txt2pcx.fallbackLetters);
    currentFileName = &txt2pcx.textFileName;
    countUndrawn(text.notes, noted);
    if (!found) {
        diagnose(&txt2pcx.fallbackFontName,
                 font.fallbackFontNamed
                     ? "the definition file's fallback font is missing: the letters it would draw are drawn as ?"
                     : "missing: letters of other scripts are drawn as ?; the package unifont (GNU Unifont) "
                       "provides them");
        return nullptr;
    }
    if (noted.beyondLimit > 0) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "more than %u different characters need the fallback font: the rest (%llu, the first "
                      "U+%04X in line %llu, column %llu) are drawn as ?",
                      static_cast<unsigned>(fallbackCharacterLimit), static_cast<unsigned long long>(noted.beyondLimit),
                      static_cast<unsigned>(noted.firstBeyondCharacter),
                      static_cast<unsigned long long>(noted.firstBeyond.line),
                      static_cast<unsigned long long>(noted.firstBeyond.column));
        warn(txt2pcx.textFileName, line);
    }
    return txt2pcx.fallbackLetters.cells > 0 ? &txt2pcx.fallbackLetters : nullptr;
}

// The hint after an error line, from what the run was doing when it failed; empty when
// the error line says it all.
std::string hintFor(const Txt2pcxState& txt2pcx, int code) {
    if (currentFileName == &txt2pcx.defFileName && (code == fileNotFound || code == pathNotFound)) {
        if (!txt2pcx.defFromParameter)
            return "the definition file that comes with the program is missing: " + txt2pcx.defFileName;
        if (txt2pcx.defOpened == txt2pcx.defInStartDir && hasFolderPart(txt2pcx.defFileName))
            return "there is no " + txt2pcx.defInStartDir;
        return "neither " + platform::fullPath(txt2pcx.defFileName) + " (beside the program) nor " +
               txt2pcx.defInStartDir + " exists";
    }
    if (currentFileName == &txt2pcx.textFileName && code == fileAccessDenied &&
        platform::nameKind(txt2pcx.textFileName) == platform::NameKind::folder)
        return "is a folder";
    return {};
}

// A text written to in place since the first pass began (its size or time changed) is
// no one version of the text: the run ends before its picture replaces the old one.
void checkTextUnchanged(const TextReader& text) {
    if (text.unchanged()) return;
    currentFileName = &text.name;
    raiseFatalError(textChanged, "was written to while it was drawn; the picture was not replaced");
}

// The definition file's font: loaded, or the one the host kept from an earlier run.
const CellFont& definitionFont(Txt2pcxState& txt2pcx, Txt2pcxHost* host) {
    if (host == nullptr) {
        loadCellFont(txt2pcx.defOpened, txt2pcx.invert, txt2pcx.font);
        return txt2pcx.font;
    }
    const std::string key = platform::fullPath(txt2pcx.defOpened) + (txt2pcx.invert ? " /i" : "");
    auto kept = host->keptFonts.find(key);
    if (kept == host->keptFonts.end()) {
        loadCellFont(txt2pcx.defOpened, txt2pcx.invert, txt2pcx.font);
        kept = host->keptFonts.emplace(key, std::move(txt2pcx.font)).first;
    }
    return kept->second;
}

// A line that refuses the command line's long options, if there is one: a diagnostic,
// and false.
bool refuseLine(const std::string& line) {
    if (line.empty()) return true;
    diagnose(nullptr, line);
    flushOutput();
    return false;
}

// The long options, taken out of parameters wherever they stand (command_options.h).
bool takeOptions(Txt2pcxState& txt2pcx, std::vector<std::string>& parameters) {
    return refuseLine(takeLongOptions(parameters, txt2pcx.options));
}

int run(Txt2pcxState& txt2pcx, std::vector<std::string> parameters, const char* argv0, Txt2pcxHost* host) {
    txt2pcx.startDir = platform::noteStartDirectory();
    ProgramNames names = deriveProgramNames(platform::ownPath(argv0), platform::directorySeparators);
    txt2pcx.programName = std::move(names.programName);
    txt2pcx.programDir = std::move(names.programDir);
    txt2pcx.defFileName = std::move(names.defFileName);
    if (!takeOptions(txt2pcx, parameters)) return optionRefused;

    if (parameters.size() == 1 && parameters[0] == "--version") {
        writeLine("txt2pcx " TXT2PCX_VERSION);
        flushOutput();
        return 0;
    }
    if (parameters.size() == 1 && (parameters[0] == "--help" || parameters[0] == "-h")) {
        writeHelp();
        flushOutput();
        return 0;
    }
    if (parameters.size() < 2) {
        writeLine("Syntax:");
        writeLine("  " + txt2pcx.programName + " infile.txt pcxfile.pcx [deffile.def] [/i]");
        flushOutput();
        return parameters.empty() ? 0 : usageShown;
    }
    txt2pcx.textFileName = nameFor(parameters[0], ".txt");
    txt2pcx.pictureFileName = nameFor(parameters[1], ".pcx");
    txt2pcx.picture.format = pictureFormatFor(txt2pcx.pictureFileName);
    // A picture on standard output takes it for itself: every line goes to standard error.
    if (isStandardOutputName(txt2pcx.pictureFileName) || platform::namesStandardOutput(txt2pcx.pictureFileName))
        platform::consoleUseStandardError();
    if (!pictureNameWritable(txt2pcx, parameters[1])) return pictureNameRefused;
    if (parameters.size() > 2) txt2pcx.defInStartDir = platform::fullPath(withDefaultExtension(parameters[2], ".def"));
    if (!refuseLine(checkOptionsFor(txt2pcx.options, txt2pcx.picture.format))) return optionRefused;

    currentFileName = &txt2pcx.programDir;
    changeDirectoryOrFail(txt2pcx.programDir);
    currentFileName = nullptr;
    if (const int stop = readOptionalParameters(txt2pcx, parameters); stop != 0) {
        flushOutput();
        return stop;
    }

    // A bare definition file name is looked up in the program's directory, then in the
    // start directory; a name with a folder part is taken from the start directory.
    currentFileName = &txt2pcx.defFileName;
    txt2pcx.defOpened = txt2pcx.defFileName;
    if (txt2pcx.defFromParameter && !platform::isSpecialName(txt2pcx.defFileName) &&
        (hasFolderPart(txt2pcx.defFileName) ||
         (platform::nameKind(txt2pcx.defFileName) == platform::NameKind::missing &&
          platform::nameKind(txt2pcx.defInStartDir) != platform::NameKind::missing)))
        txt2pcx.defOpened = txt2pcx.defInStartDir;
    const CellFont& font = definitionFont(txt2pcx, host);
    txt2pcx.defFilePath = platform::fullPath(txt2pcx.defOpened);

    currentFileName = &txt2pcx.startDir;
    ioResult = static_cast<std::uint16_t>(platform::returnToStartDirectory(txt2pcx.startDir));
    checkIoResult();

    currentFileName = &txt2pcx.textFileName;
    TextReader& text = txt2pcx.text;
    text.name = txt2pcx.textFileName;
    text.fromStandardInput = txt2pcx.textFileName == "-";
    attachTextBuffer(text, textBufferSize);
    text.openText();
    copyUnlessRegular(text);  // a pipe could not be read a second time
    checkIoResult();
    // The file's own glyphs of code points: what they draw is no '?' to warn about.
    text.ownCodes = font.codePoints.empty() ? nullptr : &font.codePoints;
    text.fallback = &txt2pcx.fallbackCharacters;

    measureText(text, txt2pcx.geometry);
    computeCanvasGeometry(font, txt2pcx.geometry);
    if (host != nullptr) host->geometry = txt2pcx.geometry;
    printSizeReport(txt2pcx.geometry, font);
    const FallbackLetters* const letters = readLetters(txt2pcx, font, text);
    warnAboutTheText(text, txt2pcx.textFileName);
    txt2pcx.image = describeImage(txt2pcx.geometry, font);
    txt2pcx.image.look = pictureLook(txt2pcx.options, txt2pcx.image.inkDot, txt2pcx.invert);
    checkPictureSize(txt2pcx.picture.format, txt2pcx.image);

    // The drawing pass: band ring, join table, picture file, second pass.
    createBandRing(txt2pcx.ring, txt2pcx.geometry.widthCells, font.extent, letters != nullptr);
    txt2pcx.joinTable.build(font.dotWidth);
    text.rewind();
    checkIoResult();
    checkTextUnchanged(text);
    if (txt2pcx.picture.format == PictureFormat::svg) {
        txt2pcx.image.look.documentKey = svgDocumentKey(hashTextBytes(text), font, txt2pcx.image.look);
        checkIoResult();
    }

    // The picture replaces the file of its name: when that is one of the inputs, the
    // text or the definition file would be lost, so the run ends first.
    currentFileName = &txt2pcx.pictureFileName;
    if (isStandardOutputName(txt2pcx.pictureFileName)) {
        if (!text.fromStandardInput && platform::namesStandardOutput(txt2pcx.textFileName))
            raiseFatalError(fileAccessDenied, "standard output is the text file " + txt2pcx.textFileName);
        if (platform::namesStandardOutput(txt2pcx.defFilePath))
            raiseFatalError(fileAccessDenied, "standard output is the definition file " + txt2pcx.defFilePath);
    } else {
        if (!text.fromStandardInput && platform::sameFile(txt2pcx.pictureFileName, txt2pcx.textFileName))
            raiseFatalError(fileAccessDenied, "the text and the picture are the same file");
        if (platform::sameFile(txt2pcx.pictureFileName, txt2pcx.defFilePath))
            raiseFatalError(fileAccessDenied, "the definition file and the picture are the same file");
    }
    openPicture(txt2pcx.picture, txt2pcx.pictureFileName, txt2pcx.textFileName, txt2pcx.image);
    txt2pcx.packer.setUp(font, txt2pcx.joinTable, txt2pcx.geometry.widthCells, txt2pcx.geometry.widthDots, letters);

    // A picture with no dots (cells 0 dots wide or high) is its header alone: every
    // scanline would be empty, so the stamping and packing, seconds on a wide canvas,
    // are left out. (A PNG of no dots was refused after the size report.)
    if (txt2pcx.geometry.widthDots != 0 && txt2pcx.geometry.heightDots != 0)
        renderText(text, txt2pcx.geometry, font, txt2pcx.ring, txt2pcx.packer, txt2pcx.picture, letters);
    // Written to during the second pass: the picture would be neither version.
    checkTextUnchanged(text);
    closeAndRelease(text);
    closePicture(txt2pcx.picture);
    return 0;
}

}  // namespace

// May be called any number of times in one process: however a run ends, it leaves no
// descriptor, no temporary file and no heap block behind. A failed run leaves the
// earlier picture as it was (a device or FIFO keeps what was written to it).
int runTxt2pcx(int argc, char** argv, Txt2pcxHost* host) {
    currentFileName = nullptr;
    fatalHint.clear();
    ioResult = 0;
    platform::installInterruptHandling();
    const std::vector<std::string> parameters = platform::commandParameters(argc, argv);
    int status = 0;
    {
        Txt2pcxState txt2pcx;
        try {
            if (host != nullptr) host->geometry = CanvasGeometry{};
            status = run(txt2pcx, parameters, argc > 0 ? argv[0] : nullptr, host);
        } catch (const FatalError& error) {
            if (fatalHint.empty()) fatalHint = hintFor(txt2pcx, error.code);
            status = reportFatalError(error.code);
        } catch (const std::bad_alloc&) {
            status = reportFatalError(outOfMemory);
        }
    }
    // currentFileName named a text of the record.
    currentFileName = nullptr;
    std::string().swap(fatalHint);
    platform::forgetStartDirectory();
    platform::consoleEndRun();
    return status;
}
