"""examples/python/read_card.py against the native build: for each example
card it must show the same 18 field lines as idcard (which the tool tests
hold against the scenarios), and give the tool's exit statuses.

    python3 python_example_test.py BIN_DIR EXAMPLE
"""
import os
import subprocess
import sys
import tempfile
import unittest

BIN, EXAMPLE = sys.argv[1], sys.argv[2]


def run(command, scenario, log):
    env = dict(os.environ, TERMB_SIM_SCENARIO=os.path.join(BIN, "scenarios", scenario),
               EL_LOG=log, PYTHONIOENCODING="utf-8")
    return subprocess.run(command, env=env, capture_output=True, timeout=60)


def field_lines(output):
    """The 18 lines that start with an index, trailing blanks dropped."""
    lines = [line.rstrip() for line in output.decode("utf-8").splitlines()]
    return [line for line in lines if line[:3].strip().isdigit()]


class ReadCardExample(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.log = os.path.join(self.dir.name, "example.log")

    def tearDown(self):
        self.dir.cleanup()

    def example(self, scenario):
        return run([sys.executable, EXAMPLE, BIN], scenario, self.log)

    def test_shows_the_fields_idcard_shows(self):
        for scenario in ["resident-card.json", "permanent-residence-card.json", "residence-permit.json"]:
            with self.subTest(scenario=scenario):
                example = self.example(scenario)
                tool = run([os.path.join(BIN, "idcard"), "read"], scenario, self.log)
                self.assertEqual(example.returncode, 0, example.stderr)
                self.assertEqual(tool.returncode, 0, tool.stderr)
                lines = field_lines(example.stdout)
                self.assertEqual(len(lines), 18, example.stdout)
                self.assertEqual(lines, field_lines(tool.stdout))
                self.assertIn(b"Photo: 102 x 126 pixels", example.stdout)
                self.assertIn(b"Fingerprint data: 1024 bytes", example.stdout)

    def test_exit_statuses(self):
        for scenario, status in [("empty-reader.json", 1), ("port-fails.json", 2)]:
            with self.subTest(scenario=scenario):
                result = self.example(scenario)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(result.stdout, b"")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
