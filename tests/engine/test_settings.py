"""The saved form and its progression field."""

import ast
import json
import math
import random

import pytest
import Sorvane

from fuzz import progressions

FIELD_VALUES = [
    ("37, 2", [37.0, 2.0]),
    ("[37,2]", [37.0, 2.0]),
    ("37", [37.0]),
    (2.5, [2.5]),
    ([37, "2", "x"], [37.0, 2.0]),
    ("37; 2", [37.0, 2.0]),
    ("37x, 2x", [37.0, 2.0]),
    ("37x , 2", [37.0, 2.0]),  # the blank goes before the x
    ("2\u00d7,3\u00d7", [2.0, 3.0]),
    ("37X;2", [37.0, 2.0]),
    ("37,,2", [37.0, 2.0]),
    ("0, -1", [2.0]),
    ("abc", [2.0]),
    ("", [2.0]),
    ("37 2", [2.0]),
    ("{37, 2}", [2.0]),
    ("[[1,2],3]", [3.0]),
    (None, [2.0]),
    (True, [1.0]),
    ("nan", [2.0]),
    ("inf", [math.inf]),
    ((1.5, "4"), [1.5, 4.0]),
    ("  1e1 ; 2.5xxx ", [10.0, 2.5]),
    ("'7'", [7.0]),
    ("-inf, 3", [3.0]),
]


@pytest.mark.parametrize("value,expected", FIELD_VALUES)
def test_field_values(value, expected):
    result = Sorvane.process_sorvane_data({"sorvane_progression": value})
    assert result == expected
    assert all(type(x) is float for x in result)


def test_missing_field_and_fresh_lists():
    first = Sorvane.process_sorvane_data({})
    assert first == [2.0]
    first.append(9.0)
    assert Sorvane.process_sorvane_data({"other": 1}) == [2.0]
    field = [3, 4]
    assert Sorvane.process_sorvane_data({"sorvane_progression": field}) is not field


def test_any_object_with_get():
    class Form:
        def get(self, key, default):
            assert (key, default) == ("sorvane_progression", [2])
            return "5, 6"

    assert Sorvane.process_sorvane_data(Form()) == [5.0, 6.0]


@pytest.mark.parametrize(
    "data,error", [(None, AttributeError), ([1, 2], AttributeError), ("text", AttributeError)]
)
def test_data_without_get(data, error):
    with pytest.raises(error, match="has no attribute 'get'"):
        Sorvane.process_sorvane_data(data)


class Hostile:
    """Field elements whose conversions fail in every way."""

    class BadFloat:
        def __float__(self):
            raise ValueError("no float")

    class BadFloatType:
        def __float__(self):
            return "not a float"

    class BaseFloat:
        def __float__(self):
            raise KeyboardInterrupt


def test_elements_whose_conversion_fails_are_skipped():
    value = [Hostile.BadFloat(), 4, Hostile.BadFloatType(), "5", object()]
    assert Sorvane.process_sorvane_data({"sorvane_progression": value}) == [4.0, 5.0]


def test_interrupts_are_never_absorbed():
    with pytest.raises(KeyboardInterrupt):
        Sorvane.process_sorvane_data({"sorvane_progression": [Hostile.BaseFloat()]})


def test_get_that_raises_propagates():
    class Form:
        def get(self, key, default):
            raise KeyError(key)

    with pytest.raises(KeyError):
        Sorvane.process_sorvane_data(Form())


def test_string_subclasses():
    class Text(str):
        pass

    class Odd(str):
        def __str__(self):
            raise RuntimeError("no text")

    assert Sorvane.process_sorvane_data({"sorvane_progression": Text("3; 4")}) == [3.0, 4.0]
    assert Sorvane.process_sorvane_data({"sorvane_progression": Text("[3, 4]")}) == [3.0, 4.0]
    # A valid literal never needs the text form, so __str__ is not asked.
    assert Sorvane.process_sorvane_data({"sorvane_progression": Odd("6")}) == [6.0]
    with pytest.raises(RuntimeError):
        Sorvane.process_sorvane_data({"sorvane_progression": Odd("6;")})


