# The interactive page of `tavex graph -o model.html` in a real browser: headless Chromium
# through chromedriver. Opens the page from its file, types a name into the search box and
# checks that the element is found, highlighted, brought into view and described, that the
# page asked for nothing over the network, and takes a screenshot.
#
#   graph_page_browser.py PAGE NAME PATH SCREENSHOT
#
# NAME is a body's name, PATH the path the panel must show for it. Exit status 0 when every
# check holds; 1 with the failed checks on standard error; 77 when no browser is installed.
import os
import shutil
import sys
import tempfile


def main(page, name, path, screenshot):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
    except ImportError:
        print("no selenium (package python3-selenium)", file=sys.stderr)
        return 77
    browser = shutil.which("chromium")
    driver_program = shutil.which("chromedriver")
    if not browser or not driver_program:
        print("no chromium or chromedriver (packages chromium, chromium-driver)", file=sys.stderr)
        return 77

    profile = tempfile.mkdtemp(prefix="tavex-browser-")
    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile, "--window-size=1400,900"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    failures = []

    def expect(condition, what):
        if not condition:
            failures.append(what)

    driver = webdriver.Chrome(service=Service(driver_program), options=options)
    try:
        driver.get("file://" + os.path.abspath(page))
        title = driver.find_element(By.ID, "title").text
        expect(title != "", "the page's script did not run: no title")
        ids = driver.execute_script(
            "const data = JSON.parse(document.getElementById('model-data').textContent);"
            "return Object.keys(data.elements).filter(id => data.elements[id].name === arguments[0]);",
            name)
        expect(len(ids) == 1, "%d elements are named %r" % (len(ids), name))
        box = driver.find_element(By.ID, "search")
        box.send_keys(name)
        if ids:
            state = driver.execute_script(
                """
                const element = document.getElementById(arguments[0]);
                const shape = element.querySelector('polygon, ellipse');
                const drawing = document.getElementById('drawing').getBoundingClientRect();
                const at = element.getBoundingClientRect();
                return {
                  classes: element.getAttribute('class'),
                  stroke: getComputedStyle(shape).stroke,
                  width: parseFloat(getComputedStyle(shape).strokeWidth),
                  inView: at.left >= drawing.left && at.right <= drawing.right &&
                          at.top >= drawing.top && at.bottom <= drawing.bottom,
                  size: at.width,
                  others: document.querySelectorAll('g.match').length,
                  found: document.getElementById('found').textContent,
                  info: document.getElementById('info').textContent,
                };
                """, ids[0])
            expect("match" in state["classes"].split(), "not marked as found: " + state["classes"])
            expect(state["stroke"] == "rgb(194, 37, 92)" and state["width"] >= 4,
                   "not highlighted: stroke %s, width %s" % (state["stroke"], state["width"]))
            expect(state["inView"], "the element found is not brought into view")
            expect(state["size"] >= 40, "the element found is too small to read: %.0f px wide"
                   % state["size"])
            expect(state["others"] == 1, "%d elements highlighted, not 1" % state["others"])
            expect(state["found"] == "1 of 1", "the count says " + repr(state["found"]))
            expect(path in state["info"], "the panel does not show the path %s: %r"
                   % (path, state["info"][:300]))
        # Nothing but the file itself was loaded.
        loaded = driver.execute_script(
            "return performance.getEntriesByType('resource').map(e => e.name);")
        expect(loaded == [], "the page loaded other resources: %s" % loaded)
        errors = [entry["message"] for entry in driver.get_log("browser")
                  if entry["level"] == "SEVERE"]
        expect(errors == [], "the browser reported errors: %s" % errors)
        driver.save_screenshot(screenshot)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    for failure in failures:
        print("graph page: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print("usage: graph_page_browser.py PAGE NAME PATH SCREENSHOT", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
