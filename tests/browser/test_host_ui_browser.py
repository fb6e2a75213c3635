"""The stand-in host page after the installer ran on it, loaded and used in a
real headless Chromium (Debian's package; tests/browser/ensure_chromium.sh
installs it)."""

import json

import pytest
from playwright.sync_api import sync_playwright

from support import ROOT
from support import plenvik as plenvik_support
from support.browser import chromium_path

ARTIFACTS = ROOT / "test-artifacts"


@pytest.fixture
def installed_page(tmp_path):
    plenvik_support.host_folder(tmp_path)
    assert plenvik_support.import_plenvik(tmp_path).stdout == ""
    return tmp_path / "index.html"


@pytest.fixture
def browser_page(monkeypatch):
    executable = chromium_path()
    # The browser and its driver must not inherit a sanitizer preload.
    monkeypatch.delenv("LD_PRELOAD", raising=False)
    with sync_playwright() as playwright:
        browser = playwright.chromium.launch(executable_path=executable, headless=True)
        try:
            page = browser.new_page(accept_downloads=True, viewport={"width": 900, "height": 900})
            page.set_default_timeout(15_000)
            problems = []
            page.on("pageerror", lambda error: problems.append(f"page error: {error}"))
            page.on(
                "console",
                lambda message: (
                    message.type == "error" and problems.append(f"console error: {message.text}")
                ),
            )
            yield page, problems
        finally:
            browser.close()


def classes(page, selector):
    return page.get_attribute(selector, "class").split()


def test_the_installed_page_offers_and_saves_the_sorvane_progression(installed_page, browser_page):
    page, problems = browser_page
    page.goto(installed_page.as_uri())

    options = page.eval_on_selector_all(
        "#option_menu_strategy option", "els => els.map(e => [e.value, e.textContent])"
    )
    values = [value for value, _ in options]
    assert values.count("Sorvane") == 1
    assert values.index("Sorvane") == values.index("Tessaly") + 1
    assert options[values.index("Sorvane")][1] == "Sorvane"

    container, field = "#sorvane_progression_container", "#sorvane_progression"
    assert page.is_hidden(container) and "hidden" in classes(page, container)

    page.select_option("#option_menu_strategy", "Sorvane")
    assert page.is_visible(container) and page.is_visible(field)
    page.fill(field, "37, 2, 5")

    page.click("text=Save settings")
    saved = json.loads(page.text_content("#saved_settings"))
    assert saved["strategy"] == "Sorvane"
    assert saved["sorvane_progression"] == "37, 2, 5"
    with page.expect_download() as download:
        page.click("#download_settings")
    assert download.value.suggested_filename == "form_data.txt"
    assert json.loads(open(download.value.path(), encoding="utf-8").read()) == saved

    ARTIFACTS.mkdir(exist_ok=True)
    page.screenshot(path=str(ARTIFACTS / "host_ui_sorvane.png"), full_page=True)

    page.select_option("#option_menu_strategy", "Tessaly")
    assert page.is_hidden(container)
    assert page.input_value(field) == ""

    # The other strategies' own toggles still work beside Sorvane's.
    page.select_option("#option_menu_strategy", "Orbenne")
    assert page.is_visible("#orbenne_options_container") and page.is_hidden(container)
    page.fill("#orbenne_center_input", "17")
    page.select_option("#option_menu_strategy", "Pellowe")
    assert page.is_hidden("#orbenne_options_container")
    assert page.input_value("#orbenne_center_input") == ""
    assert page.is_visible("#pellowe_options_container") and page.is_hidden(container)

    page.select_option("#option_menu_strategy", "Sorvane")
    assert page.is_visible(container) and page.input_value(field) == ""
    assert page.is_hidden("#pellowe_options_container")
    assert problems == []
