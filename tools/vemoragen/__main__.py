"""vemoragen: generates both sides of the boundary from the API description.

    python3 -m vemoragen --api api [--api more] --models interop/api --out <dir>
                         [--list] [--stamp <file>]

Writes into <dir>:
  gen/module/<area>/<type>.hpp     what other units use of a type
  gen/module/<file>.cpp            the module's code of a description file
  gen/module/generic/kind_<id>.*   one generic element kind; tables.cpp
  gen/module/modules.cpp           the module initialisers
  gen/interop/...                  the interop layer's side (one unit per
                                   description file and per element kind)
  gen/stubs/...                    the type stubs of the package vemora (.pyi)
  gen/reference/...                the Markdown reference, a page per submodule
and, with --list, prints the generated files (one per line) without writing.
Files whose text did not change are left untouched, so builds stay
incremental; --stamp names a file touched after every run, which the build
uses to know the generator has seen its inputs.
"""

import argparse
import os
import sys

from .emit_generic import GenericEmitter
from .emit_interop import InteropEmitter
from .emit_module import ModuleEmitter
from .emit_reference import ReferenceEmitter
from .emit_stubs import StubEmitter
from .model import DescriptionError
from .resolve import Api


def generate(api_roots, models_root):
    api = Api(api_roots)
    files = ModuleEmitter(api).files()
    files.update(InteropEmitter(api, models_root).files())
    files.update(GenericEmitter(api, os.path.join(api.root, "generic", "elements.api"), models_root).files())
    files.update(StubEmitter(api).files())
    files.update(ReferenceEmitter(api).files())
    # Every type's member keys in binding order, for the tests that compare
    # what the module binds with what the interop layer exports.
    files["gen/keys.txt"] = "".join("%s %s %s\n" % (t.dotted, t.key, " ".join(t.binding_order)) for t in api.types)
    return api, files


def write(out_dir, files):
    """Writes the files whose text changed; returns how many it wrote."""
    written = 0
    for rel, text in files.items():
        path = os.path.join(out_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        try:
            with open(path, encoding="utf-8") as fh:
                if fh.read() == text:
                    continue
        except FileNotFoundError:
            pass
        # Written beside and renamed, so an interrupted run leaves no half file.
        with open(path + ".tmp", "w", encoding="utf-8") as fh:
            fh.write(text)
        os.replace(path + ".tmp", path)
        written += 1
    return written


def touch(path):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "a", encoding="utf-8"):
        pass
    os.utime(path, None)


def main(argv=None):
    ap = argparse.ArgumentParser(prog="vemoragen")
    ap.add_argument("--api", required=True, action="append", help="root of the API description (repeatable)")
    ap.add_argument("--models", required=True, help="root of the hand-written interop models")
    ap.add_argument("--out", required=True, help="output folder")
    ap.add_argument("--list", action="store_true", help="print the files that would be generated")
    ap.add_argument("--stamp", metavar="FILE", help="touch FILE after writing")
    ap.add_argument("--dump", metavar="TYPE", help="print a type's member keys in binding order (or 'all')")
    args = ap.parse_args(argv)
    try:
        api, files = generate(args.api, args.models)
    except DescriptionError as e:
        print("vemoragen: %s" % e, file=sys.stderr)
        return 1
    if args.dump:
        for t in api.types:
            if args.dump in ("all", t.name):
                print("%s %s (%s) %d keys" % (t.kind, t.clr_name, t.key, len(t.binding_order)))
                for i, k in enumerate(t.binding_order, 1):
                    print("  %3d %s" % (i, k))
                for m in t.methods:
                    print("  method %s%s: %s" % (m.python_name, " (static)" if m.static else "",
                                                 ", ".join(("%s.%s" % (a.owner.name, a.key)) if a.inherited else
                                                           a.key for a in m.attempts)))
                for s, i in t.mixed:
                    print("  mixed %s: static %s; instance %s" % (s.python_name, ", ".join(a.key for a in s.attempts),
                                                               ", ".join(a.key for a in i.attempts)))
        return 0
    if args.list:
        for rel in sorted(files):
            print(os.path.join(args.out, rel))
        return 0
    write(args.out, files)
    if args.stamp:
        touch(args.stamp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
