#!/usr/bin/env bash
# roomwalk-import on models made to take the machine down: ones that ask for
# more memory than the budget, one that never finishes reading, one that
# crashes Assimp, and a reader crash simulated at each stage. Each is refused
# with exit status 2 and one message naming the model; nothing is left beside
# the target, an existing house stays as it was, and no process stays behind.
# Nothing here waits on the clock: the slow model never ends, so only the
# budget can end it, and each check is on the message.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
build="$(dirname "$(realpath "$1")")"
importer="$build/roomwalk-import"
# The tests' build of the importer, which crashes where it is asked to.
crashing="$build/tests/e2e_crashing_import"
source="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
models=/usr/share/assimp/models
[ -d "$models" ] || { echo "import_budgets: $models missing (assimp-testmodels)" >&2; exit 1; }
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >"$work/triangle.obj"

# refused NAME PATTERN COMMAND...: exit status 2, the whole standard error is
# one line matching PATTERN (an extended regular expression), nothing left in
# $work/out, and the importer's child gone with it.
refused() {
    local name="$1" pattern="$2" code=0
    shift 2
    rm -rf "$work/out" && mkdir "$work/out"
    "$@" >"$work/$name.out" 2>"$work/$name.err" || code=$?
    [ "$code" -eq 2 ] || fail "$name: exit status $code, expected 2 [$(cat "$work/$name.err")]"
    [ "$(wc -l <"$work/$name.err")" -eq 1 ] && grep -Eqx -- "$pattern" "$work/$name.err" ||
        fail "$name: [$(cat "$work/$name.err")] does not match [$pattern]"
    [ -z "$(ls -A "$work/out")" ] || fail "$name: left $(ls -A "$work/out")"
    # By the target alone: the program's path is the checkout's, which may
    # hold what a pattern would read as more than itself.
    pgrep -f -- "$work/out/house" >/dev/null && fail "$name: a process stayed behind"
    echo "$name: $(cat "$work/$name.err")" >&2
}

# Memory: sizes a file made up, refused at the first request past the budget
# (the default budget, at most 8 GiB, for Assimp's own test file), and a real
# model under a budget too small for it, refused as it grows.
# Under AddressSanitizer its own operator new and mmap report a refused
# request and end the process (status 1, which the command names), so the
# messages are checked in the plain build only.
# Not grep -q, which could leave ldd to die of SIGPIPE and fail the pipe.
if ldd "$importer" | grep libasan >/dev/null; then
    echo "memory budgets: skipped, $(basename "$importer") is built with AddressSanitizer" >&2
else
    printf 'OFF\n2000000000 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n' >"$work/huge.off"
    {
        printf 'ply\nformat ascii 1.0\nelement vertex 3000000000\n'
        printf 'property float x\nproperty float y\nproperty float z\n'
        printf 'element face 1\nproperty list uchar int vertex_indices\nend_header\n'
        printf '0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n'
    } >"$work/huge.ply"
    size='[0-9.]+ (bytes|KiB|MiB|GiB|TiB)'
    memory="error: the model needs more memory than the"
    refused out-of-memory-off "roomwalk-import: $models/invalid/OutOfMemory.off: $memory $size budget \(--max-memory\): it asked for $size at once" \
        "$importer" "$models/invalid/OutOfMemory.off" "$work/out/house"
    refused huge-off "roomwalk-import: $work/huge.off: $memory 1 GiB budget \(--max-memory\): it asked for 22.4 GiB at once" \
        "$importer" --max-memory 1G "$work/huge.off" "$work/out/house"
    refused huge-ply "roomwalk-import: $work/huge.ply: $memory 1 GiB budget \(--max-memory\): it asked for 33.5 GiB at once" \
        "$importer" --max-memory 1G "$work/huge.ply" "$work/out/house"
    refused small-budget "roomwalk-import: $models/Collada/duck.dae: $memory 2 MiB budget \(--max-memory\): it asked for $size more with $size in use" \
        "$importer" --max-memory 2M "$models/Collada/duck.dae" "$work/out/house"    # A home's piece of furniture over the budget: the folder its models
    # were unpacked into goes with the child.
    mkdir -p "$work/tmp"
    python3 - "$work/huge.off" "$work/huge.sh3d" <<'HOME'
import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w") as home:
    home.writestr("Home.xml", "<?xml version='1.0'?><home><pieceOfFurniture name='Huge' "
                  "model='1/huge.off' x='0' y='0' width='20' depth='10' height='5'/></home>")
    home.write(sys.argv[1], "1/huge.off")
HOME
    refused huge-piece "roomwalk-import: $work/huge.sh3d: $memory 1 GiB budget \(--max-memory\): it asked for 22.4 GiB at once" \
        env TMPDIR="$work/tmp" "$importer" --max-memory 1G "$work/huge.sh3d" "$work/out/house"
    [ -z "$(ls -A "$work/tmp")" ] || fail "huge-piece: left $(ls -A "$work/tmp")"
fi

# Time: a model that is a pipe nobody writes to is never read; only the
# budget ends it.
mkfifo "$work/never.obj"
refused never-read "roomwalk-import: $work/never.obj: error: reading the model took longer than its 0.5 s budget \(--max-read-time\); stopped after [0-9.]+ s" \
    "$importer" --max-read-time 0.5 "$work/never.obj" "$work/out/house"

# A Collada file that crashes Assimp 5.2.5 (found by the import fuzzer; its
# first byte there picks the format).
tail -c +2 "$source/fuzz/regressions/import/collada-crashes-assimp" >"$work/crash.dae"
refused assimp-crash "roomwalk-import: $work/crash.dae: error: the model reader crashed on this file \(SIG[A-Z]+, .*\); the file is probably damaged" \
    "$importer" "$work/crash.dae" "$work/out/house"

