"""Shared pieces of the end-to-end tests: the binary under test, scratch folders, runs."""
import os
import shutil
import subprocess
import tempfile

TXT2PCX = os.environ.get("TXT2PCX", "")
SOURCE_DIR = os.environ.get("PROJECT_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

# The demo font of the definition file format: '-' and '|' with cells that overlap.
DEMO_FONT = (b"; demo font\r\n% 2 1\r\n#45 -1 1 0 0  1 1 1\r\n#124 0 0 -1 1\r\n2 2 2\r\n"
             b"'   '\r\n'   '\r\n> 0\r\n'***'\r\n> 1 -4 0\r\n' * '\r\n'*'\r\n> 2 0\r\n")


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
