#!/usr/bin/env python3
"""The scene file schema (docs/scene.schema.json) agrees with the reader.

Every scene of scenes/ and every JSON example of docs/scenes.md must pass the schema. Every file
of tests/app/bad_scenes/ must be refused by it (as malformed JSON or against the schema), save
those listed in LOADER_ONLY: faults that a schema cannot express, which must then pass it, so
that the list stays true. The C++ test reads the same folder and checks that the reader refuses
every one of its files. Run from the repository root.
"""
import glob
import json
import os
import re
import sys

import jsonschema

SCHEMA = "docs/scene.schema.json"
BAD_FOLDER = "tests/app/bad_scenes"

# Bad files whose fault lies beyond a schema: the reader refuses them, the schema cannot.
LOADER_ONLY = {
    "infinite-number": "1e999 reads as infinity, which a schema's number type takes",
    "mass-too-small-for-a-float": "1e-50 is positive, but zero as a float",
    "position-beyond-a-float": "1e39 is finite, but beyond a float",
    "duplicate-key": "a JSON reader keeps the last of two equal keys",
    "duplicate-name": "names unique across bodies",
    "unknown-body-in-joint": "a joint's body names one of the bodies",
    "same-body-twice": "a joint's two bodies differ",
    "joint-between-fixed-bodies": "what the named bodies are",
    "hinge-limits-reversed": "lower below upper",
    "missing-model-file": "the file system",
    "second-static-body": "at most one element of a kind",
    "inertia-not-positive-definite": "positive definite",
    "inertia-not-symmetric": "symmetric",
    "unknown-material": "a body's material names one of the materials",
    "camera-eye-at-target": "two values differ",
    "ragged-height-field": "rows of one length",
}


def doc_examples(path):
    with open(path, encoding="utf-8") as f:
        return re.findall(r"```json\n(.*?)```", f.read(), re.S)


def main():
    with open(SCHEMA, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    failures = []
    checked = 0

    good = [(p, open(p, encoding="utf-8").read()) for p in sorted(glob.glob("scenes/*.json"))]
    good += [("docs/scenes.md example %d" % (i + 1), text) for i, text in enumerate(doc_examples("docs/scenes.md"))]
    for name, text in good:
        checked += 1
        try:
            errors = list(validator.iter_errors(json.loads(text)))
        except json.JSONDecodeError as e:
            failures.append("%s: not JSON: %s" % (name, e))
            continue
        for error in errors[:3]:
            path = "".join("[%d]" % p if isinstance(p, int) else ".%s" % p for p in error.absolute_path)
            failures.append("%s: %s: %s" % (name, path.lstrip(".") or "(top)", error.message[:200]))

    bad = sorted(glob.glob(os.path.join(BAD_FOLDER, "*.json")))
    names = {os.path.splitext(os.path.basename(p))[0] for p in bad}
    for listed in sorted(set(LOADER_ONLY) - names):
        failures.append("LOADER_ONLY names %s, which %s does not hold" % (listed, BAD_FOLDER))
    for path in bad:
        checked += 1
        name = os.path.splitext(os.path.basename(path))[0]
        try:
            refused = not validator.is_valid(json.load(open(path, encoding="utf-8")))
        except json.JSONDecodeError:
            refused = True
        if name in LOADER_ONLY and refused:
            failures.append("%s: the schema refuses it, so it is not loader-only" % path)
        elif name not in LOADER_ONLY and not refused:
            failures.append("%s: the schema takes it" % path)

    for failure in failures:
        print(failure)
    print("scene schema: %d files checked, %d problems" % (checked, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
