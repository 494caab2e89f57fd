#!/usr/bin/env python3
"""Runs every example command of the README, of `print --help` and of the manual page on the
shipped sample database, each source in a fresh folder, and fails naming each one that does not
exit 0.

    examples_test.py PROGRAM SOURCE_DIR              every example of the three sources
    examples_test.py PROGRAM SOURCE_DIR --first-book the README's first-book section only, then
                                                     checks that it left a printed, checked and
                                                     numbered book

An example that needs what the sample cannot give (a database server, a certificate, files of the
user's own) is skipped for the reason in SKIPPED, and said so.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

# Examples that cannot run on the sample alone, by a text they hold, with the reason.
SKIPPED = [
    ("postgresql://", "precisa de um servidor PostgreSQL"),
    ("host=", "precisa de um servidor PostgreSQL"),
    (" serve", "servidor: fica no ar até ser encerrado"),
    (" user ", "contas do servidor do escritório: pede senha no terminal"),
    (".p12", "precisa de um certificado do usuário"),
    ("--trust", "precisa das raízes de confiança do usuário"),
    ("efd/", "precisa dos arquivos EFD do usuário"),
    ("xml/", "precisa dos arquivos XML do usuário"),
    (".zip", "precisa dos arquivos XML do usuário"),
    ("SENHA", "modelo de texto de conexão"),
    ("livro.db", "lê o banco que a importação de arquivos do usuário cria"),
    (" verify ", "precisa de um livro assinado ou de um manifesto do usuário"),
    ("…", "modelo com partes a preencher"),
    ("...", "modelo com partes a preencher"),
]

FIRST_BOOK = "## O primeiro livro em cinco minutos"


def joined(lines):
    """Command lines with their continuations ('\\' at the end) joined."""
    commands, current = [], ""
    for line in lines:
        line = line.strip()
        if current:
            current += " " + line
        else:
            current = line
        if current.endswith("\\"):
            current = current[:-1].rstrip()
            continue
        commands.append(current)
        current = ""
    return commands


def readme_examples(text, section=None):
    """The indented (4 spaces) lines of the README that start a livro-icms command."""
    if section:
        start = text.index(section)
        end = text.find("\n## ", start + len(section))
        text = text[start:end if end >= 0 else len(text)]
    block = []
    for line in text.splitlines():
        if line.startswith("    ") and (block or line.strip().startswith("livro-icms ")):
            block.append(line)
            if not line.rstrip().endswith("\\"):
                yield from joined(block)
                block = []
        else:
            block = []


def help_examples(text):
    """The lines after 'Exemplos:' of a --help text that start a livro-icms command."""
    if "Exemplos:" not in text:
        return []
    lines = text.split("Exemplos:", 1)[1].splitlines()
    return joined(l for l in lines if l.strip() and not l.strip().startswith("#"))


def man_examples(text):
    """The livro-icms lines of the manual page's .nf blocks, roff escapes undone."""
    commands = []
    for block in re.findall(r"^\.nf\n(.*?)^\.fi", text, re.S | re.M):
        lines = [l for l in block.splitlines() if not l.startswith(".")]
        lines = [l.replace("\\-", "-").replace("\\e", "\\") for l in lines]
        commands += [c for c in joined(lines) if c.startswith("livro-icms ")]
    return commands


def without_comment(command):
    """The command without a trailing '# comment' (outside quotes)."""
    words = shlex.split(command, comments=True)
    return words


def run_all(program, commands, folder, fresh_each):
    """Runs each command in folder (on a fresh sample each when fresh_each, else one after the
    other on the same files); returns the failures."""
    failures = []
    os.makedirs(os.path.join(folder, "livros"), exist_ok=True)
    env = dict(os.environ, LC_ALL="C.UTF-8")
    sample = os.path.join(folder, "empresa.db")
    for command in commands:
        if fresh_each and os.path.exists(sample):
            os.remove(sample)
        reason = next((why for text, why in SKIPPED if text in command), None)
        if reason:
            print(f"pulado ({reason}): {command}")
            continue
        words = without_comment(command)
        if words[:2] == ["livro-icms", "sample-db"]:
            target = os.path.join(folder, words[-1])
            if os.path.exists(target):
                os.remove(target)
        elif not os.path.exists(sample):
            subprocess.run([program, "sample-db", sample], check=True, cwd=folder)
        result = subprocess.run([program] + words[1:], cwd=folder, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=600)
        if result.returncode != 0:
            failures.append(f"{command}\n  saiu com {result.returncode}: {result.stderr.strip()}")
        else:
            print(f"ok: {command}")
    return failures


def first_book_checks(program, folder):
    """What the first-book section promises: a PDF, a clean check, numbering stored."""
    problems = []
    pdf = os.path.join(folder, "livro.pdf")
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True)
    pages = re.search(r"^Pages:\s+(\d+)", info.stdout, re.M)
    if not pages or int(pages.group(1)) == 0:
        problems.append("livro.pdf sem páginas")
    check = subprocess.run([program, "check", "--db", "empresa.db", "--from", "01/01/2020",
                            "--to", "31/12/2020"], cwd=folder, capture_output=True, text=True)
    if check.returncode != 0 or "nenhum erro" not in check.stdout + check.stderr:
        problems.append(f"check: {check.stdout}{check.stderr}")
    show = subprocess.run([program, "numbering", "show", "--db", "empresa.db", "--establishment",
                           "1:2"], cwd=folder, capture_output=True, text=True)
    if "Nenhum período tem numeração gravada" in show.stdout or show.returncode != 0:
        problems.append(f"numeração não gravada: {show.stdout}{show.stderr}")
    return problems


def main():
    program, source = os.path.abspath(sys.argv[1]), sys.argv[2]
    first_book = "--first-book" in sys.argv[3:]
    readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
    failures = []
    if first_book:
        commands = list(readme_examples(readme, FIRST_BOOK))
        if len(commands) < 4:
            failures.append(f"a seção do primeiro livro tem só {len(commands)} comandos")
        with tempfile.TemporaryDirectory() as folder:
            failures += run_all(program, commands, folder, fresh_each=False)
            if not failures:
                failures += first_book_checks(program, folder)
    else:
        help_text = subprocess.run([program, "print", "--help"], capture_output=True,
                                   text=True).stdout
        man = open(os.path.join(source, "man", "livro-icms.1"), encoding="utf-8").read()
        sources = {"README.md": list(readme_examples(readme)),
                   "print --help": help_examples(help_text),
                   "livro-icms.1": man_examples(man)}
        for name, commands in sources.items():
            if not commands:
                failures.append(f"{name}: nenhum exemplo encontrado")
            with tempfile.TemporaryDirectory() as folder:
                failures += [f"{name}: {f}" for f in run_all(program, commands, folder, True)]
    for failure in failures:
        print("FALHOU: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
