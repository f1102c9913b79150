"""The Debian package on this machine: lintian accepts it, its Depends line covers every
library its programs load, `apt-get install ./txt2pcx_*.deb` installs it, txt2pcx
from PATH draws in a fresh folder with the installed definition files, the manual is
found, and `apt-get purge` leaves nothing behind, even after Python has compiled the
integrations (first in a scratch root with dpkg, then on this machine). The package is
purged again however the checks end.

Usage: test_deb.py PACKAGE.deb BUILD_DIR   (BUILD_DIR: the build the package came from,
whose txt2pcx draws the reference pictures)"""
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLE = os.path.join(SOURCE_DIR, "examples", "network.txt")
SYSTEM_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
APT = (["sudo"] if os.geteuid() != 0 else []) + ["apt-get", "-o", "DPkg::Lock::Timeout=900", "-y", "-q"]
# Runs of this test from several worktrees take turns: one installs, checks and purges
# before the next begins.
TURN_LOCK = "/tmp/txt2pcx-package-test.lock"


def project_version():
    text = open(os.path.join(SOURCE_DIR, "CMakeLists.txt")).read()
    return re.search(r"project\(txt2pcx VERSION (\S+)", text).group(1)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def output(*command, cwd=None, env=None):
    done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, stdin=subprocess.DEVNULL)
    check(done.returncode == 0, "%s: status %d\n%s%s" % (" ".join(command), done.returncode,
                                                         done.stdout.decode(errors="replace"),
                                                         done.stderr.decode(errors="replace")))
    return done.stdout


def apt(*arguments, cwd=None):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    output(*APT, *arguments, cwd=cwd, env=env)


def installed():
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "txt2pcx"], capture_output=True)
    return done.returncode == 0 and done.stdout.split()[-1:] != [b"not-installed"]


def check_lintian(deb):
    done = subprocess.run(["lintian", "--show-overrides", deb], capture_output=True,
                          stdin=subprocess.DEVNULL)
    report = done.stdout.decode()
    print(report, end="")
    findings = {line for line in report.splitlines() if line[:2] in ("E:", "W:")}
    check(done.returncode in (0, 2) and not findings,
          "lintian: status %d, %s" % (done.returncode, sorted(findings)))


def check_control(deb, version):
    check(os.path.basename(deb) == "txt2pcx_%s_amd64.deb" % version, "file name " + deb)
    fields = dict(zip(["Package", "Version", "Architecture"],
                      output("dpkg-deb", "-f", deb, "Package", "Version", "Architecture")
                      .decode().split("\n")))
    check(fields == {"Package": "Package: txt2pcx", "Version": "Version: " + version,
                     "Architecture": "Architecture: amd64"}, repr(fields))
    synopsis = output("dpkg-deb", "-f", deb, "Description").decode().split("\n")[0]
    check("PNG" in synopsis and "SVG" in synopsis and "PCX" in synopsis, "description " + repr(synopsis))
    # Every library that an ELF file of the package needs is in a package it depends on.
    depends = output("dpkg-deb", "-f", deb, "Depends").decode()
    named = {re.match(r"\s*([^\s(:]+)", alternative).group(1)
             for part in depends.split(",") for alternative in part.split("|")}
    with tempfile.TemporaryDirectory() as tree:
        output("dpkg-deb", "-x", deb, tree)
        for folder, _, names in os.walk(tree):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.islink(path) or open(path, "rb").read(4) != b"\x7fELF":
                    continue
                needed = re.findall(r"NEEDED\s+(\S+)", output("objdump", "-p", path).decode())
                for library in needed:
                    owner = owning_package(library)
                    check(owner in named, "%s needs %s from %s; Depends: %s"
                          % (path[len(tree):], library, owner, depends))


def owning_package(library):
    found = re.search(r"\s%s \(libc6,x86-64[^)]*\) => (\S+)" % re.escape(library),
                      output("ldconfig", "-p").decode())
    check(found is not None, library + ": not known to ldconfig")
    real = os.path.realpath(found.group(1))
    for candidate in (found.group(1), real, "/usr" + real, real.replace("/usr/", "/", 1)):
        done = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if done.returncode == 0:
            return done.stdout.split(":")[0]
    raise AssertionError(library + ": no package owns " + real)


def import_integrations(folder):
    """Imports the Python integrations as a build would, writing their byte code."""
    env = {key: value for key, value in os.environ.items() if key != "PYTHONDONTWRITEBYTECODE"}
    output("/usr/bin/python3", "-c", "import sys; sys.path.insert(0, %r); "
           "import txt2pcx_diagram, txt2pcx_markdown" % folder, env=env)
    check(os.path.isdir(os.path.join(folder, "__pycache__")), "no byte code written in " + folder)


