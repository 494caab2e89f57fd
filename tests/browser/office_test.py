#!/usr/bin/python3
"""The office server of `livro-icms serve --listen` over TLS, with two accounts, in headless Chromium.

Usage: office_test.py LIVRO_ICMS_EXECUTABLE OUTPUT_FOLDER (the screenshots are written there).

A throw-away self-signed certificate is made with openssl. Two accounts: "maria" may print with
numbering and import, "joao" may only preview. Checked: login, a wrong password slowed down, the
preview-only account refused a print with numbering, a print by one account while the other
previews, a table of request probes each refused with nothing changed, a download after the server
restarted, the audit log listing both accounts.
"""
import json
import os
import re
import shutil
import signal
import sqlite3
import ssl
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
PASSWORDS = {"maria": "senha-da-maria-1", "joao": "senha-do-joao-22"}


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, timeout=60).stdout
    match = re.search(r"Pages:\s+(\d+)", info)
    return int(match.group(1)) if match else -1


def make_certificate(work):
    key, cert = os.path.join(work, "chave.pem"), os.path.join(work, "certificado.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, timeout=60, capture_output=True)
    return cert, key


def add_account(users, name, role):
    subprocess.run([EXE, "user", "add", name, "--users", users, "--role", role],
                   input=PASSWORDS[name] + "\n", text=True, check=True, timeout=60,
                   capture_output=True)


class Server:
    def __init__(self, args):
        self.process = subprocess.Popen([EXE, "serve"] + args, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        deadline = time.time() + 30
        while time.time() < deadline:
            line = self.process.stdout.readline()
            match = re.search(r"servindo em (https://127\.0\.0\.1:(\d+))/", line)
            if match:
                self.base, self.port = match.group(1), match.group(2)
                return
        self.process.kill()
        raise AssertionError("the server printed no address: " + self.process.stderr.read())

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout=60)
        self.process = None
        return status

    def kill(self):
        if self.process is not None:
            self.process.kill()
            self.process.wait()


class Api:
    """Requests of a session of its own, over TLS trusting the test's certificate."""

    def __init__(self, server, cert):
        self.server = server
        self.context = ssl.create_default_context(cafile=cert)
        self.cookie = ""
        self.token = ""

    def request(self, method, path, body=None, headers=None, content_type="application/json"):
        data = None
        if body is not None:
            data = body if isinstance(body, bytes) else json.dumps(body).encode()
        h = {"Host": "127.0.0.1:" + self.server.port}
        if data is not None:
            h["Content-Type"] = content_type
        if self.cookie:
            h["Cookie"] = self.cookie
        if self.token:
            h["X-Livro-Token"] = self.token
        h.update(headers or {})
        h = {k: v for k, v in h.items() if v is not None}
        req = urllib.request.Request(self.server.base + path, data=data, headers=h, method=method)
        try:
            with urllib.request.urlopen(req, timeout=WAIT, context=self.context) as response:
                return response.status, response.read(), response.headers
        except urllib.error.HTTPError as error:
            return error.code, error.read(), error.headers

    def login(self, name, password):
        status, body, headers = self.request("POST", "/api/login",
                                             {"user": name, "password": password})
        if status == 200:
            cookie = headers.get("Set-Cookie")
            assert "Secure" in cookie and "HttpOnly" in cookie and "SameSite=Strict" in cookie \
                and "Max-Age=" in cookie, cookie
            self.cookie = cookie.split(";")[0]
            self.token = json.loads(body)["token"]
        return status, json.loads(body)

    def json(self, method, path, body=None):
        status, data, _ = self.request(method, path, body)
        return status, json.loads(data or b"{}")


def make_driver(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1280,900", "--ignore-certificate-errors",
                 "--user-data-dir=" + profile]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(WAIT)
    driver.set_script_timeout(WAIT)
    return driver


def state(driver, name):
    return driver.execute_script("return document.body.dataset[arguments[0]] || ''", name)


def browser_login(driver, base, name, password):
    wait = WebDriverWait(driver, WAIT)
    driver.get(base + "/")
    wait.until(lambda d: state(d, "login") == "shown")
    user = driver.find_element(By.ID, "login-user")
    user.clear()
    user.send_keys(name)
    driver.find_element(By.ID, "login-password").send_keys(password)
    driver.execute_script("document.body.dataset.login = 'sent'")
    driver.find_element(By.ID, "btn-login").click()
    wait.until(lambda d: state(d, "login") in ("done", "refused", "wait"))
    return state(driver, "login")


def fill_year(driver, establishments):
    wait = WebDriverWait(driver, WAIT)
    wait.until(lambda d: d.find_elements(By.ID, "est-1-2"))
    for code in establishments:
        driver.find_element(By.ID, "est-" + code.replace(":", "-")).click()
    for field, value in [("from", "01012020"), ("to", "31122020")]:
        driver.find_element(By.ID, field).clear()
        driver.find_element(By.ID, field).send_keys(value)
    driver.find_element(By.ID, "to").send_keys("\t")
    wait.until(lambda d: d.execute_script("return document.body.dataset.formState") is not None)


def audit_count(database):
    with sqlite3.connect(database) as db:
        if not db.execute("select 1 from sqlite_master where name = 'AUDITORIA'").fetchall():
            return 0
        return db.execute("select count(*) from AUDITORIA").fetchone()[0]


def numbering_rows(database):
    with sqlite3.connect(database) as db:
        return db.execute("select count(*) from CONTROLELIVROPERIODO").fetchone()[0]


def probes(api, database):
    """Each request not from the page is refused with its status, and nothing changes."""
    port = api.server.port
    good = {"database": "", "establishments": ["1:1"], "from": "01/01/2020",
            "to": "31/01/2020", "updateNumbering": True}
    nul = dict(good, **{"from": "01/01/2020\u0000"})
    cases = [
        ("foreign Host", {"Host": "evil.example"}, good, "application/json", 421),
        ("foreign Host, right port", {"Host": "evil.example:" + port}, good, "application/json",
         421),
        ("foreign Origin", {"Origin": "https://evil.example"}, good, "application/json", 403),
        ("another port's Origin", {"Origin": "https://127.0.0.1:1"}, good, "application/json",
         403),
        ("text/plain with the cookie", {"X-Livro-Token": None}, good, "text/plain", 403),
        ("no header token", {"X-Livro-Token": None}, good, "application/json", 403),
        ("a wrong header token", {"X-Livro-Token": "0" * 64}, good, "application/json", 403),
        ("text/plain with the token", {}, good, "text/plain", 415),
        ("NUL in a field", {}, nul, "application/json", 400),
        ("no session", {"Cookie": None, "X-Livro-Token": None}, good, "application/json", 401),
    ]
    audited, numbered = audit_count(database), numbering_rows(database)
    for name, headers, body, content_type, expected in cases:
        status, data, _ = api.request("POST", "/api/print", body, headers, content_type)
        assert status == expected, (name, status, data)
        if name == "NUL in a field":
            assert "from" in json.loads(data)["errors"], data
        _, s = api.json("GET", "/api/print/status")
        assert s["state"] not in ("running", "asking"), (name, s)
    for name, headers, expected in [("no session, a book", {"Cookie": None}, 401),
                                    ("no session, the audit", {"Cookie": None}, 401)]:
        status, _, _ = api.request("GET", "/api/books" if "book" in name else "/api/audit", None,
                                   headers)
        assert status == expected, (name, status)
    assert audit_count(database) == audited, "a refused request was recorded as a run"
    assert numbering_rows(database) == numbered, "a refused request stored numbering"


def main():
    work = tempfile.mkdtemp(prefix="livro-office-")
    server = None
    drivers = []
    try:
        database = os.path.join(work, "escritorio.db")
        subprocess.run([EXE, "sample-db", database], check=True, timeout=60)
        cert, key = make_certificate(work)
        users = os.path.join(work, "contas")
        add_account(users, "maria", "numerar,importar")
        add_account(users, "joao", "previa")
        assert os.stat(users).st_mode & 0o777 == 0o600
        with open(users) as f:
            text = f.read()
        assert "$argon2id$" in text and PASSWORDS["maria"] not in text, text
        output = os.path.join(work, "livros")
        args = ["--db", database, "--listen", "127.0.0.1:0", "--tls-cert", cert, "--tls-key", key,
                "--users", users, "--output", output]

        # Never on the network without TLS and accounts.
        refused = subprocess.run([EXE, "serve", "--db", database, "--listen", "0.0.0.0:0"],
                                 capture_output=True, text=True, timeout=60)
        assert refused.returncode == 2 and "TLS" not in refused.stdout, refused
        assert "--tls-cert" in refused.stderr, refused.stderr

        server = Server(args)
        api = Api(server, cert)
        # Plain HTTP on the TLS port gets no page.
        try:
            urllib.request.urlopen("http://127.0.0.1:" + server.port + "/", timeout=10)
            raise AssertionError("plain HTTP answered")
        except (urllib.error.URLError, ConnectionError, OSError):
            pass

        # A wrong password, then slowed down: even the right one must wait.
        assert api.login("maria", "errada")[0] == 401
        assert api.login("maria", "errada")[0] == 401
        assert api.login("maria", "errada")[0] == 401
        status, answer = api.login("maria", PASSWORDS["maria"])
        assert status == 429 and "tente de novo" in answer["error"], (status, answer)
        time.sleep(answer["retryAfter"] + 0.5)
        assert api.login("maria", PASSWORDS["maria"])[0] == 200

        maria = make_driver(os.path.join(work, "perfil-maria"))
        joao = make_driver(os.path.join(work, "perfil-joao"))
        drivers = [maria, joao]
        assert browser_login(joao, server.base, "joao", "nao-e-esta") == "refused"
        assert "incorreta" in joao.find_element(By.ID, "login-error").text
        assert browser_login(maria, server.base, "maria", PASSWORDS["maria"]) == "done"
        assert browser_login(joao, server.base, "joao", PASSWORDS["joao"]) == "done", \
            joao.find_element(By.ID, "login-error").text
        assert "joao (previa)" in joao.find_element(By.ID, "account").text

        probes(api, database)

        # The preview-only account: no print button, and the server refuses its print.
        fill_year(joao, ["1:1"])
        assert not joao.find_element(By.ID, "btn-print").is_enabled()
        assert not joao.find_element(By.ID, "updateNumbering").is_enabled()
        refused = joao.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch('/api/print', {method: 'POST', headers: {'Content-Type': 'application/json',
                  'X-Livro-Token': token}, body: JSON.stringify(Object.assign(choices(),
                  {updateNumbering: true}))})
              .then((r) => r.json().then((b) => done([r.status, b])));""")
        assert refused[0] == 403 and "imprimir" in refused[1]["error"], refused

        # Maria prints with numbering; while her print waits for its confirmation, João previews.
        numbered = numbering_rows(database)
        fill_year(maria, ["1:1", "1:2"])
        maria.find_element(By.ID, "updateNumbering").click()
        WebDriverWait(maria, WAIT).until(
            lambda d: d.execute_script("return document.body.dataset.formState") is not None)
        maria.find_element(By.ID, "btn-print").click()
        WebDriverWait(maria, WAIT).until(
            lambda d: d.find_element(By.ID, "question").is_displayed())
        joao.find_element(By.ID, "btn-preview").click()
        WebDriverWait(joao, WAIT).until(lambda d: d.find_element(By.ID, "preview").is_displayed()
                                        or "falhou" in d.find_element(By.ID, "run-state").text)
        WebDriverWait(joao, WAIT).until(lambda d: d.execute_script(
            "const i = document.getElementById('preview-img');"
            "return i.complete && i.naturalWidth > 0"))
        assert joao.find_element(By.ID, "preview-label").text.startswith("Página 1 de ")
        _, status = api.json("GET", "/api/print/status")
        assert status["state"] == "asking" and status["user"] == "maria", status
        assert "maria" in status["holder"], status
        # João's page names whose print is in progress.
        joao.find_element(By.ID, "btn-runs").click()
        WebDriverWait(joao, WAIT).until(
            lambda d: "impressão com numeração de maria" in d.find_element(By.ID, "runs").text)
        yes = [b for b in maria.find_elements(By.CSS_SELECTOR, "#question-buttons button")
               if b.text == "Sim"]
        yes[0].click()
        WebDriverWait(maria, WAIT).until(lambda d: state(d, "printState") in
                                         ("done", "failed", "cancelled", "empty", "refused"))
        assert state(maria, "printState") == "done", maria.find_element(By.ID, "run-state").text
        assert numbering_rows(database) > numbered
        os.makedirs(OUT, exist_ok=True)
        maria.save_screenshot(os.path.join(OUT, "escritorio-apos-impressao.png"))
        books = sorted(os.path.relpath(os.path.join(r, f), output)
                       for r, _, fs in os.walk(output) for f in fs if not f.startswith("."))
        assert len(books) == 2, books
        assert all(re.match(r"escritorio\.db/1-[12]_\d{14}/livro_\d{14}_20200101_20201231\.pdf$",
                            b) for b in books), books

        # The server restarts; the books are still listed and downloaded.
        for d in drivers:
            d.quit()
        drivers = []
        assert server.stop() == 0
        server = Server(args)
        maria = make_driver(os.path.join(work, "perfil-maria-2"))
        drivers = [maria]
        assert browser_login(maria, server.base, "maria", PASSWORDS["maria"]) == "done"
        WebDriverWait(maria, WAIT).until(lambda d: state(d, "books") == "2")
        link = maria.find_elements(By.CSS_SELECTOR, "#books a")[0]
        api = Api(server, cert)
        assert api.login("maria", PASSWORDS["maria"])[0] == 200
        href = link.get_attribute("href")
        status, body, headers = api.request("GET", href[len(server.base):])
        assert status == 200 and headers.get("Content-Type") == "application/pdf", status
        saved = os.path.join(work, "baixado.pdf")
        with open(saved, "wb") as f:
            f.write(body)
        assert pdf_pages(saved) > 0

        # The audit log lists both accounts: Maria's print with numbering, João's refused one.
        WebDriverWait(maria, WAIT).until(lambda d: int(state(d, "audit") or 0) >= 2)
        audit = maria.find_element(By.ID, "audit").text
        assert "maria" in audit and "joao" in audit and "numeração" in audit, audit
        assert "impresso" in audit and "recusado" in audit, audit
        maria.save_screenshot(os.path.join(OUT, "escritorio-auditoria.png"))
        for d in drivers:
            d.quit()
        drivers = []
        assert server.stop() == 0
        server = None
        print("office browser test passed")
    finally:
        for d in drivers:
            d.quit()
        if server is not None:
            server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
