// INT10LOG.COM LOGFILE PROGRAM [ARGUMENTS]: runs PROGRAM with interrupt 10h hooked
// and writes every video BIOS call it made to LOGFILE: a 16-bit record count, the
// program's exit status (or FFFFh if it could not be started), then per call 32
// bytes: AX, BX, CX, DX, BP, ES as they came in, the 16 bytes at ES:BP, 4 zeros.
// Ends with the program's exit status.
#include "tests/glyphfont/dos/dos_services.h"

namespace {

constexpr int maxRecords = 64;

struct ExecParameters {
    uint16_t environment;  // 0: a copy of ours
    uint16_t tailOffset, tailSegment;
    uint16_t fcb1Offset, fcb1Segment;
    uint16_t fcb2Offset, fcb2Segment;
};

}  // namespace

// The handler's data, reached through CS because DS belongs to the caller.
extern "C" {
struct LogFile {
    uint16_t count;
    uint16_t status;
    uint8_t records[maxRecords][32];
} logFile;
uint16_t oldInt10[2];  // offset, segment
uint16_t savedStackPointer, savedStackSegment;
void int10Logger();
}

// The resident part: records the registers and the 16 bytes at ES:BP, then goes on
// to the BIOS's own handler, which returns to the caller.
// (The compiler's own code is assembled as .code16gcc, with 32-bit calls; the
// handler is plain 16-bit code.)
asm(R"(
    .text
    .code16
int10Logger:
    pushfw
    pushw %ds
    pushw %es
    pushw %si
    pushw %di
    pushw %cx
    pushw %cs
    popw %ds
    movw logFile, %di
    cmpw $64, %di
    jae 1f
    incw logFile
    shlw $5, %di
    addw $logFile+4, %di
    movw %ax, 0(%di)
    movw %bx, 2(%di)
    movw %cx, 4(%di)
    movw %dx, 6(%di)
    movw %bp, 8(%di)
    movw %es, 10(%di)
    addw $12, %di
    pushw %es
    popw %ds
    pushw %cs
    popw %es
    movw %bp, %si
    movw $16, %cx
    cld
    rep movsb
1:
    popw %cx
    popw %di
    popw %si
    popw %es
    popw %ds
    popfw
    ljmp *%cs:oldInt10
    .code16gcc
)");

namespace {

void setInt10(uint16_t offset, uint16_t segment) {
    uint16_t ax = 0x2510, dx = offset;
    asm volatile(
        "pushw %%ds\n\t"
        "movw %2, %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        : "+a"(ax), "+d"(dx)
        : "r"(segment)
        : "cc", "memory");
}

void getInt10() {
    uint16_t ax = 0x3510, bx, es;
    asm volatile(
        "pushw %%es\n\t"
        "int $0x21\n\t"
        "movw %%es, %%cx\n\t"
        "popw %%es"
        : "+a"(ax), "=b"(bx), "=c"(es)
        :
        : "cc", "memory");
    oldInt10[0] = bx;
    oldInt10[1] = es;
}

// Runs the program (EXEC, AX = 4B00h); true if DOS started it. SS:SP are kept in
// our segment because DOS versions before 3 lose them across EXEC.
bool execute(const char* program, ExecParameters* parameters) {
    uint16_t ax = 0x4B00, bx = offsetOf(parameters), dx = offsetOf(program);
    bool failed;
    asm volatile(
        "pushw %%bp\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "movw %%sp, %%cs:savedStackPointer\n\t"
        "movw %%ss, %%cs:savedStackSegment\n\t"
        "int $0x21\n\t"
        "cli\n\t"
        "movw %%cs:savedStackSegment, %%ss\n\t"
        "movw %%cs:savedStackPointer, %%sp\n\t"
        "sti\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popw %%bp"
        : "+a"(ax), "+b"(bx), "+d"(dx), "=@ccc"(failed)
        :
        : "cx", "si", "di", "memory");
    return !failed;
}

}  // namespace

int main() {
    static char text[128];
    static char* words[2];
    if (commandWords(text, words, 2) != 2) return 254;

    // The child's command tail: the rest of ours after the program name.
    static uint8_t childTail[128];
    const char* rest = words[1];
    while (*rest) ++rest;
    const int restStart = static_cast<int>(rest - text);
    const int tailLength = pspCommandTail[0] > restStart ? pspCommandTail[0] - restStart : 0;
    childTail[0] = static_cast<uint8_t>(tailLength);
    for (int i = 0; i < tailLength; ++i) childTail[1 + i] = pspCommandTail[1 + restStart + i];
    childTail[1 + tailLength] = '\r';

    // A .COM owns all memory: give back what lies beyond our 64 KB segment.
    uint16_t ax = 0x4A00, bx = 0x1000;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cx", "dx", "si", "di", "cc", "memory");

    const uint16_t segment = dataSegment();
    static ExecParameters parameters;
    parameters = {0, offsetOf(childTail), segment, 0x5C, segment, 0x6C, segment};

    getInt10();
    setInt10(offsetOf(reinterpret_cast<const void*>(&int10Logger)), segment);
    const bool started = execute(words[1], &parameters);
    setInt10(oldInt10[0], oldInt10[1]);

    uint16_t status = 0xFFFF;
    if (started) {
        ax = 0x4D00;
        asm volatile("int $0x21" : "+a"(ax) : : "bx", "cx", "dx", "si", "di", "cc", "memory");
        status = ax & 0xFF;
    }
    logFile.status = status;
    const uint16_t size = static_cast<uint16_t>(4 + logFile.count * 32);
    if (!writeWholeFile(words[0], &logFile, size)) return 253;
    return started ? status : 255;
}