def check_purge_in_scratch_root(deb):
    """dpkg installs the package into a scratch root (its maintainer scripts run there
    too, without chroot), Python compiles the integrations, and a purge leaves nothing
    behind. Needs no root."""
    with tempfile.TemporaryDirectory() as root:
        for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates"):
            os.makedirs(os.path.join(root, folder))
        open(os.path.join(root, "var/lib/dpkg/status"), "w").close()
        dpkg = ["dpkg", "--root=" + root, "--force-script-chrootless", "--force-depends",
                "--force-not-root", "--log=/dev/null"]
        output(*dpkg, "-i", deb)
        import_integrations(os.path.join(root, "usr/share/txt2pcx/integrations"))
        output(*dpkg, "--purge", "txt2pcx")
        left = sorted(os.path.relpath(os.path.join(folder, name), root)
                      for folder, folders, names in os.walk(os.path.join(root, "usr"))
                      for name in folders + names)
        check(left == [], "left in the scratch root after purge: %s" % left)


def check_installed(build_dir, version):
    env = dict(os.environ, PATH=SYSTEM_PATH)
    check(shutil.which("txt2pcx", path=SYSTEM_PATH) == "/usr/bin/txt2pcx", "txt2pcx not on PATH")
    check(output("txt2pcx", "--version", env=env) == b"txt2pcx %s\r\n" % version.encode(), "version")
    check(output("glyphfont", "--version", env=env) == b"glyphfont %s\n" % version.encode(), "version")
    # The pictures of the built program beside its definition files are the reference.
    with tempfile.TemporaryDirectory() as root:
        reference, work = os.path.join(root, "reference"), os.path.join(root, "fresh")
        for folder in (reference, work):
            os.makedirs(folder)
            shutil.copy(EXAMPLE, folder)
        for out, extra in [("network.pcx", []), ("square.pcx", ["square"])]:
            output(os.path.join(build_dir, "txt2pcx", "txt2pcx"), "network.txt", out, *extra, cwd=reference)
            output("txt2pcx", "network.txt", out, *extra, cwd=work, env=env)
            check(open(os.path.join(work, out), "rb").read() == open(os.path.join(reference, out), "rb").read(),
                  out + " differs from the build's")
        output("txt2pcx-mkdef", "--corners", "square", "/usr/share/consolefonts/Uni2-Terminus16.psf.gz",
               "txt2pcx.def", cwd=work, env=env)
        check(open(os.path.join(work, "txt2pcx.def"), "rb").read()
              == open("/usr/lib/txt2pcx/txt2pcx.def", "rb").read(), "txt2pcx-mkdef's txt2pcx.def")
        for name in ("term.def", "square.def", "screen.def"):
            check(os.path.exists("/usr/lib/txt2pcx/" + name), name + " not installed")
    for page, path in [(["txt2pcx"], "/usr/share/man/man1/txt2pcx.1.gz"),
                       (["glyphfont"], "/usr/share/man/man1/glyphfont.1.gz"),
                       (["txt2pcx-mkdef"], "/usr/share/man/man1/txt2pcx-mkdef.1.gz"),
                       (["5", "txt2pcx.def"], "/usr/share/man/man5/txt2pcx.def.5.gz")]:
        check(output("man", "-w", *page, env=env).decode() == path + "\n", "man -w " + " ".join(page))
    # The page formatted from its file: man keeps no formatted copy of a page named by its
    # path (/var/cache/man/cat1/), which would outlive the purge.
    footer = output("man", "-P", "cat", "-l", "/usr/share/man/man1/txt2pcx.1.gz",
                    env=dict(env, MANWIDTH="80")).decode().rstrip().split("\n")[-1]
    check(footer.startswith("txt2pcx " + version + " "), "manual footer " + repr(footer))


def main():
    deb, build_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    version = project_version()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))   # still purge when stopped
    check_lintian(deb)
    check_control(deb, version)
    check_purge_in_scratch_root(deb)
    turn = open(TURN_LOCK, "w")
    fcntl.flock(turn, fcntl.LOCK_EX)
    if installed():
        print("txt2pcx was installed before the test: purged first")
        apt("purge", "txt2pcx")
    paths = [line.split(" -> ")[0].split(None, 5)[5][1:].rstrip("/") or "/"
             for line in output("dpkg-deb", "-c", deb).decode().splitlines()]
    # What man may cache of the pages: formatted copies in /var/cache/man, which are no
    # file of the package and so would stay after the purge.
    cached = [os.path.join("/var/cache/man", "cat" + os.path.basename(page)[-4], os.path.basename(page))
              for page in paths if page.startswith("/usr/share/man/man") and page.endswith(".gz")]
    paths += cached
    there_before = {path for path in paths if os.path.lexists(path)}
    try:
        apt("install", "./" + os.path.basename(deb), cwd=os.path.dirname(deb))
        check(installed(), "not installed")
        check_installed(build_dir, version)
        import_integrations("/usr/share/txt2pcx/integrations")
    finally:
        apt("purge", "txt2pcx")
    check(not installed(), "still installed after purge")
    left = [path for path in paths if path not in there_before and os.path.lexists(path)]
    check(left == [], "left after purge: %s" % left)
    check(not os.path.lexists("/usr/share/doc/txt2pcx"), "/usr/share/doc/txt2pcx left")
    print("the package %s: lintian clean, installed, works from PATH, purged without a trace"
          % os.path.basename(deb))


if __name__ == "__main__":
    main()
