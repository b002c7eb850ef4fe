"""examples/python/read_card.py against the native build: for each example
card it must show the same 18 field lines as idcard (which the tool tests
hold against the scenarios), and give the tool's exit statuses; with no
argument it finds the checkout's build, or says where it looked; a reader
of its output that has gone ends it quietly.

    python3 python_example_test.py BIN_DIR EXAMPLE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BIN, EXAMPLE = sys.argv[1], sys.argv[2]
# The package the example uses, from the checkout.
PACKAGE = os.path.join(os.path.dirname(EXAMPLE), "..", "..", "bindings", "python")


def run(command, scenario, log, **changes):
    env = dict(os.environ, TERMB_SIM_SCENARIO=os.path.join(BIN, "scenarios", scenario),
               EL_LOG=log, PYTHONIOENCODING="utf-8", PYTHONDONTWRITEBYTECODE="1")
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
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

    @unittest.skipUnless(os.path.samefile(os.path.dirname(BIN), os.path.join(
        os.path.dirname(EXAMPLE), "..", "..", "build", "native")), "not the checkout's build/native")
    def test_finds_the_checkouts_build_without_an_argument(self):
        example = run([sys.executable, EXAMPLE], "resident-card.json", self.log)
        self.assertEqual(example.returncode, 0, example.stderr)
        self.assertEqual(field_lines(example.stdout), field_lines(self.example("resident-card.json").stdout))

    def test_says_where_it_looked_when_the_library_is_nowhere(self):
        # The example and its package laid out as in the checkout, with no
        # library anywhere near.
        examples = os.path.join(self.dir.name, "examples", "python")
        os.makedirs(examples)
        alone = os.path.join(examples, "read_card.py")
        shutil.copy(EXAMPLE, alone)
        shutil.copytree(os.path.join(PACKAGE, "recogn"), os.path.join(self.dir.name, "bindings", "python", "recogn"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        result = run([sys.executable, alone], "resident-card.json", self.log, RECOGN_LIBRARY=None)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")
        message = result.stderr.decode("utf-8").splitlines()
        self.assertEqual(len(message), 1, message)
        self.assertIn("looked in " + os.path.join(self.dir.name, "bindings", "python", "recogn"), message[0])
        self.assertTrue(message[0].startswith("read_card.py: librecogn.so was not found"), message)

    def test_a_reader_of_the_output_that_has_gone(self):
        # Its read end closed before the example writes: every write fails.
        env = dict(os.environ, TERMB_SIM_SCENARIO=os.path.join(BIN, "scenarios", "resident-card.json"),
                   EL_LOG=self.log)
        example = subprocess.Popen([sys.executable, EXAMPLE, BIN], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=env)
        example.stdout.close()
        _, stderr = example.communicate(timeout=60)
        self.assertEqual((example.returncode, stderr), (0, b""))
        # And as a shell pipe does it.
        piped = subprocess.run(["sh", "-c", '"$0" "$1" "$2" | head -1', sys.executable, EXAMPLE, BIN], env=env,
                               capture_output=True, timeout=60)
        self.assertEqual((piped.stdout, piped.stderr), (b"Card type 1 (table A)\n", b""))

    def test_exit_statuses(self):
        for scenario, status in [("empty-reader.json", 1), ("port-fails.json", 2)]:
            with self.subTest(scenario=scenario):
                result = self.example(scenario)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(result.stdout, b"")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
