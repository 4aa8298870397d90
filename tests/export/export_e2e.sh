#!/usr/bin/env bash
# Exports the sample as a folder and as a single file and plays each in
# Chromium with the web player's harness until its first message shows; then
# as a SCORM 1.2 zip, unpacked and launched in the web player's test platform;
# exportedlesson.test.mjs exports a demo folder it makes and plays it through,
# frame for frame against the source.
# Skipped (77) without node, ffmpeg, the web player's tools or Chromium.
set -euo pipefail
exporter=$1 source=$2
web=$source/web
command -v node >/dev/null || { echo "SKIPPED: node is missing"; exit 77; }
command -v ffmpeg >/dev/null || { echo "SKIPPED: ffmpeg is missing"; exit 77; }
[[ -d $web/node_modules/playwright-core ]] || { echo "SKIPPED: npm ci --prefix web has not run"; exit 77; }
command -v chromium >/dev/null || [[ -n ${PLADENO_CHROMIUM:-} ]] || { echo "SKIPPED: no chromium"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$exporter" --web --quiet "$source/samples" "$work/package"
node "$source/tests/export/sampleplays.mjs" "$web" "$work/package/index.html" 5 "Welcome"
"$exporter" --web --single-file --quiet "$source/samples" "$work/lesson.html"
[[ $(ls -A "$work") == $'lesson.html\npackage' ]] || { echo "left beside the packages:"; ls -A "$work"; exit 1; }
node "$source/tests/export/sampleplays.mjs" "$web" "$work/lesson.html" 5 "Welcome"
"$exporter" --scorm 1.2 --quiet "$source/samples" "$work/lesson.zip"
python3 -m zipfile -t "$work/lesson.zip" >/dev/null
python3 -m zipfile -e "$work/lesson.zip" "$work/platform/lesson"
node "$source/tests/export/sampleplatform.mjs" "$web" "$work/platform"
PLADENO_EXPORT=$exporter PLADENO_WEB=$web node --test "$source/tests/export/exportedlesson.test.mjs"
