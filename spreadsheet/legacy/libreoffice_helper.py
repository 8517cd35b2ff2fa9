"""Converts workbooks between the legacy binary format (.xls) and Office Open
XML (.xlsx) for the spreadsheet application, with one headless LibreOffice
that it starts once and drives through UNO for as long as it lives.

Usage: python3 -I libreoffice_helper.py SOFFICE_BIN PROFILE_URL PIPE_NAME

It speaks one line at a time on its standard input and output (a socket to
the application):
  first it answers "ready", or "error TEXT" and ends;
  "convert xlsx SOURCE_URL TARGET_URL" or "convert xls SOURCE_URL TARGET_URL"
  is answered by "ok" or "error TEXT".
The end of its input ends LibreOffice and the helper.  When the application
is gone (its end of the socket closed: it quit or died) and the helper has
not ended by itself after a grace period, because LibreOffice is stuck, the
helper kills its whole process group, LibreOffice included, so nothing
outlives the application.  LibreOffice also dies with the helper (its
parent-death signal).  LibreOffice's temporary files go to the folder "tmp"
of the profile, which the application removes with the profile.
"""
import os
import re
import select
import signal
import subprocess
import sys
import threading
import time

GRACE_SECONDS = 5
PDEATHSIG = "/usr/bin/setpriv"

# Import and export filters by the kind of file a conversion writes.
EXPORT_FILTERS = {"xlsx": "Calc Office Open XML", "xls": "MS Excel 97"}
IMPORT_FILTERS = {"xlsx": "MS Excel 97", "xls": "Calc Office Open XML"}

finished = threading.Event()
application_gone = threading.Event()


def reply(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def one_line(text):
    text = re.sub(r"\s+", " ", str(text)).strip()
    # UNO messages end in the source locations of LibreOffice's code.
    return re.sub(r" at \./\S+.*$", "", text) or "unknown error"


def watch_application():
    """Kills the process group when the application went away and the main
    loop did not end by itself in time (it may be stuck in LibreOffice)."""
    poller = select.poll()
    poller.register(0, select.POLLRDHUP)
    while not finished.is_set():
        events = poller.poll(1000)
        if any(flags & (select.POLLRDHUP | select.POLLHUP | select.POLLERR) for _, flags in events):
            break
    application_gone.set()
    if not finished.wait(GRACE_SECONDS):
        os.killpg(0, signal.SIGKILL)


def product_version(program_folder):
    """LibreOffice's version (major.minor) from its configuration, or None."""
    path = os.path.join(program_folder, "..", "share", "registry", "main.xcd")
    try:
        with open(path, encoding="utf-8") as xcd:
            match = re.search(r'oor:name="ooSetupVersion">\s*<value>([0-9.]+)</value>', xcd.read())
    except OSError:
        return None
    return match.group(1) if match else None


def seed_profile(profile_folder, version):
    """A profile that runs no macros, updates no links and, having seen this
    version before, skips the graphics self-tests of a first start (they
    take seconds)."""
    items = [
        ("/org.openoffice.Office.Common/Security/Scripting", "MacroSecurityLevel", "3"),
        ("/org.openoffice.Office.Common/Security/Scripting", "DisableMacrosExecution", "true"),
        ("/org.openoffice.Office.Calc/Content/Update", "Link", "1"),
    ]
    if version:
        items.append(("/org.openoffice.Setup/Product", "ooSetupLastVersion", version))
    user = os.path.join(profile_folder, "user")
    os.makedirs(user, mode=0o700, exist_ok=True)
    with open(os.path.join(user, "registrymodifications.xcu"), "w", encoding="utf-8") as xcu:
        xcu.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                  '<oor:items xmlns:oor="http://openoffice.org/2001/registry" '
                  'xmlns:xs="http://www.w3.org/2001/XMLSchema" '
                  'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n')
        for path, name, value in items:
            xcu.write(f'<item oor:path="{path}"><prop oor:name="{name}" oor:op="fuse">'
                      f'<value>{value}</value></prop></item>\n')
        xcu.write("</oor:items>\n")