# Reader crashes simulated in the child: while reading, and once the
# temporary folder exists (whose removal is the command's job then).
while read -r stage signal pattern; do
    refused "crash-$stage-$signal" "roomwalk-import: $work/triangle.obj: error: $pattern" \
        env ROOMWALK_IMPORT_TEST_CRASH="$stage:$signal" "$crashing" "$work/triangle.obj" "$work/out/house"
done <<'EOF'
read 11 the model reader crashed on this file \(SIGSEGV, Segmentation fault\); the file is probably damaged
read 6 the model reader crashed on this file \(SIGABRT, Aborted\); the file is probably damaged
read 7 the model reader crashed on this file \(SIGBUS, Bus error\); the file is probably damaged
write 11 the import crashed \(SIGSEGV, Segmentation fault\); nothing was written
write 9 the import was killed \(SIGKILL\), most likely by the system when memory ran out; nothing was written
EOF

# A crash while a house is replaced with --force leaves the old house as it
# was: before anything is moved, and between moving it aside and putting the
# new one in its place.
"$importer" "$work/triangle.obj" "$work/kept" >/dev/null 2>&1 || fail "kept: the first import failed"
cp -r "$work/kept" "$work/kept.before"
for stage in write replace; do
    code=0
    ROOMWALK_IMPORT_TEST_CRASH=$stage:9 "$crashing" --force "$work/triangle.obj" "$work/kept" \
        >/dev/null 2>&1 || code=$?
    [ "$code" -eq 2 ] || fail "kept, $stage: exit status $code, expected 2"
    diff -r "$work/kept.before" "$work/kept" >/dev/null || fail "kept, $stage: the old house changed"
    left="$(compgen -G "$work/.kept.import-*" || true)"
    [ -z "$left" ] || fail "kept, $stage: left $left"
done

# Mistakes in the budgets are refused before anything starts.
while read -r option value text; do
    rm -rf "$work/out" && mkdir "$work/out"
    code=0
    "$importer" "$option" "$value" "$work/triangle.obj" "$work/out/house" 2>"$work/option.err" || code=$?
    [ "$code" -eq 2 ] && [ "$(cat "$work/option.err")" = "roomwalk-import: error: $option $text, not $value" ] ||
        fail "$option $value: status $code [$(cat "$work/option.err")]"
done <<'EOF'
--max-memory 4 takes a size such as 512M or 4G
--max-memory 4X takes a size such as 512M or 4G
--max-memory -1G takes a size such as 512M or 4G
--max-read-time 0 takes seconds above 0
--max-read-time 1m takes seconds above 0
EOF

# The read budget ends with the read: an import held up past it once the
# read is over, stopped (SIGSTOP) with its house in place and its summary
# unwritten, finishes when continued. The hold does not hang on the clock:
# the standard output is a pipe filled beforehand, so the child cannot end
# before it is drained, and the stop lasts until the budget has passed for
# certain, counted from when the house was seen, after the read began.
rm -rf "$work/out" && mkdir "$work/out"
python3 - "$importer" "$work/triangle.obj" "$work/out/house" <<'HELD' || fail "held past the read budget"
import os, signal, subprocess, sys, time
importer, model, target = sys.argv[1:]
budget = 2.0
output, full = os.pipe()
os.set_blocking(full, False)
try:
    while True:
        os.write(full, b"x" * 4096)
except BlockingIOError:
    pass
os.set_blocking(full, True)
run = subprocess.Popen([importer, "--max-read-time", str(budget), model, target],
                       stdout=full, stderr=subprocess.PIPE)
os.close(full)
while not os.path.isdir(target) and run.poll() is None:
    time.sleep(0.05)
if run.poll() is not None:
    sys.exit("ended before it was held: " + run.stderr.read().decode())
with open(f"/proc/{run.pid}/task/{run.pid}/children") as children:
    child = int(children.read().split()[0])
os.kill(child, signal.SIGSTOP)
seen = time.monotonic()
while time.monotonic() < seen + budget + 1.0:
    time.sleep(0.1)
os.kill(child, signal.SIGCONT)
with os.fdopen(output, "rb") as drained:
    drained.read()
err = run.stderr.read().decode()
if run.wait() != 0 or err:
    sys.exit(f"status {run.returncode}, expected 0 [{err.strip()}]")
HELD

# Ctrl-C while the model is read (a pipe, so reading never ends): the child
# goes, nothing is left, and the command ends by SIGINT. The signal is sent
# once the child exists, so that it reaches a command that watches.
rm -rf "$work/out" && mkdir "$work/out"
env --default-signal=INT "$importer" "$work/never.obj" "$work/out/house" 2>"$work/int.err" &
importPid=$!
pids+=("$importPid")
child=""
for _ in $(seq 600); do
    child="$(pgrep -P "$importPid" | head -n 1)" && [ -n "$child" ] && break
    sleep 0.1
done
[ -n "$child" ] || fail "ctrl-c: the importer started no child"
kill -INT "$importPid"
code=0
wait "$importPid" || code=$?
[ "$code" -eq 130 ] || fail "ctrl-c: exit status $code, expected 130 (SIGINT)"
[ "$(cat "$work/int.err")" = "roomwalk-import: error: stopped; nothing written" ] || fail "ctrl-c: [$(cat "$work/int.err")]"
[ -z "$(ls -A "$work/out")" ] || fail "ctrl-c: left $(ls -A "$work/out")"
[ -n "$child" ] && kill -0 "$child" 2>/dev/null && fail "ctrl-c: the child $child is still running"
finish import_budgets
