"""What the module's tests share: the examples, and tessaly-sim run as a user would."""
import os
import subprocess
import unittest

EXAMPLES = os.environ.get("TESSALY_EXAMPLES", os.path.join(os.path.dirname(__file__), "../../examples"))
SIM = os.environ.get("TESSALY_SIM")


def example(name):
    return os.path.join(EXAMPLES, name)


def run_sim(test, *arguments):
    """tessaly-sim's (exit status, stdout, stderr); skips the test where it is not built."""
    if not SIM:
        test.skipTest("tessaly-sim is not built (TESSALY_BUILD_GUI=OFF)")
    done = subprocess.run([SIM, *arguments], capture_output=True, timeout=300)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def sim_message(test, *arguments):
    """The one message tessaly-sim gives for bad input, without its name; None where it is not built."""
    if not SIM:
        return None
    status, _, err = run_sim(test, *arguments)
    test.assertEqual(status, 2, err)
    lines = err.splitlines()
    test.assertEqual(len(lines), 1, err)
    test.assertTrue(lines[0].startswith("tessaly-sim: "), err)
    return lines[0][len("tessaly-sim: "):]


def main():
    unittest.main()