def test_value_that_cannot_be_listed_uses_its_text():
    class Broken(list):
        def __iter__(self):
            raise ValueError("no")

        def __str__(self):
            return "8, 9"

    assert Sorvane.process_sorvane_data({"sorvane_progression": Broken([1])}) == [8.0, 9.0]


@pytest.mark.parametrize(
    "text", ["[" * 100000, "[" * 200 + "]" * 200, "1," * 200000, "(" + "1+" * 50000 + "1)"]
)
def test_huge_or_deep_literals(text):
    result = Sorvane.process_sorvane_data({"sorvane_progression": text})
    assert isinstance(result, list) and all(x > 0 for x in result)
    if text.startswith("1,"):
        assert len(result) == 200000


@pytest.mark.parametrize(
    "text", ["(1, 2.5)", "[1e3, '2']", "3.0", "[True, 0, -2, 4]", "0x10", "1_000"]
)
def test_agrees_with_literal_eval_parsing(text):
    """Wherever ast.literal_eval accepts the field, its elements decide."""
    parsed = ast.literal_eval(text)
    items = list(parsed) if isinstance(parsed, (list, tuple)) else [parsed]
    expected = [float(x) for x in items if float(x) > 0] or [2.0]
    assert Sorvane.process_sorvane_data({"sorvane_progression": text}) == expected


class TestReadDataFromFile:
    def test_empty_file_gives_none(self, tmp_path):
        path = tmp_path / "form_data.txt"
        path.write_bytes(b"")
        assert Sorvane.read_data_from_file(str(path)) is None

    @pytest.mark.parametrize(
        "content", ["{}", '{"sorvane_progression": "37, 2", "x": [1]}', "[1, 2]", "3"]
    )
    def test_parsed_content(self, tmp_path, content):
        path = tmp_path / "form_data.txt"
        path.write_text(content)
        assert Sorvane.read_data_from_file(path) == json.loads(content)

    def test_round_trip_with_the_progression(self, tmp_path):
        path = tmp_path / "form_data.txt"
        path.write_text(json.dumps({"sorvane_progression": "37x;2"}))
        assert Sorvane.process_sorvane_data(Sorvane.read_data_from_file(str(path))) == [37.0, 2.0]

    @pytest.mark.parametrize(
        "content,error", [(b"{not json", ValueError), (b'{"a": "\xff\xfe"}', UnicodeDecodeError)]
    )
    def test_bad_content(self, tmp_path, content, error):
        path = tmp_path / "form_data.txt"
        path.write_bytes(content)
        with pytest.raises(error):
            Sorvane.read_data_from_file(str(path))

    def test_missing_file(self, tmp_path):
        with pytest.raises(FileNotFoundError):
            Sorvane.read_data_from_file(str(tmp_path / "absent.txt"))

    def test_file_is_closed_on_success_and_failure(self, tmp_path, monkeypatch):
        opened = []
        real_open = open

        def recording_open(*args, **kwargs):
            f = real_open(*args, **kwargs)
            opened.append(f)
            return f

        monkeypatch.setattr("builtins.open", recording_open)
        good = tmp_path / "good.txt"
        good.write_text("{}")
        bad = tmp_path / "bad.txt"
        bad.write_text("{")
        Sorvane.read_data_from_file(str(good))
        with pytest.raises(ValueError):
            Sorvane.read_data_from_file(str(bad))
        assert len(opened) == 2 and all(f.closed for f in opened)

    @pytest.mark.parametrize("path", [None, 3.5, object()])
    def test_unusable_paths(self, path):
        with pytest.raises(TypeError):
            Sorvane.read_data_from_file(path)


def test_progressions_drawn_as_users_write_them():
    # The settings fuzz target checks the engine against these answers: the
    # drawn forms and their answers must agree with the parser here as well.
    rng = random.Random(7)
    for _ in range(3000):
        drawn = progressions.draw(rng)
        assert Sorvane.process_sorvane_data({"sorvane_progression": drawn.written}) == (
            drawn.expected
        ), drawn
