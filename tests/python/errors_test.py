"""Input that cannot be used raises ValueError with the message tessaly-sim gives."""
import os
import tempfile
import unittest

import tessaly

import support

AB = {"frequency": 500, "spins": [{"label": "A", "shift": 1.0}, {"label": "B", "shift": 1.1}],
      "couplings": [{"between": ["A", "B"], "J": 10.0}]}

# (name, file text): each breaks one rule of the file, or one limit of the simulation.
BAD_FILES = [
    ("malformed", '{"spins": [{"shift": 1.0}'),
    ("shift_out_of_range", '{"spins": [{"label": "A", "shift": 20000}]}'),
    ("unknown_field", '{"spins": [{"shift": 1.0}], "colour": "red"}'),
    ("unknown_label", '{"spins": [{"label": "A", "shift": 1.0}], '
                      '"couplings": [{"between": ["A", "Q"], "J": 1}]}'),
    ("too_many_spins", '{"spins": [' + ", ".join('{"shift": %g}' % (0.1 * k) for k in range(70)) + "]}"),
    ("mixture_shift_out_of_range", '{"molecules": [{"label": "a", "spins": [{"label": "A", "shift": 1.0}]}, '
                                   '{"label": "b", "spins": [{"label": "A", "shift": 20000}]}]}'),
    ("mixture_labels_repeated", '{"molecules": [{"label": "a", "spins": [{"shift": 1.0}]}, '
                                '{"label": "a", "spins": [{"shift": 2.0}]}]}'),
    ("mixture_molecule_too_large", '{"molecules": [{"label": "a", "spins": ['
                                   + ", ".join('{"shift": %g}' % (0.1 * k) for k in range(70)) + "]}]}"),
]


class Errors(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def check_message(self, raised, expected):
        """The text tessaly-sim gives, where it is built."""
        if expected is not None:
            self.assertEqual(str(raised.exception), expected)

    def test_bad_files_as_tessaly_sim_says(self):
        for name, text in BAD_FILES:
            with self.subTest(name):
                path = self.write(name + ".json", text)
                with self.assertRaises(ValueError) as raised:
                    tessaly.load(path)
                self.assertTrue(str(raised.exception).startswith(path))
                self.check_message(raised, support.sim_message(self, path, "--lines"))

    def test_missing_file_names_it(self):
        path = os.path.join(self.folder.name, "absent.json")
        with self.assertRaisesRegex(ValueError, "^" + path):
            tessaly.load(path)

    def test_a_dict_gives_the_reader_s_message_without_a_path(self):
        with self.assertRaisesRegex(ValueError, r"^spins\[0\]\.shift: "):
            tessaly.system({"spins": [{"shift": "one"}]})
        with self.assertRaisesRegex(ValueError, r'^molecules\[0\] "a": spins\[0\]\.shift: '):
            tessaly.system({"molecules": [{"label": "a", "spins": [{"shift": "one"}]}]})

    def test_measured_spectrum_as_tessaly_sim_says(self):
        path = self.write("hz.csv", "hz,intensity\n1,2\n2,3\n3,4\n")
        with self.assertRaises(ValueError) as raised:
            tessaly.read_spectrum(path)
        self.assertTrue(str(raised.exception).startswith(path))
        self.check_message(raised, support.sim_message(self, "convert", path, "--csv",
                                                       os.path.join(self.folder.name, "out.csv")))

    def test_fit_input_as_tessaly_sim_says(self):
        system = self.write("ab.json", tessaly.system(AB).json)
        measured = support.example("ab-measured.jdx")
        out = os.path.join(self.folder.name, "fitted.json")
        # (name, keyword arguments, tessaly-sim's options)
        cases = [
            ("unknown_name", {"vary": "A,C"}, ["--vary", "A,C"]),
            ("region_outside", {"regions": [(20.0, 21.0)]}, ["--region", "20:21"]),
            ("bad_loss", {"loss": "fast"}, ["--loss", "fast"]),
            ("bad_widths", {"widths": "all"}, ["--widths", "all"]),
        ]
        for name, arguments, options in cases:
            with self.subTest(name):
                with self.assertRaises(ValueError) as raised:
                    tessaly.fit(tessaly.load(system), measured, **arguments)
                expected = support.sim_message(self, "fit", system, "--measured", measured, "--out", out, *options)
                self.check_message(raised, expected and expected.removeprefix("--"))
                self.assertFalse(os.path.exists(out))

    def test_arguments_the_module_checks(self):
        system = tessaly.system(AB)
        with self.assertRaisesRegex(ValueError, "^points: 1000 is not a multiple of 1024"):
            tessaly.simulate(system, points=1000)
        with self.assertRaisesRegex(ValueError, "^ppm_range: 20 to 30 ppm holds no point"):
            tessaly.simulate(system, ppm_range=(20, 30))
        with self.assertRaisesRegex(ValueError, "no lines of its own"):
            tessaly.lines(tessaly.load(support.example("dimethylformamide.json")))
        with self.assertRaisesRegex(ValueError, "^spectrum: give a path"):
            tessaly.fit(system, (1, 2))
        with self.assertRaisesRegex(ValueError, "mixture of molecules is fitted with tessaly-sim fit"):
            tessaly.fit(tessaly.load(support.example("amino-mixture.json")), support.example("ab-measured.jdx"))


if __name__ == "__main__":
    support.main()
