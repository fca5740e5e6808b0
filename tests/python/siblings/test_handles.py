import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


class HandleHolders(unittest.TestCase):
    def run_cases(self, name):
        result = subprocess.run([sys.executable, "-m", "unittest", "handle_cases." + name], cwd=HERE,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_with_the_wrapper_library_loaded(self):
        self.run_cases("WithBridge")

    def test_without_the_wrapper_library(self):
        self.run_cases("WithoutBridge")

    def test_with_the_release_member_missing(self):
        self.run_cases("MissingReleaseMember")


if __name__ == "__main__":
    unittest.main()
