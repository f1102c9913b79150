// The spine of txt2pcx: names from the program's own path and the parameters, the move
// into the program's directory for the definition file, then the phases in order.
#include "driver.h"

#include <new>

#include "canvas_geometry.h"
#include "cell_font.h"
#include "console_output.h"
#include "console.h"
#include "directory.h"
#include "error_reporter.h"
#include "fatal_error.h"
#include "process.h"
#include "program_names.h"
#include "text_buffer.h"
#include "text_reader.h"

namespace {

// Everything the run knows, one record for the whole process.
struct Txt2pcxState {
    std::string startDir;
    std::string programName;
    std::string programDir;
    std::string defFileName;
    std::string textFileName;
    std::string pcxFileName;
    bool invert = false;
    CellFont font;
    CanvasGeometry geometry;
    TextReader text;
};

Txt2pcxState txt2pcx;

void changeDirectoryOrFail(const std::string& name) {
    ioResult = static_cast<std::uint16_t>(platform::changeDirectory(name));
    checkIoResult();
}

bool isOption(const std::string& parameter) {
    return parameter.size() == 2 && (parameter[1] == 'i' || parameter[1] == 'I');
}

// Parameters 3 and later. Returns false when a message ended the run. A parameter
// that begins with '/' and is longer than two characters is an absolute file name.
bool readOptionalParameters(const std::vector<std::string>& parameters) {
    for (std::size_t k = 2; k < parameters.size(); ++k) {
        const std::string& parameter = parameters[k];
        const bool optionForm = !parameter.empty() &&
                                (parameter[0] == '-' || (parameter[0] == '/' && parameter.size() <= 2));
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

int run(const std::vector<std::string>& parameters, const char* argv0) {
    txt2pcx.startDir = platform::currentDirectory();
    ProgramNames names = deriveProgramNames(platform::ownPath(argv0));
    txt2pcx.programName = std::move(names.programName);
    txt2pcx.programDir = std::move(names.programDir);
    txt2pcx.defFileName = std::move(names.defFileName);

    if (parameters.size() < 2) {
        writeLine("Syntax:");
        writeLine("  " + txt2pcx.programName + " infile.txt pcxfile.pcx [deffile.def] [/i]");
        flushOutput();
        return 0;
    }
    txt2pcx.textFileName = withDefaultExtension(parameters[0], ".txt");
    txt2pcx.pcxFileName = withDefaultExtension(parameters[1], ".pcx");

    currentFileName = &txt2pcx.programDir;
    changeDirectoryOrFail(txt2pcx.programDir);
    currentFileName = nullptr;
    if (!readOptionalParameters(parameters)) {
        flushOutput();
        return 0;
    }

    // A relative definition file is looked up in the program's directory.
    currentFileName = &txt2pcx.defFileName;
    loadCellFont(txt2pcx.defFileName, txt2pcx.invert, txt2pcx.font);

    currentFileName = &txt2pcx.startDir;
    changeDirectoryOrFail(txt2pcx.startDir);

    currentFileName = &txt2pcx.textFileName;
    TextReader& text = txt2pcx.text;
    text.name = txt2pcx.textFileName;
    attachTextBuffer(text, textBufferSize);
    text.open();
    checkIoResult();

    measureText(text, txt2pcx.geometry);
    computeCanvasGeometry(txt2pcx.font, txt2pcx.geometry);
    printSizeReport(txt2pcx.geometry, txt2pcx.font);

    // -- the drawing pass: band ring, join table, PCX file, second pass --

    return 0;
}

}  // namespace

int runTxt2pcx(int argc, char** argv) {
    currentFileName = nullptr;
    ioResult = 0;
    txt2pcx = Txt2pcxState{};
    platform::installInterruptHandling();
    // The shell has already split the command line: a quoted name with blanks stays
    // one parameter.
    const std::vector<std::string> parameters(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        return run(parameters, argc > 0 ? argv[0] : nullptr);
    } catch (const FatalError& error) {
        return reportFatalError(error.code);
    } catch (const std::bad_alloc&) {
        return reportFatalError(203);
    }
}
