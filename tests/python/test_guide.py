"""The guide's snippets run as they are written: each Python block of
docs/guide.md and of the README, on its own, in a folder holding the
example document."""

import contextlib
import io
import os
import re
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
GUIDE = os.path.join(ROOT, "docs", "guide.md")
README = os.path.join(ROOT, "README.md")
sys.path.insert(0, os.path.join(ROOT, "examples"))
import make_document  # noqa: E402


def blocks(path):
    """(section title, code) of every Python block of a Markdown file, in
    order."""
    with open(path, encoding="utf-8") as fh:
        text = fh.read()
    out, section = [], ""
    for m in re.finditer(r"^## ([^\n]*)$|^```python\n(.*?)^```", text, re.M | re.S):
        if m.group(1):
            section = m.group(1)
        else:
            out.append((section, m.group(2)))
    return out


def promised(code):
    """What the snippet's print lines say they show, in the comment after
    them (`print(x)   # ['a', 'b']`), as patterns of one output line; an
    ellipsis stands for anything."""
    out = []
    for comment in re.findall(r"^[ \t]*print\(.*\)[ \t]+#[ \t]*(.+?)[ \t]*$", code, re.M):
        out.append("(?m)" + ".*".join(re.escape(part) for part in comment.split("...")))
    return out


class Guide(unittest.TestCase):

    def test_every_snippet_runs(self):
        found = [(GUIDE, s, c) for s, c in blocks(GUIDE)] + [(README, s, c) for s, c in blocks(README)]
        self.assertGreaterEqual(len(found), 11)
        here = os.getcwd()
        with tempfile.TemporaryDirectory(prefix="vemora-guide-") as folder:
            os.chdir(folder)
            try:
                make_document.build("example.psd")
                for number, (path, section, code) in enumerate(found, 1):
                    with self.subTest(file=os.path.basename(path), section=section, block=number):
                        out = io.StringIO()
                        with contextlib.redirect_stdout(out):
                            exec(compile(code, "%s (block %d)" % (path, number), "exec"), {"__name__": "guide"})
                        self.assertTrue(out.getvalue(), "the snippet shows nothing")
                        for expected in promised(code):
                            self.assertRegex(out.getvalue(), expected)
            finally:
                os.chdir(here)

    def test_the_snippets_name_what_the_guide_links_to(self):
        # Each section of the contents list is a heading of the guide.
        with open(GUIDE, encoding="utf-8") as fh:
            text = fh.read()
        headings = {re.sub(r"[^\w\- ]", "", h).strip().lower().replace(" ", "-")
                    for h in re.findall(r"^## (.*)$", text, re.M)}
        anchors = re.findall(r"^- \[[^\]]*\]\(#([^)]*)\)", text, re.M)
        for anchor in anchors:
            self.assertIn(anchor, headings)
        # ... and every section is in the list.
        self.assertEqual(sorted(headings), sorted(anchors))


if __name__ == "__main__":
    unittest.main()