class Office:
    """The one LibreOffice of this helper."""

    def __init__(self, soffice, profile_folder, profile_url, pipe_name):
        # LibreOffice's own temporary files (a folder lu*.tmp of each run)
        # go inside the profile, which goes with this helper's LibreOffice,
        # and never into the temporary folder of the user.
        temporary = os.path.join(profile_folder, "tmp")
        os.makedirs(temporary, mode=0o700, exist_ok=True)
        self.environment = dict(os.environ, TMPDIR=temporary)
        self.command = [soffice, "-env:UserInstallation=" + profile_url, "--headless", "--invisible",
                        "--nocrashreport", "--nodefault", "--nofirststartwizard", "--nologo",
                        "--norestore", "--nolockcheck"]
        if os.access(PDEATHSIG, os.X_OK):
            self.command = [PDEATHSIG, "--pdeathsig", "KILL", "--"] + self.command
        self.pipe_name = pipe_name
        self.process = None
        self.desktop = None

    def run(self, extra):
        return subprocess.Popen(self.command + extra, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=self.environment)

    def start(self, uno):
        # A new profile is set up by a first run that ends at once; the
        # serving run then needs no restart of its own.
        self.run(["--terminate_after_init"]).wait()
        self.process = self.run([f"--accept=pipe,name={self.pipe_name};urp;"])
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        address = f"uno:pipe,name={self.pipe_name};urp;StarOffice.ComponentContext"
        while True:
            try:
                context = resolver.resolve(address)
                break
            except Exception:  # not listening yet
                if application_gone.is_set():
                    raise RuntimeError("the application went away")
                code = self.process.poll()
                if code == 81:  # LibreOffice asks to be started again
                    self.process = self.run([f"--accept=pipe,name={self.pipe_name};urp;"])
                elif code is not None:
                    raise RuntimeError(f"LibreOffice ended while starting (exit code {code})")
                time.sleep(0.05)
        self.desktop = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", context)

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def stop(self):
        if self.process is not None and self.desktop is None:
            self.process.kill()  # still starting: nothing of it needs saving
        if self.desktop is not None and self.alive():
            try:
                self.desktop.terminate()
            except Exception:
                pass  # the bridge goes down with it
        if self.process is not None:
            try:
                self.process.wait(GRACE_SECONDS)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def properties(uno_module, **values):
    result = []
    for name, value in values.items():
        prop = uno_module.createUnoStruct("com.sun.star.beans.PropertyValue")
        prop.Name = name
        prop.Value = value
        result.append(prop)
    return tuple(result)


def convert(uno, office, kind, source, target):
    # Hidden and read-only; no macro runs and no link is updated, whatever
    # the workbook asks for.
    load = properties(uno, Hidden=True, ReadOnly=True, MacroExecutionMode=0, UpdateDocMode=0,
                      FilterName=IMPORT_FILTERS[kind])
    document = office.desktop.loadComponentFromURL(source, "_blank", 0, load)
    if document is None:
        raise RuntimeError("LibreOffice could not read the workbook")
    try:
        if not document.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
            raise RuntimeError("LibreOffice did not read the file as a workbook")
        document.storeToURL(target, properties(uno, FilterName=EXPORT_FILTERS[kind], Overwrite=True))
    finally:
        document.close(True)


def serve(uno, office):
    for line in sys.stdin:
        words = line.split()
        if len(words) != 4 or words[0] != "convert" or words[1] not in EXPORT_FILTERS:
            reply("error the request is not understood")
            continue
        try:
            convert(uno, office, words[1], words[2], words[3])
            reply("ok")
        except Exception as error:
            message = getattr(error, "Message", None) or str(error) or type(error).__name__
            if not office.alive():
                reply("error LibreOffice ended while converting: " + one_line(message))
                return 1
            reply("error " + one_line(message))
    return 0


def main():
    soffice, profile_url, pipe_name = sys.argv[1:4]
    threading.Thread(target=watch_application, daemon=True).start()
    try:
        import uno
    except ImportError:
        reply("error LibreOffice's Python bridge is not installed (Debian package python3-uno)")
        return 2
    program_folder = os.path.dirname(os.path.realpath(soffice))
    profile_folder = uno.fileUrlToSystemPath(profile_url)
    seed_profile(profile_folder, product_version(program_folder))
    office = Office(soffice, profile_folder, profile_url, pipe_name)
    try:
        try:
            office.start(uno)
        except Exception as error:
            reply("error " + one_line(getattr(error, "Message", None) or str(error)))
            return 1
        reply("ready")
        return serve(uno, office)
    finally:
        office.stop()
        finished.set()


if __name__ == "__main__":
    sys.exit(main())
