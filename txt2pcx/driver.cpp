// The spine of txt2pcx: names from the program's own path and the parameters, the move
// into the program's directory for the definition file, then the phases in order.
#include "driver.h"

#include <new>

#include "render/band_ring.h"
#include "command_options.h"
#include "io/text_hash.h"
#include "render/canvas_geometry.h"
#include "font/cell_font.h"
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
};

void changeDirectoryOrFail(const std::string& name) {
    ioResult = static_cast<std::uint16_t>(platform::changeDirectory(name));
    checkIoResult();
}

bool isOption(const std::string& parameter) {
    return parameter.size() == 2 && (parameter[1] == 'i' || parameter[1] == 'I');
}

// Parameters 3 and later. Returns false when a message ended the run. Where absolute
// paths begin with '/' (POSIX), a parameter that begins with '/' and is longer than
// two characters is a file name.
bool readOptionalParameters(Txt2pcxState& txt2pcx, const std::vector<std::string>& parameters) {
    for (std::size_t k = 2; k < parameters.size(); ++k) {
        const std::string& parameter = parameters[k];
        const bool optionForm =
            !parameter.empty() &&
            (parameter[0] == '-' ||
             (parameter[0] == '/' && (parameter.size() <= 2 || !platform::slashBeginsAbsolutePath)));
        if (!txt2pcx.invert && optionForm) {
            if (!isOption(parameter)) {
                writeLine("Parameter error.");
                return false;
            }
            txt2pcx.invert = true;
        } else if (k == 2) {
            txt2pcx.defFileName = withDefaultExtension(parameter, ".def");
        } else {
            writeLine("Too many parameters.");
            return false;
        }
    }
    return true;
}

// A line that refuses the command line, if there is one: printed, and false.
bool refuseLine(const std::string& line) {
    if (line.empty()) return true;
    writeLine(line);
    flushOutput();
    return false;
}

// The long options, taken out of parameters wherever they stand (command_options.h).
bool takeOptions(Txt2pcxState& txt2pcx, std::vector<std::string>& parameters) {
    return refuseLine(takeLongOptions(parameters, txt2pcx.options));
}

