"""vemoragen: generates both sides of the boundary from the API description.

    python3 -m vemoragen --api api --models interop/api --out <dir> [--list]

Writes into <dir>:
  gen/module/api.hpp, gen/module/<file>.cpp, gen/module/modules.cpp
  gen/interop/<file>_base.hpp, <file>_model.hpp, <file>.cpp
and, with --list, prints the generated files (one per line) without writing.
Files whose text did not change are left untouched, so builds stay
incremental.
"""

import argparse
import os
import sys

from .emit_generic import GenericEmitter
from .emit_interop import InteropEmitter, stem
from .emit_module import ModuleEmitter
from .model import DescriptionError
from .resolve import Api


def generate(api_root, models_root):
    api = Api(api_root)
    files = {}
    m = ModuleEmitter(api)
    files["gen/module/api.hpp"] = m.declarations()
    by_source = {}
    for t in api.types:
        by_source.setdefault(t.source, []).append(t)
    for source, types in sorted(by_source.items()):
        files["gen/module/%s.cpp" % stem(source)] = m.source_file(types)
    files["gen/module/modules.cpp"] = m.modules_file()
    files.update(InteropEmitter(api, models_root).files())
    files.update(GenericEmitter(api, os.path.join(api_root, "generic", "elements.api"), models_root).files())
    # Every type's member keys in binding order, for the tests that compare
    # what the module binds with what the interop layer exports.
    files["gen/keys.txt"] = "".join("%s %s %s\n" % (t.dotted, t.key, " ".join(t.binding_order)) for t in api.types)
    return api, files


def write(out_dir, files):
    for rel, text in files.items():
        path = os.path.join(out_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        try:
            with open(path, encoding="utf-8") as fh:
                if fh.read() == text:
                    continue
        except FileNotFoundError:
            pass
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(text)


def main(argv=None):
    ap = argparse.ArgumentParser(prog="vemoragen")
    ap.add_argument("--api", required=True, help="root of the API description")
    ap.add_argument("--models", required=True, help="root of the hand-written interop models")
    ap.add_argument("--out", required=True, help="output folder")
    ap.add_argument("--list", action="store_true", help="print the files that would be generated")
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
                                                 ", ".join(a.key for a in m.attempts)))
                for s, i in t.mixed:
                    print("  mixed %s: static %s; instance %s" % (s.python_name, ", ".join(a.key for a in s.attempts),
                                                               ", ".join(a.key for a in i.attempts)))
        return 0
    if args.list:
        for rel in sorted(files):
            print(os.path.join(args.out, rel))
        return 0
    write(args.out, files)
    return 0


if __name__ == "__main__":
    sys.exit(main())
