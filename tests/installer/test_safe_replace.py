"""A failed write never costs the host its page: the new content goes to a
temporary file beside the original, which is replaced only once that write has
completed. These tests make real writes fail and compare with what a write in
place (open with mode "w", then writelines) leaves behind."""

import json
import os
import stat
import textwrap
import threading

import pytest

from support import plenvik as plenvik_support

FUNCTIONS = {
    "add_code_after_line": ("\nT\n", "anchor"),
    "add_code_after_two_lines": ("T\n", "anchor"),
    "add_code_after_three_lines": ("T\n", "anchor"),
    "delete_blocks_from_html_file": (["zzz"],),
    "delete_blocks_from_js_file": (["zzz"],),
}
INSERTIONS = [name for name in FUNCTIONS if name.startswith("add_")]


@pytest.mark.parametrize("function", INSERTIONS)
@pytest.mark.parametrize("code", [5, None, ["T"]])
def test_text_that_cannot_be_written_leaves_the_file_unchanged(
    plenvik, tmp_path, capsys, function, code
):
    original = b"anchor\nB\nC\nD\nE\n"
    path = tmp_path / "page.html"
    path.write_bytes(original)
    in_place = tmp_path / "in_place.html"
    in_place.write_bytes(original)
    with pytest.raises(TypeError) as caught:
        with open(in_place, "w") as f:
            f.writelines(["anchor\n", code])
    getattr(plenvik, function)(str(path), code, "anchor")
    assert capsys.readouterr().out == f"An error occurred: {caught.value}\n"
    assert path.read_bytes() == original
    assert sorted(os.listdir(tmp_path)) == ["in_place.html", "page.html"]
    assert in_place.read_bytes() != original  # what the write in place would have done


@pytest.mark.parametrize("function", list(FUNCTIONS))
def test_permission_bits_are_kept(plenvik, tmp_path, function):
    path = tmp_path / "page.html"
    path.write_text("anchor\nB\nC\nD\n")
    os.chmod(path, 0o640)
    getattr(plenvik, function)(str(path), *FUNCTIONS[function])
    assert stat.S_IMODE(os.stat(path).st_mode) == 0o640
    assert sorted(os.listdir(tmp_path)) == ["page.html"]


ROOT_ONLY = pytest.mark.skipif(
    not hasattr(os, "geteuid") or os.geteuid() != 0,
    reason="needs root: a file of another owner, a device node",
)


@ROOT_ONLY
@pytest.mark.parametrize("function", list(FUNCTIONS))
def test_owner_and_group_are_kept(plenvik, tmp_path, function):
    path = tmp_path / "page.html"
    path.write_text("anchor\nB\nC\nD\n")
    os.chown(path, 65534, 65534)  # nobody, nogroup: not the process's own
    os.chmod(path, 0o664)
    getattr(plenvik, function)(str(path), *FUNCTIONS[function])
    st = os.stat(path)
    assert (st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)) == (65534, 65534, 0o664)
    assert sorted(os.listdir(tmp_path)) == ["page.html"]


def in_place_result(tmp_path, plenvik, function, args, content):
    """What `function` writes for `content` into a regular file."""
    regular = tmp_path / "regular.html"
    regular.write_bytes(content)
    getattr(plenvik, function)(str(regular), *args)
    written = regular.read_bytes()
    regular.unlink()
    return written


@pytest.mark.parametrize("function", list(FUNCTIONS))
def test_a_pipe_is_written_in_place(plenvik, tmp_path, function):
    content = b"anchor\nB\nC\nD\n"
    args = FUNCTIONS[function] if function.startswith("add_") else (["B"],)  # B goes
    expected = in_place_result(tmp_path, plenvik, function, args, content)
    fifo = tmp_path / "page.html"
    os.mkfifo(fifo)
    got = {}

    def other_end():
        # The function reads what this end writes, then writes back; each
        # open of a pipe waits until the other end opens it too.
        with open(fifo, "wb") as f:
            f.write(content)
        with open(fifo, "rb") as f:
            got["written"] = f.read()

    peer = threading.Thread(target=other_end, daemon=True)
    peer.start()
    getattr(plenvik, function)(str(fifo), *args)
    peer.join(timeout=10)
    assert got.get("written") == expected != content
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode)
    assert sorted(os.listdir(tmp_path)) == ["page.html"]


@ROOT_ONLY
@pytest.mark.parametrize("function", [n for n in FUNCTIONS if n.startswith("delete_")])
def test_a_device_is_written_in_place(plenvik, tmp_path, function):
    device = tmp_path / "null"
    os.mknod(device, stat.S_IFCHR | 0o666, os.makedev(1, 3))  # a null device, in the tmp folder
    os.chmod(device, 0o666)  # whatever the umask took away
    getattr(plenvik, function)(str(device), *FUNCTIONS[function])
    st = os.lstat(device)
    assert stat.S_ISCHR(st.st_mode) and st.st_rdev == os.makedev(1, 3)
    assert stat.S_IMODE(st.st_mode) == 0o666
    assert sorted(os.listdir(tmp_path)) == ["null"]


def test_a_linked_file_is_edited_through_the_link(plenvik, tmp_path):
    real = tmp_path / "real" / "page.html"
    real.parent.mkdir()
    real.write_text("anchor\nB\n")
    link = tmp_path / "page.html"
    link.symlink_to(real)
    plenvik.add_code_after_line(str(link), "\nT\n", "anchor")
    assert link.is_symlink()
    assert real.read_text() == "anchor\nT\nB\n"
    assert sorted(os.listdir(real.parent)) == ["page.html"]


