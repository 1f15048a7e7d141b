#!/usr/bin/env python3
"""Runs the command examples of the given Markdown pages against the simulated
sensor and fails when one does not work as written.

A fenced block (no language, sh, shell, console) is an example when a line of
it starts with "$ " (a transcript: the lines after a command are its output)
or with one of the programs. The comment right above a block can say
  <!-- docs-test: skip (why) -->          the block needs what a test has not
  <!-- docs-test: output of COMMAND -->   the block is what COMMAND prints
The programs are copies in a folder of their own, so that their log, journal
and settings file never meet the build's. A port a command names is the
simulator's: a COMn through section "Ports" of that settings file (a fresh
sensor at the command's --addr, else 1), a device path through what the page's
own krt-n56-sim printed. Output is compared line by line, whole; "..." stands
for any lines, a time stamp for any time, "^C" for Ctrl+C at that point.
Exit status 0 is expected unless the page prints it ("; echo $?").
krt-n56-cli.exe is the same program: the Windows examples run on this build.
"""

import argparse
import os
import queue
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SHELL_LANGS = {"", "sh", "shell", "console", "bash"}
MARKER = re.compile(r"<!--\s*docs-test:\s*(.*?)\s*-->")
FENCE = re.compile(r"^```(\S*)\s*$")
CLI_NAMES = {"krt-n56-cli", "krt-n56-cli.exe"}
SIM_NAME = "krt-n56-sim"
# A synopsis, not an example: a placeholder (NAME, COMMAND, [VALUE]).
PLACEHOLDER = re.compile(r"^(\[.*|.*\]|[A-Z]+)$")
STAMP = re.compile(r"\d{4}-\d\d-\d\d[T ]\d\d:\d\d:\d\d(\.\d{3})?")
COMMAND_TIMEOUT_S = 60


class Failure(Exception):
    pass


class Example:
    def __init__(self, page, line, lines, marker):
        self.page, self.line, self.lines, self.marker = page, line, lines, marker

    def where(self):
        return f"{self.page}:{self.line}"


def read_examples(path, name):
    """Every shell block of the page with the marker above it."""
    examples, marker, block, lang, start = [], None, None, "", 0
    with open(path, encoding="utf-8") as page:
        for number, text in enumerate(page.read().splitlines(), 1):
            fence = FENCE.match(text)
            if block is None and fence:
                block, lang, start = [], fence.group(1), number
            elif block is not None and text.startswith("```"):
                if lang in SHELL_LANGS:
                    examples.append(Example(name, start, block, marker))
                block, marker = None, None
            elif block is not None:
                block.append(text)
            elif MARKER.search(text):
                marker = MARKER.search(text).group(1)
            elif text.strip():
                marker = None
    return examples


def program_of(command):
    words = shlex.split(command)
    return os.path.basename(words[0]) if words else ""


def is_synopsis(command):
    """Placeholders, or alternatives ("--help | --version"; a pipe is an example)."""
    words = shlex.split(command)[1:]
    return any(PLACEHOLDER.match(word) for word in words) or any(
        word == "|" and after.startswith("-") for word, after in zip(words, words[1:]))


def is_example(example):
    """A block with a marker, a transcript or a command line; not a file's contents."""
    return example.marker is not None or any(
        t.startswith(("$ ", "sudo ", "scripts/")) or program_of(t) in CLI_NAMES | {SIM_NAME}
        for t in example.lines)


def option(words, name, default):
    for i, word in enumerate(words):
        if word == name and i + 1 < len(words):
            return words[i + 1]
        if word.startswith(name + "="):
            return word[len(name) + 1:]
    return default


class Reader:
    """The lines of a child's stdout and stderr together, as they come."""

    def __init__(self, child):
        self.lines = queue.Queue()
        threading.Thread(target=self._pump, args=(child.stdout,), daemon=True).start()

    def _pump(self, stream):
        for raw in stream:
            self.lines.put(raw.decode("utf-8", "replace").rstrip("\n"))
        self.lines.put(None)

    def take(self, count, deadline):
        got = []
        while len(got) < count:
            line = self.lines.get(timeout=max(0.1, deadline - time.monotonic()))
            if line is None:
                break
            got.append(line)
        return got

    def rest(self, deadline):
        got = []
        while True:
            line = self.lines.get(timeout=max(0.1, deadline - time.monotonic()))
            if line is None:
                return got
            got.append(line)


def line_pattern(text):
    """The page's line as a pattern: its time stamps stand for any time."""
    pattern, last = "", 0
    for stamp in STAMP.finditer(text):
        pattern += re.escape(text[last:stamp.start()]) + STAMP.pattern
        last = stamp.end()
    return pattern + re.escape(text[last:])


