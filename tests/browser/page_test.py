#!/usr/bin/python3
"""Drives the local web page of `livro-icms serve` in headless Chromium.

Usage: page_test.py LIVRO_ICMS_EXECUTABLE OUTPUT_FOLDER (the screenshot is written there).
"""
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

WAIT = 120  # seconds for any one step
EXE, OUT = sys.argv[1], sys.argv[2]
EFD_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "efd", "fixtures",
                        "plain_month.txt")


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, timeout=60).stdout
    match = re.search(r"Pages:\s+(\d+)", info)
    return int(match.group(1)) if match else -1


def start_server(database):
    server = subprocess.Popen([EXE, "serve", "--db", database, "--port", "0", "--output",
                               database + ".livros"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.time() + 30
    while time.time() < deadline:
        line = server.stdout.readline()
        match = re.search(r"(http://127\.0\.0\.1:\d+)/\?t=([0-9a-f]{64})", line)
        if match:
            return server, match.group(1), match.group(2)
    server.kill()
    raise AssertionError("the server printed no address")


def http_status(url, headers=None):
    try:
        with urllib.request.urlopen(urllib.request.Request(url, headers=headers or {}),
                                    timeout=WAIT) as response:
            return response.status, response.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


def make_driver(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1280,800",
                 "--user-data-dir=" + profile]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(WAIT)
    driver.set_script_timeout(WAIT)
    return driver


def main():
    work = tempfile.mkdtemp(prefix="livro-browser-")
    server = driver = None
    try:
        database = os.path.join(work, "amostra.db")
        subprocess.run([EXE, "sample-db", database], check=True, timeout=60)
        server, base, token = start_server(database)

        # Refused without the token, or with a wrong one.
        assert http_status(base + "/")[0] == 403
        assert http_status(base + "/api/info", {"X-Livro-Token": "0" * 64})[0] == 403

        driver = make_driver(os.path.join(work, "perfil"))
        wait = WebDriverWait(driver, WAIT)
        driver.get(base + "/")
        assert "Acesso negado" in driver.find_element(By.TAG_NAME, "body").text

        driver.get(base + "/?t=" + token)
        wait.until(lambda d: d.find_elements(By.ID, "est-1-2"))
        def el(name):
            return driver.find_element(By.ID, name)

        def form_settled():
            # the form answered and no request is pending
            return driver.execute_script("return document.body.dataset.formState") is not None

        # Search narrows the list; select two establishments.
        el("est-search").send_keys("caxias")
        wait.until(lambda d: not el("est-1-1").is_displayed())
        assert el("est-1-2").is_displayed()
        el("est-1-2").click()
        el("est-search").clear()
        driver.execute_script(
            "document.getElementById('est-search').dispatchEvent(new Event('input'))")
        wait.until(lambda d: el("est-1-1").is_displayed())
        el("est-1-1").click()
        assert "2 marcado" in el("est-count").text

        for field, value in [("from", "01/01/2020"), ("to", "31/12/2020")]:
            el(field).clear()
            el(field).send_keys(value.replace("/", ""))  # the page puts the slashes in
            assert el(field).get_attribute("value") == value, el(field).get_attribute("value")
        el("to").send_keys("\t")
        wait.until(lambda d: form_settled())

        # Terms switch the dependent editors, as the module's form says.
        dependents = ["partnerSigns", "accountantSigns", "fiscalYearEnd"]
        wait.until(lambda d: all(not el(f).is_enabled() for f in dependents))
        assert el("why-partnerSigns").text != ""
        el("terms").click()
        wait.until(lambda d: all(el(f).is_enabled() for f in dependents))
        assert not el("accountantCode").is_enabled()
        assert "contador assina" in el("why-accountantCode").text
        el("accountantSigns").click()
        wait.until(lambda d: el("accountantCode").is_enabled())
        el("accountantSigns").click()
        wait.until(lambda d: not el("accountantCode").is_enabled())
        el("terms").click()
        wait.until(lambda d: all(not el(f).is_enabled() for f in dependents + ["accountantCode"]))
        el("terms").click()
        wait.until(lambda d: all(el(f).is_enabled() for f in dependents))

        # A bad date is marked beside its field.
        el("fiscalYearEnd").send_keys("99")
        el("fiscalYearEnd").send_keys("\t")
        wait.until(lambda d: el("err-fiscalYearEnd").text != "")
        el("fiscalYearEnd").clear()
        el("fiscalYearEnd").send_keys("\t")
        driver.execute_script(
            "document.getElementById('fiscalYearEnd').dispatchEvent(new Event('change'))")
        wait.until(lambda d: el("err-fiscalYearEnd").text == "")

        # The check of the data: the sample is clean.
        el("btn-check").click()
        wait.until(lambda d: d.execute_script("return document.body.dataset.checkState")
                   in ("done", "failed"))
        assert driver.execute_script("return document.body.dataset.checkState") == "done", \
            el("run-state").text
        assert el("check-result").is_displayed()
        assert "nenhum erro, nenhum aviso" in el("check-summary").text, el("check-summary").text
        assert el("findings").text == "Nenhum problema encontrado.", el("findings").text

        # Preview page 1.
        el("btn-preview").click()
        wait.until(lambda d: el("preview").is_displayed())
        wait.until(lambda d: d.execute_script(
            "const i = document.getElementById('preview-img'); return i.complete && i.naturalWidth > 0"))
        assert el("preview-label").text.startswith("Página 1 de ")
        # The first page shows while the rest are laid out; the buttons wait for the end.
        wait.until(lambda d: d.execute_script("return document.body.dataset.previewState")
                   not in (None, "running"))

        # Print with terms: the PDF has the command line's page count.
        el("btn-print").click()
        wait.until(lambda d: d.execute_script("return document.body.dataset.printState")
                   in ("done", "failed", "cancelled", "empty", "refused"))
        assert driver.execute_script("return document.body.dataset.printState") == "done", \
            el("run-state").text
        link = el("download")
        assert link.is_displayed() and re.search(r"livro_\d{14}_20200101_20201231\.pdf", link.text), \
            link.text
        links = [link] + driver.find_elements(By.CSS_SELECTOR, "#downloads a")
        assert len(links) == 2, [a.text for a in links]  # one book per establishment
        served_pages = 0
        for i, a in enumerate(links):
            status, body = http_status(a.get_attribute("href"), {"X-Livro-Token": token})
            assert status == 200
            served = os.path.join(work, "pagina-%d.pdf" % i)
            with open(served, "wb") as f:
                f.write(body)
            served_pages += pdf_pages(served)
        cli = os.path.join(work, "cli.pdf")
        subprocess.run([EXE, "print", "--db", database, "--establishment", "1:1",
                        "--establishment", "1:2", "--from", "01/01/2020", "--to", "31/12/2020",
                        "--terms", "-o", cli], check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        assert served_pages == pdf_pages(cli) > 0, (served_pages, pdf_pages(cli))
        os.makedirs(OUT, exist_ok=True)
        driver.save_screenshot(os.path.join(OUT, "pagina-apos-impressao.png"))

        # Updating the numbering asks first; "Não" cancels.
        el("updateNumbering").click()
        wait.until(lambda d: form_settled())
        el("btn-print").click()
        wait.until(lambda d: el("question").is_displayed())
        assert "atualizar a numeração" in el("question-text").text
        no = [b for b in driver.find_elements(By.CSS_SELECTOR, "#question-buttons button")
              if b.text == "Não"]
        assert no, "no button Não"
        no[0].click()
        wait.until(lambda d: d.execute_script("return document.body.dataset.printState")
                   == "cancelled")
        assert el("run-state").text == "Impressão cancelada."
        assert "cancelada" in el("messages").text

        # Importing an EFD file adds its establishment to the list; the choices stay.
        listed = len(driver.find_elements(By.CSS_SELECTOR, "#est-list li"))
        el("efd-files").send_keys(os.path.abspath(EFD_FILE))
        el("regime").send_keys("1")
        el("btn-import").click()
        wait.until(lambda d: d.execute_script("return document.body.dataset.importState")
                   in ("done", "failed"))
        assert driver.execute_script("return document.body.dataset.importState") == "done", \
            el("import-result").text
        assert "01/2024" in el("import-months").text, el("import-months").text
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#est-list li")) == listed + 1)
        assert "COMERCIAL EXEMPLO DO SUL" in el("est-list").text.upper()
        assert el("est-1-1").is_selected() and el("est-1-2").is_selected()
        driver.save_screenshot(os.path.join(OUT, "pagina-apos-importacao.png"))

        # A fault in the data: the check lists it as an error, and the print is refused.
        with sqlite3.connect(database) as db:
            db.execute("UPDATE LCTOFIS SET CODIGOCFOP = '540' WHERE CODIGOEMPRESA = 1 "
                       "AND CODIGOESTAB = 2 AND ID = 115")
        el("updateNumbering").click()
        wait.until(lambda d: form_settled())
        el("btn-check").click()
        wait.until(lambda d: d.execute_script("return document.body.dataset.checkState")
                   in ("done", "failed"))
        errors = driver.find_elements(By.CSS_SELECTOR, "#findings li.finding-erro")
        assert len(errors) == 1 and "CODIGOCFOP \"540\"" in errors[0].text, el("findings").text
        assert "1 erro" in el("check-summary").text, el("check-summary").text
        el("btn-print").click()
        wait.until(lambda d: d.execute_script("return document.body.dataset.printState")
                   in ("done", "failed", "cancelled", "empty", "refused"))
        assert driver.execute_script("return document.body.dataset.printState") == "failed"
        assert "nada foi impresso" in el("run-state").text, el("run-state").text
        assert "CODIGOCFOP" in el("messages").text, el("messages").text

        driver.quit()
        driver = None
        server.send_signal(signal.SIGINT)
        assert server.wait(timeout=30) == 0
        server = None
        print("browser test passed")
    finally:
        if driver is not None:
            driver.quit()
        if server is not None:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
