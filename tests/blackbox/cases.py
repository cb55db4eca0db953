"""A black-box script's cases, each its own ctest test so that one can be run alone and ctest -j
runs them side by side.

A script's cases are its top-level functions named case_<name>(checks). CMake finds them by
reading the script, without running it (a line starting "def case_<name>("), and makes each
the test blackbox.<script>.<name>, which runs the script with --case <name>; with no argument
the script runs every case in the order written. A unittest script ends with unittest_main()
instead: its cases are its test methods, blackbox.<script>.<Class>.test_<name>."""
import argparse
import sys
import traceback

# What a unittest case exits with when its one test was skipped (a package not installed);
# CMake tells ctest to count that as skipped, not passed.
SKIPPED = 77


def case_functions(namespace):
    """(name, function) of each case_ function in a script's globals, in the order written."""
    return [(key[len("case_"):], value) for key, value in namespace.items()
            if key.startswith("case_") and callable(value)]


def run_cases(checks, namespace, argv=None):
    """Runs the case named by --case, or every case, and ends with checks.finish(). A case that
    raises (a screen that never came) counts as one failure with its trace, and the next case
    still runs; a case that checked nothing is a failure too, for a test that cannot fail is no
    test."""
    cases = case_functions(namespace)
    parser = argparse.ArgumentParser(description=checks.name)
    parser.add_argument("--case", choices=[name for name, _ in cases],
                        help="run this case alone (default: every case)")
    chosen = parser.parse_args(sys.argv[1:] if argv is None else argv).case
    if chosen:
        cases = [(name, fn) for name, fn in cases if name == chosen]
        checks.name = f"{checks.name} [{chosen}]"
    for name, fn in cases:
        print(f"---- case {name}", flush=True)
        before = checks.passed + len(checks.failures)
        try:
            fn(checks)
        except Exception:  # noqa: BLE001 - reported as a failed check with its trace
            checks.check(False, f"{name}: stopped: " +
                         traceback.format_exc().strip().replace("\n", "\n    "))
        if checks.passed + len(checks.failures) == before:
            checks.check(False, f"{name}: the case checked nothing")
    checks.finish()


def unittest_main(argv=None):
    """unittest.main for a script whose cases are its test methods: --case Class.test_name runs
    that one test, and exits SKIPPED if it was skipped; no argument runs them all."""
    import unittest
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", help="Class.test_name: run this test alone (default: all)")
    known, rest = parser.parse_known_args(sys.argv[1:] if argv is None else argv)
    names = [known.case] if known.case else []
    program = unittest.main(module="__main__", argv=[sys.argv[0]] + rest + names, verbosity=2,
                            exit=False)
    result = program.result
    if not result.wasSuccessful():
        raise SystemExit(1)
    if known.case and result.testsRun and len(result.skipped) == result.testsRun:
        raise SystemExit(SKIPPED)
    raise SystemExit(0)