def matches(expected, actual):
    """Whole output against the page's, "..." standing for any lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(matches(expected[1:], actual[i:]) for i in range(len(actual) + 1))
    return (bool(actual) and re.fullmatch(line_pattern(expected[0]), actual[0]) is not None
            and matches(expected[1:], actual[1:]))


class Bench:
    """The copied programs, the settings file beside them and the sensors."""

    def __init__(self, folder, cli, sim):
        self.folder = folder
        self.bin = os.path.join(folder, "build", "bin")
        os.makedirs(self.bin)
        for program in (cli, sim):
            shutil.copy2(program, self.bin)
        os.symlink("krt-n56-cli", os.path.join(self.bin, "krt-n56-cli.exe"))
        self.env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ.get("PATH", ""))
        self.devices = {}  # the page's device name -> the simulator's
        self.sensors = []

    def start_sensor(self, command):
        """Starts a simulator; returns the device it serves."""
        child = subprocess.Popen(shlex.split(command), cwd=self.folder, env=self.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 start_new_session=True)
        self.sensors.append(child)
        try:
            first = Reader(child).take(1, time.monotonic() + 10)
        except queue.Empty:
            first = []
        if not first or not first[0].startswith("/"):
            raise Failure(f"{command}: no device named: {first}")
        return first[0]

    def stop_sensors(self, since=0):
        """Stops the simulators started since the given count; what went wrong."""
        problems = []
        for child in self.sensors[since:]:
            if child.poll() is None:
                child.terminate()
            try:
                if child.wait(timeout=10) != 0:
                    problems.append(f"{SIM_NAME} ended with {child.returncode}")
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
                problems.append(f"{SIM_NAME} did not end on SIGTERM")
        del self.sensors[since:]
        return problems

    def write_ports(self, ports):
        with open(os.path.join(self.bin, "krt-n56-setup.ini"), "w", encoding="utf-8") as ini:
            ini.write("[Ports]\n" + "".join(f"{k}={v}\n" for k, v in ports.items()))

    def run_cli(self, command, expected):
        """Runs one command line as the page gives it; returns what went wrong."""
        words = shlex.split(command)
        port = option(words, "--port", "COM1")
        since = len(self.sensors)
        if re.fullmatch(r"(?i)COM\d+", port):
            addr = option(words, "--addr", "0")
            sensor = self.start_sensor(f"{SIM_NAME} --addr {addr if addr != '0' else '1'}")
            self.write_ports({port.upper(): sensor})
        elif port in self.devices:
            command = command.replace(port, self.devices[port])
        else:
            return f"the port {port} is none the test can provide: mark the example skipped"
        problem = self._run(command, expected)
        return "; ".join(filter(None, [problem] + self.stop_sensors(since))) or None

    def _run(self, command, expected):
        deadline = time.monotonic() + COMMAND_TIMEOUT_S
        child = subprocess.Popen(["bash", "-c", command], cwd=self.folder, env=self.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, start_new_session=True)
        reader = Reader(child)
        got = []
        try:
            want = list(expected or [])
            for i, line in enumerate(want):
                if line.startswith("^C"):
                    got += reader.take(i - len(got), deadline)
                    signal_group(child, signal.SIGINT)
                    want[i] = line[2:]
            got += reader.rest(deadline)
            status = child.wait(timeout=max(0.1, deadline - time.monotonic()))
        except (queue.Empty, subprocess.TimeoutExpired):
            signal_group(child, signal.SIGKILL)
            child.wait()
            return f"did not end within {COMMAND_TIMEOUT_S} s; printed {got}"
        if status != 0:
            return f"exit status {status}; printed {got}"
        if expected is not None and not matches(want, got):
            return "printed\n    " + "\n    ".join(got) + "\n  not\n    " + "\n    ".join(expected)
        return None


def signal_group(child, number):
    """As the terminal does: to the command and whatever it started."""
    try:
        os.killpg(child.pid, number)
    except ProcessLookupError:
        pass  # it has ended already


def transcript(lines):
    """Commands of a "$ " block, each with the lines it printed."""
    steps = []
    for line in lines:
        if line.startswith("$ "):
            steps.append((line[2:], []))
        elif steps:
            steps[-1][1].append(line)
    return steps


def steps_of(example):
    """The commands of a block, each with what the page says it prints (None: not shown)."""
    if example.marker and example.marker.startswith("output of "):
        return [(example.marker[len("output of "):], example.lines)]
    if any(line.startswith("$ ") for line in example.lines):
        return transcript(example.lines)
    return [(line, None) for line in example.lines if line.strip()]


def check_example(bench, example, report):
    """Runs one block; returns the number of its failures."""
    if example.marker and example.marker.startswith("skip"):
        report(f"{example.where()}: skipped {example.marker[4:].strip()}")
        return 0
    failures = 0
    for command, printed in steps_of(example):
        program = program_of(command)
        if program in CLI_NAMES | {SIM_NAME} and is_synopsis(command):
            continue
        try:
            if program == SIM_NAME:
                device = bench.start_sensor(command)
                if printed:
                    bench.devices[printed[0]] = device
                problem = None
            elif program in CLI_NAMES:
                problem = bench.run_cli(command, printed)
            else:
                problem = "not a program of this tool: mark the example skipped, with the reason"
        except Failure as failure:
            problem = str(failure)
        report(f"{example.where()}: {'ok' if problem is None else 'FAILED'}: {command}"
               + ("" if problem is None else "\n  " + problem))
        failures += problem is not None
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--root", required=True, help="the folder the pages' names are under")
    parser.add_argument("pages", nargs="+")
    args = parser.parse_args()

    failures, ran = 0, 0
    with tempfile.TemporaryDirectory(prefix="krt-docs-") as folder:
        bench = Bench(folder, args.cli, args.sim)
        try:
            for page in args.pages:
                examples = read_examples(os.path.join(args.root, page), page)
                for example in filter(is_example, examples):
                    failures += check_example(bench, example, print)
                    ran += 1
                for problem in bench.stop_sensors():
                    print(f"{page}: {problem}")
                    failures += 1
                bench.devices = {}
        finally:
            bench.stop_sensors()
    if ran == 0:
        print("no example found")
        return 1
    print(f"{ran} examples, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
