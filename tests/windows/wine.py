"""Running Windows programs under Wine for the tests: a Wine prefix of the test's own in
a temporary folder, drive letters mapped onto folders, and Windows names for host paths."""
import os
import shutil
import subprocess
import tempfile


def windows_path(path):
    """The name of a host path on drive Z:, which Wine maps onto the host's root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WinePrefix:
    """A fresh Wine prefix: created when the object is (about 6 s), removed by close()."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="txt2pcx-wine-")
        self.env = dict(os.environ,
                        WINEPREFIX=os.path.join(self.folder, "prefix"),
                        WINEDEBUG="-all",
                        # No Mono or Gecko installer, no window, names in UTF-8.
                        WINEDLLOVERRIDES="mscoree,mshtml=",
                        DISPLAY="",
                        LC_ALL="C.UTF-8")
        # One server for the prefix's whole life. Started here, with no pipe of ours
        # open: a server that a run starts itself holds that run's output pipes open for
        # as long as it lingers, and every run would wait for it. It also outlives the
        # gaps between runs, where a server of its own would end and a run could meet it
        # ending. The server needs the prefix's folder to exist.
        os.makedirs(self.env["WINEPREFIX"])
        subprocess.Popen(["wineserver", "--persistent"], env=self.env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).wait(timeout=60)
        done = subprocess.run(["wineboot", "--init"], env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        if done.returncode != 0:
            raise RuntimeError("wineboot failed with status %d" % done.returncode)

    def dosdevice(self, letter):
        return os.path.join(self.env["WINEPREFIX"], "dosdevices", letter.lower() + ":")

    def map_drive(self, letter, folder):
        """Drive letter: becomes the folder."""
        self.unmap_drive(letter)
        os.symlink(os.path.abspath(folder), self.dosdevice(letter))

    def unmap_drive(self, letter):
        if os.path.lexists(self.dosdevice(letter)):
            os.remove(self.dosdevice(letter))

    def command(self, program, *parameters):
        return ["wine", program, *parameters]

    def popen(self, program, *parameters, cwd=None, **options):
        return subprocess.Popen(self.command(program, *parameters), cwd=cwd, env=self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                **options)

    def run(self, program, *parameters, cwd=None, timeout=120, input=None):
        """Runs a Windows program, with input on its standard input (none by default);
        returns (exit status, standard output, standard error)."""
        done = subprocess.run(self.command(program, *parameters), cwd=cwd, env=self.env, input=input,
                              stdin=subprocess.DEVNULL if input is None else None, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout)
        return done.returncode, done.stdout, done.stderr

    def run_in_shell(self, line, cwd=None, timeout=120):
        """Runs a line of Wine's command shell: 'cd /d Y:\\deep & ...' sets up drives and
        their current directories the way a user at the prompt would."""
        return self.run("cmd", "/c", line, cwd=cwd, timeout=timeout)

    def close(self):
        subprocess.run(["wineserver", "--kill"], env=self.env, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.folder, ignore_errors=True)
