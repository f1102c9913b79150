/* Linker script of the DOS .COM programs: one flat binary loaded at offset 100h,
   the start-up code first. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)
/* The command tail in the program segment prefix that DOS puts before the program. */
PROVIDE(pspCommandTail = 0x80);
SECTIONS
{
    . = 0x100;
    .text : { *(.startup) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
    /* There is nobody to run constructors: every table must be constant-initialised. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run in a .COM program")
    /* The program, its data and its stack share one 64 KB segment. */
    ASSERT(__bss_end < 0xF000, "the .COM program leaves too little room for its stack")
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
