"""The Python session of the user guide runs as written: its code blocks one after the other in
one namespace, in a folder holding the TESS light curve it reads, each printing exactly the
output block that follows it, and the figure it saves is a picture."""

import contextlib
import io
import os
import re
import subprocess

import pytest

from conftest import SOURCE

MANUAL = SOURCE / "docs" / "manual.md"
WRITER = os.environ.get("QEL_WRITE_FITS", str(SOURCE / "build" / "tests" / "write_eclipsing_fits"))


def session_blocks():
    """The chapter's (code, expected output) pairs; a code block without an output block after
    it prints nothing."""
    text = MANUAL.read_text(encoding="utf-8")
    chapter = text[text.index("\n## Python\n"):]
    following = re.search(r"\n## (?!#)", chapter[1:])
    chapter = chapter[: following.start() + 1] if following else chapter
    blocks = re.findall(r"```(python|text)\n(.*?)```", chapter, flags=re.S)
    pairs = []
    for kind, body in blocks:
        if kind == "python":
            pairs.append([body, ""])
        else:
            assert pairs and pairs[-1][1] == "", "an output block must follow a code block"
            pairs[-1][1] = body
    return pairs


def test_the_python_session_of_the_manual_runs_as_written(tmp_path, monkeypatch):
    pairs = session_blocks()
    assert len(pairs) >= 4
    subprocess.run([WRITER, str(tmp_path / "tess_lc.fits")], check=True)
    monkeypatch.chdir(tmp_path)
    namespace = {"__name__": "__manual__"}
    for code, expected in pairs:
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            exec(compile(code, str(MANUAL), "exec"), namespace)
        assert out.getvalue() == expected, "the block\n%s\nprinted\n%s" % (code, out.getvalue())
    with open(tmp_path / "phases.png", "rb") as picture:
        assert picture.read(8) == b"\x89PNG\r\n\x1a\n"
