import os

import pytest

from helpers import BIN, SCENARIOS

# Every test that does not say otherwise finds the library through the
# environment, as an installed package must.
os.environ["RECOGN_LIBRARY"] = BIN


@pytest.fixture
def scenario(monkeypatch):
    """Names the scenario the simulated SDK loads at the next InitIdCard."""

    def use(name):
        path = name if os.path.isabs(name) else os.path.join(SCENARIOS, name)
        monkeypatch.setenv("TERMB_SIM_SCENARIO", path)
        return path

    return use
