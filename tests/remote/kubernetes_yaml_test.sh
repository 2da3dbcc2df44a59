#!/usr/bin/env bash
# The Kubernetes Job of docs/sharding.md read by a YAML reader (there is no
# cluster here): every ```yaml block parses, and an indexed Job of N
# completions gives each pod the shard JOB_COMPLETION_INDEX + 1 of N.
# Exits 77 (skipped, with the reason) without python3-yaml.
#
#   tests/remote/kubernetes_yaml_test.sh SOURCE_DIR
set -euo pipefail
doc=$1/docs/sharding.md
python3 -c 'import yaml' 2>/dev/null || { echo "SKIPPED: no python3-yaml"; exit 77; }
python3 - "$doc" <<'PY'
import re, sys, yaml
text = open(sys.argv[1], encoding="utf-8").read()
blocks = re.findall(r"^```yaml\n(.*?)^```", text, re.S | re.M)
if not blocks:
    sys.exit("FAIL: no yaml block in " + sys.argv[1])
for block in blocks:
    job = yaml.safe_load(block)
    spec = job["spec"]
    assert job["apiVersion"] == "batch/v1" and job["kind"] == "Job", job
    assert spec["completionMode"] == "Indexed", spec
    container = spec["template"]["spec"]["containers"][0]
    command = " ".join(container["command"] + container["args"])
    shard = "--shard $((JOB_COMPLETION_INDEX + 1))/%d" % spec["completions"]
    assert shard in command, (shard, command)
    assert spec["template"]["spec"]["restartPolicy"] == "Never", spec
print("ok: %d Kubernetes Job(s) of docs/sharding.md read and checked" % len(blocks))
PY
