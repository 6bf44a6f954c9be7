/* A DOS .COM program: one flat image loaded at offset 0x100 of its segment,
 * after the program segment prefix; the zero data follows it in memory, not
 * in the file, and start-up clears it. Linked as ELF, then copied out as the
 * bare image: ld's own binary output loses relocations against the unique
 * symbols of C++ inline variables. */
ENTRY(_start)
SECTIONS
{
	_psp = 0;
	. = 0x100;
	.text : { *(.start) *(.text .text.*) }
	.rodata : { *(.rodata .rodata.*) }
	.data : { *(.data .data.*) }
	.bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
	_end = .;
	/DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.init_array*) *(.fini_array*) }
}
