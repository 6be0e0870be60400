"""vrk-new-plugin's words (kit/vrk_new_plugin.py): the records' stem of a class name is the name in
lower camel case without a run of two or more capitals at its end (the binding's rule, host/rows.h),
and the tables' list macro is the stem in capitals, a word at each capital."""
import unittest

import vrk_new_plugin

# (CLASS, the stem, the macro)
CASES = [
    ("ShelfBookVRK", "shelfBook", "SHELF_BOOK"),
    ("ShelfBookVR", "shelfBook", "SHELF_BOOK"),      # two capitals are a suffix
    ("ShelfBookV", "shelfBookV", "SHELF_BOOK_V"),    # one is not: it is the name's last word
    ("Library", "library", "LIBRARY"),
    ("Shelf2VRK", "shelf2", "SHELF2"),               # a digit ends a word as a small letter does
]


class StemTest(unittest.TestCase):
    def test_stem_and_macro_of_each_class_name(self):
        for class_name, stem, macro in CASES:
            with self.subTest(class_name):
                words = vrk_new_plugin.words("Library", class_name, "/kit", "1.2")
                self.assertEqual((words[b"STEM"], words[b"MACRO"]), (stem.encode(), macro.encode()))


if __name__ == "__main__":
    unittest.main()