def test_paths_as_bytes_and_path_objects(plenvik, tmp_path):
    path = tmp_path / "page.html"
    path.write_text("anchor\nB\n")
    plenvik.add_code_after_line(os.fsencode(path), "\nT\n", "anchor")
    plenvik.delete_blocks_from_html_file(path, ["T"])
    assert path.read_text() == "anchor\nB\n"
    assert sorted(os.listdir(tmp_path)) == ["page.html"]


# A child interpreter whose default text encoding is ASCII: a snippet with a
# character outside it cannot be written.
ASCII_CHILD = textwrap.dedent("""
    import codecs, contextlib, io, json, locale, os, sys
    folder = sys.argv[1]
    sys._MEIPASS = os.path.join(folder, "no_host")
    with contextlib.redirect_stdout(io.StringIO()):
        import Plenvik

    def in_place(path, code):
        # The same insertion after the first line, written in place:
        # truncate, then write the new lines.
        try:
            with open(path, "r") as f:
                lines = f.readlines()
            lines[0] = lines[0].rstrip("\\n")
            lines.insert(1, code)
            with open(path, "w") as f:
                f.writelines(lines)
        except Exception as e:
            print(f"An error occurred: {e}")

    def run(action):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            action()
        return out.getvalue()

    result = {"encoding": codecs.lookup(locale.getencoding()).name}
    for code in ["\\n\\u00e9 caf\\u00e9\\n", "\\nplain\\n"]:
        ours, theirs = os.path.join(folder, "ours.html"), os.path.join(folder, "theirs.html")
        for p in (ours, theirs):
            with open(p, "wb") as f:
                f.write(b"anchor\\nB\\n")
        result[code] = {
            "ours": run(lambda: Plenvik.add_code_after_line(ours, code, "anchor")),
            "theirs": run(lambda: in_place(theirs, code)),
            "ours_bytes": open(ours, "rb").read().decode("latin-1"),
            "theirs_bytes": open(theirs, "rb").read().decode("latin-1"),
            "files": sorted(os.listdir(folder)),
        }
    print(json.dumps(result))
""")


def test_a_character_the_default_encoding_cannot_write(tmp_path):
    plenvik_support.place_module(tmp_path)
    result = plenvik_support.json_from_child(
        plenvik_support.run_python(
            tmp_path,
            ASCII_CHILD,
            args=("-X", "utf8=0"),
            argv=(str(tmp_path),),
            env_extra={
                "LC_ALL": "C",
                "LANG": "C",
                "PYTHONCOERCECLOCALE": "0",
                "PYTHONIOENCODING": "utf-8",
            },
        )
    )
    if result["encoding"] != "ascii":
        pytest.skip(f"default encoding in the C locale is {result['encoding']}")
    module_file = plenvik_support.built_module().name
    failed = result["\n\u00e9 caf\u00e9\n"]
    assert failed["ours"].startswith("An error occurred: 'ascii' codec can't encode character")
    assert failed["ours"] == failed["theirs"]
    assert failed["ours_bytes"] == "anchor\nB\n"
    assert failed["theirs_bytes"] != "anchor\nB\n"
    assert failed["files"] == sorted([module_file, "ours.html", "theirs.html"])
    written = result["\nplain\n"]
    assert (written["ours"], written["theirs"]) == ("", "")
    assert written["ours_bytes"] == written["theirs_bytes"] == "anchor\nplain\nB\n"
    assert written["files"] == failed["files"]


# A child whose files may not grow past 16 KiB, as on a full disk: every
# rewrite of a larger file fails part way.
SIZE_LIMIT_CHILD = textwrap.dedent("""
    import contextlib, io, json, os, resource, shutil, sys
    folder = sys.argv[1]
    sys._MEIPASS = os.path.join(folder, "no_host")
    with contextlib.redirect_stdout(io.StringIO()):
        import Plenvik
    calls = json.loads(sys.argv[2])
    source = os.path.join(folder, "source.html")
    for name in calls:
        shutil.copyfile(source, os.path.join(folder, name + ".html"))
    shutil.copyfile(source, os.path.join(folder, "in_place.html"))
    resource.setrlimit(resource.RLIMIT_FSIZE, (16384, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

    result = {}
    try:
        with open(os.path.join(folder, "in_place.html"), "w") as f:
            f.write(open(source).read())
    except OSError as e:
        result["in_place"] = str(e)
    for name, args in calls.items():
        out = io.StringIO()
        try:
            with contextlib.redirect_stdout(out):
                getattr(Plenvik, name)(os.path.join(folder, name + ".html"), *args)
        except OSError as e:
            out.write(f"raised: {e}")
        result[name] = out.getvalue()
    print(json.dumps(result))
""")


def test_a_write_that_runs_out_of_space(tmp_path):
    plenvik_support.place_module(tmp_path)
    original = ("anchor\nB\nC\nD\n" + "<p>filler line of the host page</p>\n" * 2000).encode()
    assert len(original) > 4 * 16384
    (tmp_path / "source.html").write_bytes(original)
    result = plenvik_support.json_from_child(
        plenvik_support.run_python(
            tmp_path, SIZE_LIMIT_CHILD, argv=(str(tmp_path), json.dumps(FUNCTIONS))
        )
    )
    assert result["in_place"].startswith("[Errno 27]")
    assert (
        len((tmp_path / "in_place.html").read_bytes()) == 16384
    )  # the page a write in place loses
    for name in FUNCTIONS:
        expected = ("An error occurred: " if name.startswith("add_") else "raised: ") + result[
            "in_place"
        ]
        assert result[name].rstrip("\n") == expected, name
        assert (tmp_path / f"{name}.html").read_bytes() == original, name
    leftovers = set(os.listdir(tmp_path)) - {
        plenvik_support.built_module().name,
        "source.html",
        "in_place.html",
        *(f"{n}.html" for n in FUNCTIONS),
    }
    assert leftovers == set()
