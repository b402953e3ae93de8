#!/usr/bin/env python3
"""rootlite-kernel through Jupyter's own client (jupyter_client, from Debian): a table of
cells and what the notebook must receive for each (results, streams, errors, drawings),
then interrupts, completion, inspection and completeness.

    test_kernel.py JUPYTER_DATA_DIR      (the build tree's share/jupyter)
"""

import os
import re
import sys
import threading
import time

os.environ["JUPYTER_PATH"] = sys.argv[1]
from jupyter_client.manager import start_new_kernel  # noqa: E402

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


km, kc = start_new_kernel(kernel_name="rootlite", startup_timeout=180)


def run(code, interrupt_after=None, timeout=120):
    """The cell's reply status and its messages on the IOPub channel, in order, with the
    time each arrived."""
    msg_id = kc.execute(code)
    if interrupt_after is not None:
        threading.Timer(interrupt_after, km.interrupt_kernel).start()
    messages = []
    while True:
        m = kc.get_iopub_msg(timeout=timeout)
        if m["parent_header"].get("msg_id") != msg_id:
            continue
        if m["msg_type"] == "status" and m["content"]["execution_state"] == "idle":
            break
        if m["msg_type"] in ("stream", "execute_result", "error", "display_data"):
            messages.append((m["msg_type"], m["content"], time.monotonic()))
    reply = kc.get_shell_msg(timeout=timeout)
    return reply["content"], messages, time.monotonic()


def text_of(messages, kind, name=None):
    return "".join(c.get("text", "") for t, c, _ in messages if t == kind and (name is None or c.get("name") == name))


def result_of(messages):
    r = [c["data"]["text/plain"] for t, c, _ in messages if t == "execute_result"]
    return r[-1] if r else None


# A cell, and what must come back: the reply's status, the result, text the streams must
# hold, the error's name and a text in its value, the number of drawings.
CASES = [
    ("int a = 6;\nint b = 7;\na * b", dict(status="ok", result="(int) 42")),
    ("printf(\"x=%d\\n\", a); std::cout << \"cout \" << b << std::endl; std::cerr << \"cerr \" << a + b << \"\\n\";",
     dict(status="ok", stdout=["x=6\n", "cout 7\n"], stderr=["cerr 13\n"], result=None)),
    # a function over several lines, then used; dot commands on lines of their own
    ("double twice(double x) {\n  return 2 * x;\n}\n.pwd\ntwice(a + 0.5)",
     dict(status="ok", result="(double) 13.000000")),
    ("int c = ;", dict(status="error", ename="CompileError", evalue="expected expression")),
    ("c", dict(status="error", ename="CompileError", evalue="undeclared identifier")),
    # faults in user code end the cell, never the kernel
    ("int* p = nullptr;\n*p = 1;", dict(status="error", ename="Break", evalue="segmentation violation")),
    ("abort();", dict(status="error", ename="Break", evalue="abort")),
    ("throw std::runtime_error(\"boom\");", dict(status="error", ename="std::runtime_error", evalue="boom")),
    ("a", dict(status="ok", result="(int) 6")),
    # the first failing input ends the cell: what follows it does not run
    ("int d = ;\nprintf(\"never\\n\");", dict(status="error", ename="CompileError", stdout_not="never")),
    # bytes that are not UTF-8 arrive replaced, not dropped with the message
    ("printf(\"\\xff\\xfeok\\n\");", dict(status="ok", stdout=["\ufffd\ufffdok\n"])),
    # drawings: every canvas drawn in the cell, once, as a picture and a live JSROOT page part
    ("TH1F h(\"h\", \"a histogram\", 10, 0, 10);\nfor (int i = 0; i < 10; ++i) h.Fill(i, i);\nh.Draw();",
     dict(status="ok", drawings=1, live=True)),
    ("h.GetEntries()", dict(status="ok", result="(Double_t) 10.000000", drawings=0)),
    ("%jsroot off\nTCanvas c2(\"c2\", \"two\");\nh.Draw(\"hist\");", dict(status="ok", drawings=1, live=False)),
    ("%jsroot on\n%%cpp\nc2.Update();", dict(status="ok", drawings=1, live=True)),
    ("%nonsense", dict(status="error", ename="Error")),
    (".q", dict(status="ok", stderr=["Kernel menu"])),
]

