// The exit statuses of the stops that are no FatalError: the command line asked for
// something the program does not do. None of them is a code of the message table, nor
// unknownPlatformError (99), nor 255 (an interrupted run), so a script can tell them
// from every failure of a file.
#pragma once

enum StopStatus : int {
    usageShown = 64,            // one parameter: the syntax lines
    parameterErrorStatus = 65,  // "Parameter error."
    tooManyParameters = 66,     // "Too many parameters."
    pictureNameRefused = 67,    // a picture form not written, or a folder
    optionRefused = 68,         // a long option unknown, without its value, or not for this picture
};
