"""tessaly.simulate and tessaly.lines: an AB quartet's closed form, and
tessaly-sim's own output for the example files, number for number."""
import io
import math
import unittest

import numpy as np

import support
import tessaly

# Eigenvalues of a 4x4 matrix: positions agree with the closed form to rounding.
POSITION_TOLERANCE_HZ = 1e-7
INTENSITY_TOLERANCE = 1e-9  # relative

# (name, Δν in Hz, J in Hz) at 500 MHz: near first order, Δν ≈ J, strongly coupled.
AB_CASES = [
    ("weak", 200.0, 7.0),
    ("delta_equals_J", 10.0, 10.0),
    ("strong", 4.0, 12.0),
    ("negative_J", 30.0, -15.0),
]


def ab_system(delta_hz, j_hz):
    return tessaly.system({
        "frequency": 500,
        "spins": [{"label": "A", "shift": 2.0}, {"label": "B", "shift": 2.0 + delta_hz / 500}],
        "couplings": [{"between": ["A", "B"], "J": j_hz}]})


class ABQuartet(unittest.TestCase):
    """Lines at ν₀ ± D/2 ± J/2 with D = √(Δν² + J²); inner over outer 1+|J|/D : 1−|J|/D."""

    def test_positions_and_intensities(self):
        for name, delta, j in AB_CASES:
            with self.subTest(name):
                table = tessaly.lines(ab_system(delta, j))
                centre = 500 * 2.0 + delta / 2
                d = math.hypot(delta, j)
                expected = sorted(centre + s * d / 2 + t * abs(j) / 2 for s in (1, -1) for t in (1, -1))
                self.assertEqual(len(table), 4)
                np.testing.assert_allclose(np.sort(table["hz"]), expected, rtol=0, atol=POSITION_TOLERANCE_HZ)
                np.testing.assert_allclose(table["ppm"], table["hz"] / 500, rtol=1e-15)
                by_hz = table[np.argsort(table["hz"])]
                outer, inner = by_hz["intensity"][[0, 3]], by_hz["intensity"][[1, 2]]
                ratio = (1 + abs(j) / d) / (1 - abs(j) / d)
                np.testing.assert_allclose(inner / outer, [ratio, ratio], rtol=INTENSITY_TOLERANCE)
                self.assertEqual(table["percent"].max(), 100.0)

    def test_spectrum_peaks_at_the_lines(self):
        ppm, intensity = tessaly.simulate(ab_system(40.0, 10.0), ppm_range=(2.2, 1.8))
        strongest = ppm[np.argmax(intensity)]
        inner = sorted(tessaly.lines(ab_system(40.0, 10.0))["ppm"])[1:3]
        step = 12.0 / 65536
        self.assertLessEqual(min(abs(strongest - p) for p in inner), step)


class Arrays(unittest.TestCase):
    def test_points_set_the_abscissa(self):
        ppm, intensity = tessaly.simulate(tessaly.load(support.example("ab-quartet.json")), points=4096)
        self.assertEqual((ppm.dtype, len(ppm), len(intensity)), (np.float64, 4096, 4096))
        self.assertEqual(ppm[0], 0.0)
        self.assertAlmostEqual(ppm[1], 12.0 / 4096, delta=1e-18)

    def test_range_is_a_view_of_the_whole(self):
        system = tessaly.load(support.example("ab-quartet.json"))
        ppm, intensity = tessaly.simulate(system)
        part_ppm, part = tessaly.simulate(system, ppm_range=(1.2, 0.9))
        self.assertTrue(0.9 <= part_ppm[0] and part_ppm[-1] <= 1.2)
        self.assertFalse(part.flags["OWNDATA"])
        first = int(np.searchsorted(ppm, part_ppm[0]))
        np.testing.assert_array_equal(part, intensity[first:first + len(part)])


def csv_columns(text):
    rows = np.loadtxt(io.StringIO(text), delimiter=",", skiprows=1)
    return rows[:, 0], rows[:, 1]


class SameAsTessalySim(unittest.TestCase):
    """The example files through the module and through tessaly-sim: the window's
    path, the block path with groups and 19F, clusters, exchange, and a mixture."""

    FILES = ["ab-quartet.json", "seven-spins.json", "isoleucine.json", "4-fluorotoluene.json",
             "menthol-like.json", "dimethylformamide.json", "amino-mixture.json"]

    def test_spectra_are_identical(self):
        for name in self.FILES:
            with self.subTest(name):
                status, out, err = support.run_sim(self, support.example(name), "--csv", "-")
                self.assertEqual(status, 0, err)
                x, y = csv_columns(out)
                ppm, intensity = tessaly.simulate(tessaly.load(support.example(name)))
                np.testing.assert_array_equal(ppm, x)
                np.testing.assert_array_equal(intensity, y)

    def test_line_lists_are_identical(self):
        for name in ["ab-quartet.json", "seven-spins.json", "isoleucine.json", "4-fluorotoluene.json",
                     "amino-mixture.json"]:
            with self.subTest(name):
                status, out, err = support.run_sim(self, support.example(name), "--line-list")
                self.assertEqual(status, 0, err)
                rows = [line.split("\t") for line in out.splitlines()[1:]]
                table = tessaly.lines(tessaly.load(support.example(name)))
                self.assertEqual(len(table), len(rows))
                for line, (ppm, hz, percent, group, flip) in zip(table, rows):
                    self.assertEqual((f"{line['ppm']:.5f}", f"{line['hz']:.4f}", line["group"], line["flip"]),
                                     (ppm, hz, group, flip))
                    self.assertAlmostEqual(line["percent"], float(percent), delta=0.005)


if __name__ == "__main__":
    support.main()
