#!/usr/bin/env python3
"""Writes a manual page from its template and the --help texts of the built program, so that
the page and --help cannot disagree.

usage: manpage.py TEMPLATE OUTPUT VERSION PROGRAM

In the template, @VERSION@ is the version, @USAGE@ the text of "PROGRAM --help", and
@GROUPS@ one subsection per group the overview lists, holding "PROGRAM GROUP --help".
"""
import os
import re
import subprocess
import sys


def help_text(program, *arguments):
    result = subprocess.run([program, *arguments, "--help"], capture_output=True, text=True)
    if result.returncode != 0 or not result.stdout.strip():
        sys.exit(f"manpage.py: {program} {' '.join(arguments)} --help failed: {result.stderr.strip()}")
    return result.stdout


def roff_line(line):
    line = line.replace("\\", "\\e")
    line = re.sub(r"(?<![\w-])-", r"\\-", line)  # option dashes, not hyphens inside words
    return "\\&" + line if line.startswith((".", "'")) else line


def preformatted(text):
    return ".nf\n" + "\n".join(roff_line(line) for line in text.rstrip("\n").split("\n")) + "\n.fi"


def groups(program, overview):
    listing = overview.split("Groups:\n", 1)[1].split("\n\n", 1)[0]
    sections = []
    for line in listing.split("\n"):
        name, _, summary = line.strip().partition(" ")
        sections.append(f".SS {name}\n{roff_line(summary.strip())}\n.PP\n" + preformatted(help_text(program, name)))
    return "\n".join(sections)


def main():
    template_path, output_path, version, program = sys.argv[1:]
    with open(template_path, encoding="utf-8") as template:
        page = template.read()
    overview = help_text(program)
    page = page.replace("@VERSION@", version).replace("@USAGE@", preformatted(overview))
    if "@GROUPS@" in page:
        page = page.replace("@GROUPS@", groups(program, overview))
    with open(output_path + ".part", "w", encoding="utf-8") as output:
        output.write(page)
    os.replace(output_path + ".part", output_path)


main()
