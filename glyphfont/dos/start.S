// Start-up code of the DOS .COM programs: DOS loads the file at offset 100h of one
// segment with CS = DS = ES = SS and SP at the top of that segment.
    .code16
    .section .startup, "ax"
    .globl _start
_start:
    cld
    // The compiled code addresses the stack with 32-bit registers: ESP's upper
    // half must be zero.
    movzwl %sp, %esp
    // The program's zero-initialised data is not in the file.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll main
    // The low byte of main's result is the exit status (errorlevel).
    movb $0x4c, %ah
    int $0x21
