/*
 * Defines the one pending I/O result that the reading code shares.
 */
#include "io/io_result.h"

std::uint16_t ioResult = 0;
