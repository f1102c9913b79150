"""A small Linux machine for the glyphfont console tests: the Debian kernel from
/boot and an initramfs of busybox-static, glyphfont and the checker, booted in qemu.

The initramfs is a newc cpio archive written here, so that its device node needs no
mknod and no root."""

import glob
import os
import stat

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_PATH = "/usr/share/consolefonts/Uni2-VGA8.psf.gz"


def find_kernel():
    kernels = sorted(glob.glob("/boot/vmlinuz-*"))
    if not kernels:
        raise SystemExit("no kernel in /boot: install linux-image-amd64")
    return kernels[-1]


class Cpio:
    def __init__(self):
        self.data = bytearray()
        self.inode = 1

    def _entry(self, name, mode, content=b"", rdev=(0, 0)):
        name_bytes = name.encode() + b"\0"
        fields = [self.inode, mode, 0, 0, 1, 0, len(content), 0, 0, rdev[0], rdev[1],
                  len(name_bytes), 0]
        self.inode += 1
        self.data += b"070701" + b"".join(b"%08X" % f for f in fields) + name_bytes
        self.data += b"\0" * (-len(self.data) % 4)
        self.data += content
        self.data += b"\0" * (-len(self.data) % 4)

    def directory(self, name):
        self._entry(name, stat.S_IFDIR | 0o755)

    def file(self, name, path, mode=0o755):
        with open(path, "rb") as f:
            self._entry(name, stat.S_IFREG | mode, f.read())

    def char_device(self, name, major, minor):
        self._entry(name, stat.S_IFCHR | 0o600, rdev=(major, minor))

    def finish(self):
        self._entry("TRAILER!!!", 0)
        return bytes(self.data)


def build_initramfs(path, glyphfont, checker, extra_files=()):
    """extra_files: (name in the archive, path) pairs, e.g. a text to show."""
    archive = Cpio()
    for directory in ["bin", "dev", "proc", "sys", "tmp", "usr", "usr/share",
                      "usr/share/consolefonts"]:
        archive.directory(directory)
    archive.char_device("dev/console", 5, 1)
    archive.file("bin/busybox", "/bin/busybox")
    archive.file("bin/glyphfont", glyphfont)
    archive.file("bin/console_font_check", checker)
    archive.file(FONT_PATH.lstrip("/"), FONT_PATH, 0o644)
    archive.file("init", os.path.join(HERE, "initramfs_init.sh"))
    for name, source in extra_files:
        archive.file(name, source, 0o644)
    with open(path, "wb") as f:
        f.write(archive.finish())


def qemu_command(initramfs, extra_append="", extra=()):
    append = "console=tty0 console=ttyS0 quiet panic=-1 " + extra_append
    # KVM hangs on these machines: the test uses TCG.
    return ["qemu-system-x86_64", "-accel", "tcg", "-m", "256", "-nodefaults",
            "-vga", "std", "-display", "none", "-serial", "stdio", "-no-reboot",
            "-kernel", find_kernel(), "-initrd", initramfs, "-append", append.strip(),
            *extra]