int run(Txt2pcxState& txt2pcx, std::vector<std::string> parameters, const char* argv0) {
    txt2pcx.startDir = platform::noteStartDirectory();
    ProgramNames names = deriveProgramNames(platform::ownPath(argv0), platform::directorySeparators);
    txt2pcx.programName = std::move(names.programName);
    txt2pcx.programDir = std::move(names.programDir);
    txt2pcx.defFileName = std::move(names.defFileName);
    if (!takeOptions(txt2pcx, parameters)) return optionErrorStatus;

    if (parameters.size() == 1 && parameters[0] == "--version") {
        writeLine("txt2pcx " TXT2PCX_VERSION);
        flushOutput();
        return 0;
    }
    if (parameters.size() < 2) {
        writeLine("Syntax:");
        writeLine("  " + txt2pcx.programName + " infile.txt pcxfile.pcx [deffile.def] [/i]");
        flushOutput();
        return 0;
    }
    txt2pcx.textFileName = withDefaultExtension(parameters[0], ".txt");
    txt2pcx.pictureFileName = withDefaultExtension(parameters[1], ".pcx");
    txt2pcx.picture.format = pictureFormatFor(txt2pcx.pictureFileName);
    if (!refuseLine(checkOptionsFor(txt2pcx.options, txt2pcx.picture.format))) return optionErrorStatus;

    currentFileName = &txt2pcx.programDir;
    changeDirectoryOrFail(txt2pcx.programDir);
    currentFileName = nullptr;
    if (!readOptionalParameters(txt2pcx, parameters)) {
        flushOutput();
        return 0;
    }

    // A relative definition file is looked up in the program's directory.
    currentFileName = &txt2pcx.defFileName;
    loadCellFont(txt2pcx.defFileName, txt2pcx.invert, txt2pcx.font);
    txt2pcx.defFilePath = platform::fullPath(txt2pcx.defFileName);

    currentFileName = &txt2pcx.startDir;
    ioResult = static_cast<std::uint16_t>(platform::returnToStartDirectory(txt2pcx.startDir));
    checkIoResult();

    currentFileName = &txt2pcx.textFileName;
    TextReader& text = txt2pcx.text;
    text.name = txt2pcx.textFileName;
    attachTextBuffer(text, textBufferSize);
    text.openText();
    copyUnlessRegular(text);  // a pipe could not be read a second time
    checkIoResult();

    measureText(text, txt2pcx.geometry);
    computeCanvasGeometry(txt2pcx.font, txt2pcx.geometry);
    printSizeReport(txt2pcx.geometry, txt2pcx.font);
    txt2pcx.image = describeImage(txt2pcx.geometry, txt2pcx.font);
    txt2pcx.image.look = pictureLook(txt2pcx.options, txt2pcx.image.inkDot, txt2pcx.invert);
    checkPictureSize(txt2pcx.picture.format, txt2pcx.image);

    // The drawing pass: band ring, join table, picture file, second pass.
    createBandRing(txt2pcx.ring, txt2pcx.geometry.widthCells, txt2pcx.font.extent);
    txt2pcx.joinTable.build(txt2pcx.font.dotWidth);
    text.rewind();
    checkIoResult();
    if (txt2pcx.picture.format == PictureFormat::svg) {
        txt2pcx.image.look.documentKey = svgDocumentKey(hashTextBytes(text), txt2pcx.font, txt2pcx.image.look);
        checkIoResult();
    }

    // Creating the picture file truncates it: when it is one of the inputs, the text
    // (still to be read) or the definition file would be lost, so the run ends first.
    currentFileName = &txt2pcx.pictureFileName;
    if (platform::sameFile(txt2pcx.pictureFileName, txt2pcx.textFileName) ||
        platform::sameFile(txt2pcx.pictureFileName, txt2pcx.defFilePath))
        raiseFatalError(fileAccessDenied);
    openPicture(txt2pcx.picture, txt2pcx.pictureFileName, txt2pcx.textFileName, txt2pcx.image);
    txt2pcx.packer.setUp(txt2pcx.font, txt2pcx.joinTable, txt2pcx.geometry.widthCells, txt2pcx.geometry.widthDots);

    // A picture with no dots (cells 0 dots wide or high) is its header alone: every
    // scanline would be empty, so the stamping and packing, seconds on a wide canvas,
    // are left out. (A PNG of no dots was refused after the size report.)
    if (txt2pcx.geometry.widthDots != 0 && txt2pcx.geometry.heightDots != 0)
        renderText(text, txt2pcx.geometry, txt2pcx.font, txt2pcx.ring, txt2pcx.packer, txt2pcx.picture);
    closeAndRelease(text);
    closePicture(txt2pcx.picture);
    return 0;
}

}  // namespace

// May be called any number of times in one process: however a run ends, it leaves no
// descriptor, no temporary file and no heap block behind. What it wrote stays, the
// partly written picture of a failed run too.
int runTxt2pcx(int argc, char** argv) {
    currentFileName = nullptr;
    ioResult = 0;
    platform::installInterruptHandling();
    const std::vector<std::string> parameters = platform::commandParameters(argc, argv);
    int status = 0;
    {
        Txt2pcxState txt2pcx;
        try {
            status = run(txt2pcx, parameters, argc > 0 ? argv[0] : nullptr);
        } catch (const FatalError& error) {
            status = reportFatalError(error.code);
        } catch (const std::bad_alloc&) {
            status = reportFatalError(outOfMemory);
        }
    }
    // currentFileName named a text of the record.
    currentFileName = nullptr;
    platform::forgetStartDirectory();
    platform::consoleEndRun();
    return status;
}
