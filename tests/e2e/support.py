"""Shared pieces of the end-to-end tests: the binary under test, scratch folders, runs."""
import fcntl
import os
import platform
import shutil
import signal
import subprocess
import tempfile
import threading
import time

TXT2PCX = os.environ.get("TXT2PCX", "")
SOURCE_DIR = os.environ.get("PROJECT_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

# The demo font of the definition file format: '-' and '|' with cells that overlap.
DEMO_FONT = (b"; demo font\r\n% 2 1\r\n#45 -1 1 0 0  1 1 1\r\n#124 0 0 -1 1\r\n2 2 2\r\n"
             b"'   '\r\n'   '\r\n> 0\r\n'***'\r\n> 1 -4 0\r\n' * '\r\n'*'\r\n> 2 0\r\n")

# The definition files that ship with the program.
DEFINITION_FILES = [os.path.join(SOURCE_DIR, "txt2pcx", name) for name in ("txt2pcx.def", "square.def", "term.def", "screen.def")]


def as_nobody():
    """A command prefix that runs the program as nobody when the tests run as root."""
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else []


class SmallPictureRuns:
    """A test mixin: a scratch folder with a font of 2 by 2 dot cells ('-' is a full
    cell), the text t.txt and the size report of its picture."""

    def setUp(self):
        self.work = scratch(self)
        self.font = write(os.path.join(self.work, "f.def"),
                          b"#45 0 0 0 0 1\r\n'  '\r\n'  '\r\n> 0\r\n'##'\r\n'# '\r\n> 1 0\r\n")
        write(os.path.join(self.work, "t.txt"), b"--\r\n-\r\n")
        self.report = report(2, 2, 2, 2, 4, 4)

    def run_here(self, picture, program=TXT2PCX, prefix=(), text="t.txt", font=None):
        return run(*prefix, program, text, picture, font or self.font, cwd=self.work)

    def check_a_read_only_file_is_left_as_it_was(self, picture):
        """Run as an unprivileged user into picture, a file of others that it may not
        write: refused with 5, and the file keeps its bytes."""
        program = install_program(os.path.join(self.work, "bin"))
        locked = write(os.path.join(self.work, picture), b"keep me")
        os.chmod(locked, 0o444)
        self.assertEqual(self.run_here(picture, program=program, prefix=as_nobody()),
                         (5, self.report + b"Filename: '%s'. File access denied.\r\n" % picture.encode(), b""))
        self.assertEqual(read(locked), b"keep me")


def scratch(test):
    """A fresh folder removed when the test ends."""
    folder = tempfile.mkdtemp(prefix="txt2pcx-e2e-")
    os.chmod(folder, 0o755)
    test.addCleanup(shutil.rmtree, folder, True)
    return folder


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def remove_all_but(folder, keep):
    """Removes the files of folder whose names are not in keep."""
    for name in os.listdir(folder):
        if name not in keep:
            os.remove(os.path.join(folder, name))


def install_program(folder, name="txt2pcx", definition=None):
    """Copies the binary into folder under name, with its default definition file."""
    os.makedirs(folder, exist_ok=True)
    program = os.path.join(folder, name)
    shutil.copy(TXT2PCX, program)
    if definition is not None:
        base = name[:name.rfind(".")] + "." if "." in name else name + "."
        write(os.path.join(folder, base + "def"), definition)
    return program


def run(program, *parameters, cwd=None, stdout=subprocess.PIPE, preexec=None, timeout=120):
    """Runs the program; returns (exit status, standard output bytes, standard error bytes)."""
    done = subprocess.run([program, *parameters], cwd=cwd, stdout=stdout, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, preexec_fn=preexec, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def report(columns, lines, dot_width, dot_height, width_dots, height_dots):
    """The three size lines, byte for byte."""
    return (b"Ascii file size:%10d%10d     chars\r\n" % (columns, lines)
            + b"Charsize:       %10d%10d     dots\r\n" % (dot_width, dot_height)
            + b"PCX size:       %10d%10d     dots\r\n" % (width_dots, height_dots))


# The number of write(2) in /proc/PID/syscall.
WRITE_SYSCALL = {"x86_64": "1", "aarch64": "64"}.get(platform.machine(), "1")


def waits_writing_standard_output(pid):
    """True while the process is blocked in a write to its standard output."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            fields = f.read().split()
    except OSError:
        return False
    return fields[:2] == [WRITE_SYSCALL, "0x1"]


def run_with_text_changed(test, command, cwd, text_path, second, timeout=60, by_rename=False):
    """Runs command, whose text file is text_path, and rewrites that file with second
    between the two passes (in place, or by_rename: a new file renamed over it, as an
    editor saves). The order is fixed by what the program does, not by timing:
    its standard output is a pipe filled to the brim beforehand, so the size report that
    ends the first pass waits in its write; once the program is seen waiting there, the
    file is rewritten and the pipe drained, and the second pass begins.
    Returns (exit status, standard output, standard error)."""
    reader, writer = os.pipe()
    os.set_blocking(writer, False)
    filled = 0
    try:
        while True:
            filled += os.write(writer, b"\0" * 4096)
    except BlockingIOError:
        pass
    os.set_blocking(writer, True)
    process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=writer,
                               stderr=subprocess.PIPE)
    os.close(writer)
    timer = threading.Timer(timeout, process.kill)
    timer.start()
    try:
        while not waits_writing_standard_output(process.pid):
            test.assertIsNone(process.poll(), "the program ended before its size report")
            time.sleep(0.001)
        if by_rename:
            os.replace(write(text_path + ".new", second), text_path)
        else:
            write(text_path, second)
        with os.fdopen(reader, "rb") as pipe:
            out = pipe.read()
        err = process.stderr.read()
        process.wait()
    finally:
        timer.cancel()
        process.kill()
        process.wait()
    return process.returncode, out[filled:], err


def run_with_font_held_back(path, font, start, meanwhile, timeout=60):
    """A run whose definition file path (written here with font) is held back by a
    write lease, so that the program's open of it waits: start() starts the run and
    returns the process; once the kernel reports the open (SIGIO to the lease's holder),
    the program is in its definition phase, in the program's directory, and
    meanwhile(process) changes what the test changes; then the lease goes and the open
    goes on. Returns (exit status, standard output, standard error)."""
    write(path, font)
    held = os.open(path, os.O_WRONLY)
    mask = signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGIO})
    try:
        fcntl.fcntl(held, fcntl.F_SETLEASE, fcntl.F_WRLCK)
        process = start()
        try:
            if signal.sigtimedwait({signal.SIGIO}, timeout) is None:
                raise AssertionError("the program did not open " + path)
            meanwhile(process)
            fcntl.fcntl(held, fcntl.F_SETLEASE, fcntl.F_UNLCK)
            os.close(held)
            held = None
            out, err = process.communicate(timeout=timeout)
        finally:
            process.kill()
            process.wait()
    finally:
        if held is not None:
            os.close(held)
        signal.pthread_sigmask(signal.SIG_SETMASK, mask)
    return process.returncode, out, err
