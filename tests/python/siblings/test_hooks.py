import importlib
import os
import unittest

SIBLINGS = ["tennic", "sketra", "mirvane", "baskel"]


class BundlerHooks(unittest.TestCase):
    def test_each_sibling_has_its_hook_folder_beside_its_file(self):
        for name in SIBLINGS:
            with self.subTest(module=name):
                module = importlib.import_module("vemora." + name)
                hook = os.path.join(os.path.dirname(module.__file__), name, "__pyinstaller",
                                    "hook-vemora.%s.py" % name)
                self.assertTrue(os.path.isfile(hook), hook)
                namespace = {}
                with open(hook) as text:
                    exec(compile(text.read(), hook, "exec"), namespace)
                for hidden in namespace["hiddenimports"]:
                    self.assertIsInstance(hidden, str)
                    importlib.import_module(hidden)


if __name__ == "__main__":
    unittest.main()
