# Shared helpers: the source tree's examples, and a check that a test leaves no model
# object and no handle behind.
import gc
import os
import pathlib

import pytest

import tavex
from tavex import _tavex

SOURCE = pathlib.Path(os.environ.get("TAVEX_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
EXAMPLES = SOURCE / "examples"


def live_counts():
    gc.collect()
    return _tavex.live_objects(), _tavex.live_handles()


FOURBAR = EXAMPLES / "fourbar.xml"


def readme_example():
    """The lines of the Python guide's first example (its first block that starts with an
    import)."""
    text = (SOURCE / "docs" / "python.md").read_text()
    blocks = text.split("```python\n")[1:]
    block = next(b for b in blocks if b.startswith("import"))
    return block[:block.index("```")].splitlines()


def fourbar():
    """The four-bar linkage, read afresh. (Not a fixture: pytest would hold the objects of
    fixtures until after the check that nothing is left behind.)"""
    return tavex.parse(FOURBAR)


@pytest.fixture(autouse=True)
def leaves_nothing_behind():
    """Every test gives back every object and handle it made (the fixtures' included)."""
    before = live_counts()
    yield
    assert live_counts() == before
