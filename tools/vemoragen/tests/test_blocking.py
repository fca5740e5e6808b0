"""Blocking attempts: the host proxy lets other Python threads run while
.NET works on one, and nothing else does."""

import unittest

from vemoragen.emit_module import ModuleEmitter
from vemoragen.model import DescriptionError

from .test_description import api_from

STORE = """
    namespace Vemora.PSD
    class Store
      id 11111111
      key 11111112
      method Save (file_path: str) blocking
      method Save (file_path: str, over_write: bool) export blocking
      method Save (stream: stream, level: int32) blocking export
      method Flush ()
      static Open (file_path: str) -> Store blocking
"""


class BlockingTest(unittest.TestCase):

    def test_words_in_either_order_and_only_marked_keys_unlock(self):
        api = api_from({"s.api": STORE})
        t = api.find("Vemora.PSD.Store")
        by_key = {a.key: a for a in t.own_attempts()}
        self.assertEqual({k for k, a in by_key.items() if a.blocking},
                         {"call_000_Save", "call_001_Save", "call_002_Save", "call_000_Open"})
        self.assertEqual({k for k, a in by_key.items() if a.exported}, {"call_001_Save", "call_002_Save"})
        proxy = ModuleEmitter(api).proxy_class(t).splitlines()
        wrappers = {line.split("(")[0].split()[-1]: line for line in proxy if " const { " in line}
        for key in ("call_000_Save", "call_001_Save", "call_002_Save", "call_000_Open"):
            self.assertIn("PyShAllowThreads unlocked; return m_%s(" % key, wrappers[key])
        for key in ("call_000_Flush", "btp_TypeOf", "btp_IsAssignable"):
            self.assertNotIn("PyShAllowThreads", wrappers[key])

    def test_attempts_reading_python_sequences_are_refused(self):
        for params in ("items: int32[]", "items: list", "items: collection"):
            with self.subTest(params=params):
                text = STORE.replace("method Flush ()", "method Fill (%s) blocking" % params)
                with self.assertRaisesRegex(DescriptionError, "a blocking attempt takes no list"):
                    api_from({"s.api": text})


if __name__ == "__main__":
    unittest.main()
