"""tessaly.fit: tessaly-sim fit's numbers, and a fit stopped by Ctrl-C or by an
exception keeping its best point."""
import json
import os
import signal
import tempfile
import unittest

import numpy as np

import support
import tessaly

MEASURED = support.example("ab-measured.jdx")
REGIONS = [(0.9, 1.2)]


def without_date(fitted):
    fitted["fit"].pop("date")
    return fitted


class SameAsTessalySim(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def exchange_measured(self):
        """DMF's N-methyls at a rate of 40 s⁻¹, the example's start being 25."""
        truth = tessaly.load(support.example("dimethylformamide.json")).to_dict()
        truth["exchange"][0]["rate"] = 40
        with open(self.path("truth.json"), "w", encoding="utf-8") as f:
            json.dump(truth, f)
        status, _, err = support.run_sim(self, self.path("truth.json"), "--jcamp", self.path("dmf.jdx"))
        self.assertEqual(status, 0, err)
        return self.path("dmf.jdx")

    def test_fitted_file_is_identical(self):
        # (name, system, measured spectrum, region, keyword arguments, tessaly-sim's options)
        cases = [
            ("ab_quartet", "ab-quartet.json", lambda: MEASURED, "0.9:1.2", {}, []),
            ("exchange_rate", "dimethylformamide.json", self.exchange_measured, "2.7:3.2",
             {"vary": "rate:rotation", "fix": "width"}, ["--vary", "rate:rotation", "--fix", "width"]),
        ]
        for name, system, make_measured, region, arguments, options in cases:
            with self.subTest(name):
                measured, out = make_measured(), self.path(name + ".json")
                status, table, err = support.run_sim(self, "fit", support.example(system), "--measured", measured,
                                                     "--region", region, "--out", out, *options)
                self.assertEqual(status, 0, err)
                with open(out, encoding="utf-8") as f:
                    expected = without_date(json.load(f))
                regions = [tuple(float(x) for x in region.split(":"))]
                result = tessaly.fit(tessaly.load(support.example(system)), measured, regions=regions, **arguments)
                self.assertTrue(result.converged, result.verdict)
                self.assertEqual(without_date(result.system.to_dict()), expected)
                # The table's rows but the last, which holds the time.
                self.assertEqual(result.report.splitlines()[:-1], table.splitlines()[:-1])

    def test_read_spectrum_fits_as_its_file(self):
        system = tessaly.load(support.example("ab-quartet.json"))
        by_path = tessaly.fit(system, MEASURED, regions=REGIONS, fix="width", vary=["A", "B", "A-B"])
        by_arrays = tessaly.fit(system, tessaly.read_spectrum(MEASURED), regions=REGIONS, fix="width",
                                vary=["A", "B", "A-B"])
        self.assertEqual(by_arrays.values, by_path.values)
        self.assertEqual(by_arrays.errors, by_path.errors)
        self.assertNotIn("line width", by_path.values)


class Stopped(unittest.TestCase):
    """Stopped at the first iteration reported, so however fast the fit."""

    def check_best_point(self, raised):
        result = raised.exception.result
        self.assertIsInstance(result, tessaly.FitResult)
        self.assertFalse(result.converged)
        self.assertEqual(result.message, "cancelled")
        self.assertEqual(result.system.labels, ["A", "B"])
        self.assertTrue(np.isnan(result.errors["A"]))
        self.assertTrue(np.isfinite(result.values["A-B"]))

    def test_ctrl_c_raises_keyboard_interrupt_with_the_best_point(self):
        reports = []

        def interrupt(stage, iteration, cost):
            reports.append((stage, iteration, cost))
            if len(reports) == 1:
                os.kill(os.getpid(), signal.SIGINT)

        with self.assertRaises(KeyboardInterrupt) as raised:
            tessaly.fit(tessaly.load(support.example("ab-quartet.json")), MEASURED, regions=REGIONS,
                        progress=interrupt)
        self.assertEqual(len(reports), 1)
        self.check_best_point(raised)

    def test_an_exception_in_progress_stops_the_fit(self):
        class Enough(Exception):
            pass

        def stop(stage, iteration, cost):
            raise Enough()

        with self.assertRaises(Enough) as raised:
            tessaly.fit(tessaly.load(support.example("ab-quartet.json")), MEASURED, regions=REGIONS, progress=stop)
        self.check_best_point(raised)


if __name__ == "__main__":
    support.main()