for code, want in CASES:
    reply, messages, _ = run(code)
    where = repr(code)
    check(reply["status"] == want["status"], f"{where}: status {reply['status']}, not {want['status']}: {reply}")
    if "result" in want:
        check(result_of(messages) == want["result"], f"{where}: result {result_of(messages)!r}")
    for piece in want.get("stdout", []):
        check(piece in text_of(messages, "stream", "stdout"), f"{where}: stdout lacks {piece!r}: "
              f"{text_of(messages, 'stream', 'stdout')!r}")
    for piece in want.get("stderr", []):
        check(piece in text_of(messages, "stream", "stderr"), f"{where}: stderr lacks {piece!r}")
    if "stdout_not" in want:
        check(want["stdout_not"] not in text_of(messages, "stream", "stdout"), f"{where}: ran past the error")
    if "ename" in want:
        errors = [c for t, c, _ in messages if t == "error"]
        check(len(errors) == 1, f"{where}: {len(errors)} error messages")
        check(reply.get("ename") == want["ename"], f"{where}: ename {reply.get('ename')!r}")
        check(errors and errors[0]["ename"] == reply.get("ename") and errors[0]["evalue"] == reply.get("evalue"),
              f"{where}: the error shown differs from the reply's")
        if "evalue" in want:
            check(want["evalue"] in reply.get("evalue", ""), f"{where}: evalue {reply.get('evalue')!r}")
    if "drawings" in want:
        shown = [c for t, c, _ in messages if t == "display_data"]
        check(len(shown) == want["drawings"], f"{where}: {len(shown)} drawings")
        for c in shown:
            data = c["data"]
            svg = data.get("image/svg+xml", "")
            check(svg.startswith("<svg") and svg.count("<path") > 3, f"{where}: no picture of the histogram")
            check(("text/html" in data) == want["live"], f"{where}: live drawing {'text/html' in data}")
            if want["live"] and "text/html" in data:
                html = data["text/html"]
                check("JSROOT.openFile" in html and re.search(r'id="rootlite-\d+-\d+"', html),
                      f"{where}: the page part lacks JSROOT's drawing")
                check("</script>" not in html.split("<script>", 1)[1][:-len("</script>\n")],
                      f"{where}: the script would end early")

# output reaches the notebook while the cell runs: the first line long before the end
reply, messages, end = run("printf(\"first\\n\");\ngSystem->Sleep(1500);\nprintf(\"second\\n\");")
streams = [(c["text"], at) for t, c, at in messages if t == "stream" and c["name"] == "stdout"]
check(streams and streams[0][0].startswith("first") and end - streams[0][1] > 1.0,
      f"output is held back until the cell ends: {streams}")

# the notebook's stop button: SIGINT stops a running loop, the kernel stays
reply, messages, _ = run("volatile long n = 0;\nwhile (true) ++n;", interrupt_after=1.0)
check(reply["status"] == "error" and reply.get("evalue") == "keyboard interrupt", f"interrupt: {reply}")
reply, messages, _ = run("a + 1")
check(result_of(messages) == "(int) 7", f"after the interrupt: {result_of(messages)!r}")

# completion from clang, inspection as .class lists, completeness as the prompt reads lines
kc.complete("h.GetEnt", 8)
c = kc.get_shell_msg(timeout=60)["content"]
check("GetEntries" in c["matches"] and c["cursor_start"] == 2 and c["cursor_end"] == 8, f"completion: {c}")
kc.complete("TH1", 3)
c = kc.get_shell_msg(timeout=60)["content"]
check({"TH1D", "TH1F"} <= set(c["matches"]) and c["cursor_start"] == 0, f"completion of a class: {c}")
kc.inspect("TH1F", 2)
c = kc.get_shell_msg(timeout=60)["content"]
check(c["found"] and "class TH1F" in c["data"]["text/plain"], f"inspection: {str(c)[:300]}")
kc.inspect("notAClass", 3)
c = kc.get_shell_msg(timeout=60)["content"]
check(not c["found"], f"inspection of no class: {c}")
for code, status in (("for (int i = 0; i < 3; ++i) {", "incomplete"), ("int e = 5;", "complete")):
    kc.is_complete(code)
    c = kc.get_shell_msg(timeout=60)["content"]
    check(c["status"] == status, f"is_complete {code!r}: {c}")

km.shutdown_kernel(now=False)
check(not km.is_alive(), "the kernel did not end at shutdown")
if failures:
    print(f"{len(failures)} checks failed", file=sys.stderr)
    sys.exit(1)
print("all kernel checks passed")
