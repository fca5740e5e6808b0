"""Exported pieces and inherited attempts: an overloaded method of a class
tries its own attempts and, where the description says, the exported
attempts of the classes it derives from."""

import os
import shutil
import subprocess
import sysconfig
import tempfile
import unittest

from vemoragen.__main__ import generate, write
from vemoragen.emit_module import ModuleEmitter
from vemoragen.model import DescriptionError

from .test_description import api_from

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))

CHAIN = """
    namespace Vemora.PSD
    class Store
      id 11111111
      key 11111112
      method Save ()
      method Save (stream: stream) export
      method Save (file_path: str) export
      method Save (file_path: str, over_write: bool) export
      method Flush ()
    class Picture : Store
      id 22222222
      key 22222223
      method Save (file_path: str, scale: double) export
      method Save (stream: stream, scale: double)
      inherit Store.Save 001
      inherit Store.Save 002
      method Resize (width: int32, height: int32) export
      method Resize (width: int32, height: int32, quality: int32)
    class Photo : Picture
      id 33333333
      key 33333334
      method Save (stream: stream, scale: double, quality: int32)
      inherit Picture.Save 000
      inherit Store.Save 003
      method Resize (width: int32, height: int32, smooth: bool)
      inherit Picture.Resize 000
"""


def names(method, emitter, t):
    return [emitter.attempt_name(t, a) for a in method.attempts]


class InheritedAttemptsTest(unittest.TestCase):

    def setUp(self):
        self.api = api_from({"c.api": CHAIN})
        # The element kinds of the typed collections: the project's own.
        os.makedirs(os.path.join(self.api.root, "generic"))
        shutil.copy(os.path.join(ROOT, "api", "generic", "elements.api"), os.path.join(self.api.root, "generic"))
        self.store, self.picture, self.photo = (self.api.find("Vemora.PSD." + n) for n in ("Store", "Picture", "Photo"))
        self.emitter = ModuleEmitter(self.api)

    def method(self, t, name):
        return next(m for m in t.methods if m.python_name == name)

    def test_attempt_order_keys_and_piece_names(self):
        save = self.method(self.photo, "save")
        self.assertEqual([(a.owner.name, a.key) for a in save.attempts],
                         [("Photo", "call_000_Save"), ("Picture", "call_000_Save"), ("Store", "call_003_Save")])
        self.assertEqual(names(save, self.emitter, self.photo),
                         ["wrpPy_htgn_33333333_Photo_000_save", "wrpPy_htgn_22222222_Picture_000_save",
                          "wrpPy_htgn_11111111_Store_002_save"])
        # Pieces count among the exported attempts; the other attempts of a
        # method with pieces are named by their key, so the names never meet.
        self.assertEqual(names(self.method(self.store, "save"), self.emitter, self.store),
                         ["wrpPy_htgn_11111111_Store_call_000_Save", "wrpPy_htgn_11111111_Store_000_save",
                          "wrpPy_htgn_11111111_Store_001_save", "wrpPy_htgn_11111111_Store_002_save"])
        self.assertEqual(names(self.method(self.picture, "save"), self.emitter, self.picture),
                         ["wrpPy_htgn_22222222_Picture_000_save", "wrpPy_htgn_22222222_Picture_call_001_Save",
                          "wrpPy_htgn_11111111_Store_000_save", "wrpPy_htgn_11111111_Store_001_save"])
        # A method without pieces keeps the usual names.
        self.assertEqual(self.emitter.attempt_name(self.store, self.method(self.store, "flush").attempts[0]),
                         "wrpPy_htgn_11111111_Store_000_flush")

    def test_inherited_attempts_bind_no_keys_of_their_own(self):
        self.assertEqual([k for k in self.photo.binding_order if not k.startswith("btp_")],
                         ["call_000_Save", "call_000_Resize"])
        self.assertEqual([k for k in self.picture.binding_order if not k.startswith("btp_")],
                         ["call_000_Save", "call_001_Save", "call_000_Resize", "call_001_Resize"])
        _, files = generate(self.api.root, os.path.join(ROOT, "interop", "api"))
        delegates = files["gen/interop/c.cpp"]
        self.assertNotIn("d_33333333_Photo_call_001_Save", delegates)
        self.assertIn("d_22222222_Picture_call_001_Save", delegates)

    def test_pieces_are_declared_in_their_header_and_defined_outside_the_unit(self):
        _, files = generate(self.api.root, os.path.join(ROOT, "interop", "api"))
        store_h = files["gen/module/store.hpp"]
        for n in ("000", "001", "002"):
            self.assertIn("PyObject* wrpPy_htgn_11111111_Store_%s_save(PyObject* self, PyObject* args, "
                          "PyObject* kwargs, PyObject** error_value);" % n, store_h)
        self.assertNotIn("call_000_Save", store_h)
        photo_h = files["gen/module/photo.hpp"]
        self.assertNotIn("wrpPy_htgn_", photo_h)  # Photo exports nothing
        unit = files["gen/module/c.cpp"]
        self.assertIn('#include "store.hpp"', unit)
        # The derived dispatcher lists the pieces with their parameters, in
        # attempt order, and the TypeError list counts them.
        dispatch = "\n".join(self.emitter.group_function(self.photo, self.method(self.photo, "save"), "f"))
        self.assertIn("{wrpPy_htgn_33333333_Photo_000_save, p0, 3}, {wrpPy_htgn_22222222_Picture_000_save, p1, 2}, "
                      "{wrpPy_htgn_11111111_Store_002_save, p2, 2}", dispatch)
        self.assertIn('{"over_write", PyShArgKind::kBool, nullptr}', dispatch)
        self.assertIn("overloads, 3);", dispatch)
        # A piece calls its owner's key on its owner's proxy.
        piece = unit[unit.index("PyObject* wrpPy_htgn_11111111_Store_000_save("):]
        piece = piece[:piece.index("\n}\n")]
        self.assertIn("PyHost_cs_11111111_Store::get_instance().call_001_Save(h, &a0)", piece)

    def test_errors(self):
        cases = [
            (CHAIN.replace("inherit Store.Save 001", "inherit Store.Save 000"), "Store.call_000_Save is not exported"),
            (CHAIN.replace("inherit Store.Save 001", "inherit Store.Save 009"), "has no attempt call_009_Save"),
            (CHAIN.replace("inherit Picture.Resize 000", "inherit Nothing.Resize 000"), "unknown type 'Nothing'"),
            (CHAIN.replace("inherit Store.Save 001", "inherit Photo.Save 000"), "does not derive from"),
            (CHAIN.replace("inherit Store.Save 001", "inherit Store.Save"), "expected 'inherit Type.Name NNN'"),
            (CHAIN.replace("method Flush ()", "static Flush () export"), "only instance attempts are exported"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(DescriptionError) as cm:
                    api_from({"c.api": text})
                self.assertIn(message, str(cm.exception))

    @unittest.skipUnless(os.environ.get("VEMORA_CXX"), "VEMORA_CXX names no compiler")
    def test_the_module_side_compiles(self):
        out = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, out)
        write(out, generate(self.api.root, os.path.join(ROOT, "interop", "api"))[1])
        includes = [os.path.join(ROOT, "runtime"), os.path.join(out, "gen", "module"), sysconfig.get_paths()["include"]]
        sources = [os.path.join(out, "gen", "module", f) for f in ("c.cpp", "modules.cpp")]
        result = subprocess.run([os.environ["VEMORA_CXX"], "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror"] +
                                ["-I" + i for i in includes] + sources, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
