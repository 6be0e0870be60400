#!/usr/bin/env python3
"""Writes the 64-byte DOS stub that lld puts in front of every plugin's PE headers.

The stub is a whole DOS program in 64 bytes: a 32-byte header and a 32-byte load module whose
code ends the program with exit code 1 (`mov ax, 4C01h; int 21h`). lld writes the offset of the
PE headers into its last four bytes. Usage: dos_stub.py OUTPUT
"""
import struct
import sys

HEADER_PARAGRAPHS = 2          # 32 bytes of header; the load module is the 32 bytes after it
CODE_OFFSET = 8                # the code's place in the load module (file offset 0x28)
CODE = bytes([0xB8, 0x01, 0x4C,  # mov ax, 4C01h: terminate, exit code 1
              0xCD, 0x21])       # int 21h

header = struct.pack(
    "<2s13H",
    b"MZ",
    64,                 # bytes in the last 512-byte page: the whole stub
    1,                  # pages in the program
    0,                  # relocations
    HEADER_PARAGRAPHS,
    0x10,               # paragraphs needed beyond the load module: room for the stack
    0xFFFF,             # paragraphs wanted at most
    0, 0x100,           # SS:SP, relative to the load module
    0,                  # checksum
    CODE_OFFSET, 0,     # CS:IP, relative to the load module
    0x40,               # where a relocation table would start: marks a new-style executable
    0,                  # overlay number
)
stub = bytearray(64)
stub[:len(header)] = header
start = 16 * HEADER_PARAGRAPHS + CODE_OFFSET
stub[start:start + len(CODE)] = CODE

with open(sys.argv[1], "wb") as out:
    out.write(bytes(stub))
