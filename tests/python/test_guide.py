"""The guide's snippets run as they are written: each Python block of
docs/guide.md, on its own, in a folder holding the example document."""

import contextlib
import io
import os
import re
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
GUIDE = os.path.join(ROOT, "docs", "guide.md")
sys.path.insert(0, os.path.join(ROOT, "examples"))
import make_document  # noqa: E402


def blocks():
    """(section title, code) of every Python block, in order."""
    with open(GUIDE, encoding="utf-8") as fh:
        text = fh.read()
    out, section = [], ""
    for m in re.finditer(r"^## ([^\n]*)$|^```python\n(.*?)^```", text, re.M | re.S):
        if m.group(1):
            section = m.group(1)
        else:
            out.append((section, m.group(2)))
    return out


class Guide(unittest.TestCase):

    def test_every_snippet_runs(self):
        found = blocks()
        self.assertGreaterEqual(len(found), 10)
        here = os.getcwd()
        with tempfile.TemporaryDirectory(prefix="vemora-guide-") as folder:
            os.chdir(folder)
            try:
                make_document.build("example.psd")
                for number, (section, code) in enumerate(found, 1):
                    with self.subTest(section=section, block=number):
                        out = io.StringIO()
                        with contextlib.redirect_stdout(out):
                            exec(compile(code, "%s (block %d)" % (GUIDE, number), "exec"), {"__name__": "guide"})
                        self.assertTrue(out.getvalue(), "the snippet shows nothing")
            finally:
                os.chdir(here)

    def test_the_snippets_name_what_the_guide_links_to(self):
        # Each section of the contents list is a heading of the guide.
        with open(GUIDE, encoding="utf-8") as fh:
            text = fh.read()
        headings = {re.sub(r"[^\w\- ]", "", h).strip().lower().replace(" ", "-")
                    for h in re.findall(r"^## (.*)$", text, re.M)}
        for anchor in re.findall(r"^- \[[^\]]*\]\(#([^)]*)\)", text, re.M):
            self.assertIn(anchor, headings)


if __name__ == "__main__":
    unittest.main()
