#!/usr/bin/env bash
# The quote job end to end: the real program on a hand-off folder under Xvfb. Each case writes the
# hand-off inputs, runs the program from a scratch folder (the PDF's relative path starts there),
# works the windows as a user would and checks what came out.
source "$(dirname "$0")/lib.sh"
case_name=$1
exe=${TAVELO_PROGRAM:-$TAVELO_BIN/OrcamentoTavelo}
tool() { "${run_prefix[@]}" "$TAVELO_BIN/tavelo-handoff$exe_suffix" "$@"; }
handoff="$TAVELO_HANDOFF"
sample="$TAVELO_SOURCE/examples/handoff"
work=$(mktemp -d)
pid=""
# A program left running by a failed case would hold the hand-off files (and the test's output).
reader=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$reader" ] && kill "$reader" 2>/dev/null; rm -rf "$work"' EXIT

rm -rf "$handoff"
mkdir -p "$handoff"

# write_ini LINE...: Relatorio.ini in Windows-1252 with CR LF line ends.
write_ini() { printf '%s\r\n' "$@" | iconv -f UTF-8 -t CP1252 > "$handoff/Relatorio.ini"; }
sample_table() { cp "$sample/Servicos.tmp" "$sample/Servicos.adm" "$handoff/"; }
short_table() { tool make-table "$handoff/Servicos.tmp" --field Servico:memo --record "Montagem de um arm$(printf '\xe1')rio." >/dev/null; }
quote_ini() {  # quote_ini GERARPDF CAMINHO [more lines]
  local g=$1 c=$2; shift 2
  write_ini "[Registro]" "NumeroOrc=2026/0099" "[Destinatario]" "Nome=João da Silva" \
    "Endereco=Rua XV de Novembro" "Numero=700" "Complemento=Sala 3" "Bairro=Centro" "Cep=80020-310" \
    "Cidade=Curitiba" "UF=PR" "[PDF_Servicos]" "GerarPDF=$g" "Caminho=$c" "$@"
}

run() { (cd "$work" && TAVELO_WINEPATH= exec "${run_prefix[@]}" "$exe") 2>"$work/stderr" & pid=$!; }
preview() { wait_window '^Report Preview : Relat' 30; }
close_preview() { preview >/dev/null; press_until_gone '^Report Preview : Relat' Escape 60; }
expect_exit() { wait_exit $pid "${2:-60}"; [ "$RC" = "$1" ] || fail "exit code $RC, expected $1"; }
pdf_text() { pdftotext -layout "$1" - ; }
no_pdf() { [ -z "$(find "$work" "$handoff" -name '*.pdf' -print -quit)" ] || fail "a PDF was written: $(find "$work" "$handoff" -name '*.pdf')"; }

# box_text: the caption and text of the application's error box, which Ctrl+C copies.
# The copy is asked again until the clipboard holds it (a key may be lost on a loaded machine).
box_text() {
  local box i text=""
  box=$(wait_window '^Orcamentotavelo$' 30)
  for i in $(seq 1 40); do
    press "$box" ctrl+c
    sleep 0.25
    text=$(xclip -selection clipboard -o 2>/dev/null || true)
    [ -n "$text" ] && break
  done
  printf '%s\n' "$text"
}
# close_preview_when_idle [WINDOW]: Escape until the preview has gone (it refuses to close while it
# generates or prints).
close_preview_when_idle() { press_until_gone '^Report Preview : Relat' Escape 30; }
# Starts the program, closes its preview once the pages are made, and returns SECONDS after its
# export has begun, while it is still writing.
export_under_way() {
  run
  close_preview_when_idle "$(preview)"
  wait_window '^Exporting Progress$' 30 >/dev/null
  sleep "$1"
}
# long_table LINES: a services text of that many numbered lines of about 80 characters.
long_table() {
  awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "%05d porta de correr em MDF 18 mm com puxador de inox e dobradi\347as, laca fosca\r\n", i }' \
    >"$work/long.txt"
  tool make-table "$handoff/Servicos.tmp" --field Servico:memo --record "@$work/long.txt" >/dev/null
  rm -f "$work/long.txt"
}
confirm_box() { wait_window '^Orcamentotavelo$' 10 >/dev/null; press_until_gone '^Orcamentotavelo$' Return; }
close_main() { wait_window '^Orçamento Tavelo$' 20 >/dev/null; press_until_gone '^Orçamento Tavelo$' alt+F4; }

case "$case_name" in
sample)
  cp "$sample/Relatorio.ini" "$handoff/"
  sample_table
  run
  wid=$(preview)
  xprop -id "$wid" _NET_WM_STATE | grep -q MAXIMIZED_VERT || fail "the preview is not maximised"
  press_until_gone '^Report Preview : Relat' Escape 60
  expect_exit 0
  pdf="$work/Orcamento-2026-0147.pdf"
  [ -f "$pdf" ] || fail "no PDF at $pdf"
  qpdf --check "$pdf" >/dev/null || fail "qpdf --check failed"
  pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
  [ "$pages" = 2 ] || fail "$pages pages, expected 2"
  text=$(pdf_text "$pdf")
  for want in "ORÇAMENTO N°: 2026/0147" "Maria Aparecida dos Santos Oliveira" "End.: Rua Padre Anchieta, 1587" \
              "Compl.: Apto 302 - Bloco B" "Bairro: Bigorrilho - CEP: 80730-000" "Cidade: Curitiba/PR" \
              "Fone: (41) 3335-8721 - E-mail: maria.oliveira@exemplo.com.br" "Fone: (41) 99876-1234 - E-mail:"; do
    grep -qF -- "$want" <<<"$text" || fail "the PDF lacks \"$want\""
  done
  p2=$(pdftotext -f 2 -l 2 -layout "$pdf" -)
  grep -qF "ORÇAMENTO N°: 2026/0147" <<<"$p2" || fail "page 2 lacks the repeated letterhead"
  ! grep -qF "A/C" <<<"$p2" || fail "page 2 repeats the recipient block"
  [ "$(pdfimages -list "$pdf" | tail -n +3 | wc -l)" = 2 ] || fail "expected one services image per page"
  ;;
no-settings)
  short_table
  run
  close_preview
  expect_exit 0
  no_pdf
  ;;
telephones)
  # count, extra lines, expected number of telephone lines in the PDF
  while IFS='|' read -r count extra expected; do
    rm -f "$work"/*.pdf
    short_table
    quote_ini S tel.pdf "[QtdeTelefones]" "NumeroTelefones=$count" \
      "[Destinatario=1]" "DDD=41" "Fone=1111-1111" "Email=um@x.br" \
      "[Destinatario=2]" "DDD=42" "Fone=2222-2222" "Email=dois@x.br" "$extra"
    run
    close_preview
    expect_exit 0
    n=$(pdf_text "$work/tel.pdf" | grep -c 'Fone: (.*E-mail:' || true)
    [ "$n" = "$expected" ] || fail "NumeroTelefones=$count: $n telephone lines, expected $expected"
  done <<'CASES'
2||2
1||1
0||0
-1||0
abc||0
2147483647||2
CASES
  # An entry under [Destinatario1] is not entry 1: its line prints with empty values.
  short_table
  write_ini "[QtdeTelefones]" "NumeroTelefones=1" "[Destinatario1]" "DDD=41" "Fone=1" "Email=a@b" \
    "[PDF_Servicos]" "GerarPDF=S" "Caminho=tel.pdf"
  run; close_preview; expect_exit 0
  pdf_text "$work/tel.pdf" | grep -qE '^ *Fone: \(\) +- E-mail: *$' || fail "an entry without its '=' should print empty"
  ;;
no-pdf-request)
  for g in s Sim N ""; do
    short_table
    quote_ini "$g" asked.pdf
    run; close_preview; expect_exit 0
    no_pdf
  done
  short_table
  quote_ini S ""
  run; close_preview; expect_exit 0
  no_pdf
  ;;
pdf-request-read-late)
  short_table
  quote_ini N late.pdf
  run
  wid=$(preview)
  quote_ini S late.pdf
  press_until_gone '^Report Preview : Relat' Escape 60
  expect_exit 0
  [ -f "$work/late.pdf" ] || fail "GerarPDF changed while the preview was open was not honoured"
  ;;
missing-table)
  quote_ini N x.pdf
  run
  text=$(box_text)
  sed -n 2p <<<"$text" | grep -q '^Table1: ' || fail "box text: $text"
  confirm_box
  no_window '^Report Preview' || fail "a preview opened"
  close_main
  expect_exit 0
  ;;
pdf-missing-folder)
  short_table
  quote_ini S "no/such/folder/q.pdf"
  run
  close_preview
  text=$(box_text)
  grep -qF 'Cannot create file "' <<<"$text" || fail "box text: $text"
  grep -qF "no${path_sep}such${path_sep}folder${path_sep}q.pdf" <<<"$text" || fail "the box does not name the path: $text"
  confirm_box
  close_main
  expect_exit 0
  ;;
damaged-memo)
  # The memo's pointer claims 20 MiB past the end of the memo file: the value is read before the
  # area's limit is applied, so the box names the memo's damage, not the area.
  short_table
  claimed=$(( $(stat -c %s "$handoff/Servicos.adm") + (20 << 20) ))
  le32=$(printf '\\x%02x' $((claimed & 255)) $((claimed >> 8 & 255)) $((claimed >> 16 & 255)) $((claimed >> 24 & 255)))
  printf "$le32" | dd of="$handoff/Servicos.tmp" bs=1 seek=$((400 + 200 + 5 + 4)) conv=notrunc status=none
  quote_ini S memo.pdf
  run
  text=$(box_text)
  grep -qF "Error 7014: The memo file is damaged" <<<"$text" || fail "box text: $text"
  ! grep -qF "RichEdit" <<<"$text" || fail "box text: $text"
  confirm_box
  no_window '^Report Preview' || fail "a preview opened"
  close_main
  expect_exit 0
  no_pdf
  ;;
empty-table)
  tool make-table "$handoff/Servicos.tmp" --field Servico:memo >/dev/null
  quote_ini S empty.pdf
  run; close_preview; expect_exit 0
  [ "$(pdfinfo "$work/empty.pdf" | awk '/^Pages:/ {print $2}')" = 1 ] || fail "expected one page"
  ;;
printer-a4 | letter-printer)
  # The sample quote printed from the preview with Ctrl+P, on the A4 queue (two A4 sheets) or on
  # a default printer that lists no A4, where the printout and the PDF copy are on its Letter
  # paper and hold the same pages (three).
  [ -n "${TAVELO_CUPS_LETTER:-}" ] && [ -n "${TAVELO_CUPS_OUT:-}" ] || { echo "skip: no test print queues"; exit 77; }
  if [ "$case_name" = letter-printer ]; then
    export PRINTER=$TAVELO_CUPS_LETTER
    want="612 x 792;612 x 792;612 x 792;"
    want_copy=$want
  else
    want="595 x 842;595 x 842;"
    want_copy="595 x 841;595 x 841;"
  fi
  sed 's/^Caminho=.*/Caminho=copy.pdf\r/' "$sample/Relatorio.ini" > "$handoff/Relatorio.ini"
  sample_table
  before=$(ls "$TAVELO_CUPS_OUT")
  run
  wid=$(preview)
  printout=""
  # Ctrl+P is taken once the pages are finished; the unit tests' printouts carry a mark _m<digits>x.
  for _ in $(seq 1 100); do
    press "$wid" ctrl+p
    sleep 0.3
    printout=$(comm -13 <(echo "$before") <(ls "$TAVELO_CUPS_OUT") | grep 'amento.*\.pdf$' | grep -v '_m[0-9]*x' | head -n1 || true)
    [ -n "$printout" ] && break
  done
  [ -n "$printout" ] || fail "no printout reached $TAVELO_CUPS_OUT"
  close_preview_when_idle "$wid"
  expect_exit 0
  for _ in $(seq 1 50); do pdfinfo "$TAVELO_CUPS_OUT/$printout" >/dev/null 2>&1 && break; sleep 0.2; done
  sizes() { pdfinfo -f 1 -l 99 "$1" | awk '/^Page +[0-9]+ size:/ { printf "%s x %s;", $4, $6 }'; }
  [ "$(sizes "$work/copy.pdf")" = "$want_copy" ] || fail "PDF copy pages: $(sizes "$work/copy.pdf")"
  [ "$(sizes "$TAVELO_CUPS_OUT/$printout")" = "$want" ] || fail "printout pages: $(sizes "$TAVELO_CUPS_OUT/$printout")"
  # A second Ctrl+P may have been taken before the first printout showed: its sheets come out
  # before the next case looks for its own.
  for _ in $(seq 1 150); do [ -z "$(lpstat -o 2>/dev/null)" ] && break; sleep 0.2; done
  ;;
cancel-export)
  # Cancel in "Exporting Progress": the old PDF stays as it was, nothing else is written and the
  # job ends as after an export.
  long_table 25000
  quote_ini S old.pdf
  printf 'the old copy' > "$work/old.pdf"
  run
  close_preview_when_idle "$(preview)"
  press "$(wait_window '^Exporting Progress$' 30)" Return
  expect_exit 0
  [ "$(cat "$work/old.pdf")" = "the old copy" ] || fail "the old PDF was replaced"
  [ "$(ls -A "$work" | tr '\n' ' ')" = "old.pdf stderr " ] || fail "left in the folder: $(ls -A "$work")"
  ;;
kill-term-during-export | kill-kill-during-export)
  # A long quote, so that the export is still writing when the process is ended.
  long_table 40000
  printf old > "$work/q.pdf"
  quote_ini S q.pdf
  export_under_way 0.3
  signal=TERM; [ "$case_name" = kill-kill-during-export ] && signal=KILL
  kill -$signal $pid
  wait_exit $pid 20
  [ "$RC" -gt 128 ] || fail "exit code $RC: the export ended before the signal"
  left=$(ls -A "$work" | grep -vx stderr | tr '\n' ' ')
  [ "$left" = "q.pdf " ] || fail "left behind: $left"
  [ "$(cat "$work/q.pdf")" = old ] || fail "the old PDF was touched"
  ;;
full-disk-in-place)
  # No room for the new PDF beside the old one, room in its place: the PDF is rewritten in place
  # and comes out whole.
  [ "$(id -u)" = 0 ] || { echo "skip: mounting a small disk needs root"; exit 77; }
  mkdir "$work/disk"
  mount -t tmpfs -o size=2m tmpfs "$work/disk" || { echo "skip: cannot mount a small disk"; exit 77; }
  trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; umount -l "$work/disk" 2>/dev/null; rm -rf "$work"' EXIT
  head -c 153600 /dev/urandom > "$work/disk/q.pdf"
  dd if=/dev/zero of="$work/disk/filler" bs=4k 2>/dev/null || true
  truncate -s -40k "$work/disk/filler"
  inode=$(stat -c %i "$work/disk/q.pdf")
  sed 's|^Caminho=.*|Caminho='"$work"'/disk/q.pdf\r|' "$sample/Relatorio.ini" > "$handoff/Relatorio.ini"
  sample_table
  run
  close_preview
  expect_exit 0
  [ "$(stat -c %i "$work/disk/q.pdf")" = "$inode" ] || fail "the PDF was replaced, not rewritten in place"
  qpdf --check "$work/disk/q.pdf" >/dev/null || fail "qpdf --check failed on the PDF rewritten in place"
  [ "$(pdfinfo "$work/disk/q.pdf" | awk '/^Pages:/ {print $2}')" = 2 ] || fail "expected two pages"
  [ "$(ls -A "$work/disk" | tr '\n' ' ')" = "filler q.pdf " ] || fail "left on the disk: $(ls -A "$work/disk")"
  ;;
shared-folder-link)
  # In a sticky folder open to every user, another user's link is not followed: a box says why
  # and neither the file it names nor the one a dangling link names is touched.
  [ "$(id -u)" = 0 ] || { echo "skip: planting another user's link needs root"; exit 77; }
  mkdir -m 1777 "$work/shared"
  printf mine > "$work/mine.txt"
  for to in "$work/mine.txt" "$work/bashrc"; do
    rm -f "$work/shared/orcamento.pdf"
    ln -s "$to" "$work/shared/orcamento.pdf"
    chown -h nobody "$work/shared/orcamento.pdf"
    short_table
    quote_ini S "$work/shared/orcamento.pdf"
    run
    close_preview
    text=$(box_text)
    grep -qF "Cannot create file \"$work/shared/orcamento.pdf\". It is another user's link or file in a folder that every user may write to" <<<"$text" \
      || fail "box text: $text"
    confirm_box
    close_main
    expect_exit 0
  done
  [ "$(cat "$work/mine.txt")" = mine ] || fail "the file another user's link names was written"
  [ ! -e "$work/bashrc" ] || fail "the file another user's dangling link names was made"
  ;;
dangling-link | dangling-link-cancel | dangling-link-kill)
  # A dangling link as the path: its file is made from a temporary file beside it, the link
  # stays; a cancelled or killed export leaves nothing there.
  mkdir "$work/made"
  ln -s made/real.pdf "$work/link.pdf"
  quote_ini S link.pdf
  case "$case_name" in
  dangling-link)
    short_table
    run; close_preview; expect_exit 0
    qpdf --check "$work/made/real.pdf" >/dev/null || fail "qpdf --check failed on the link's file"
    ;;
  dangling-link-cancel)
    long_table 25000
    run
    close_preview_when_idle "$(preview)"
    press "$(wait_window '^Exporting Progress$' 30)" Return
    expect_exit 0
    ;;
  dangling-link-kill)
    long_table 40000
    export_under_way 0.3
    kill -KILL $pid
    wait_exit $pid 20
    [ "$RC" -gt 128 ] || fail "exit code $RC: the export ended before the signal"
    ;;
  esac
  [ -L "$work/link.pdf" ] || fail "the link was replaced"
  if [ "$case_name" = dangling-link ]; then
    [ "$(ls -A "$work/made")" = real.pdf ] || fail "in the link's folder: $(ls -A "$work/made")"
  else
    [ -z "$(ls -A "$work/made")" ] || fail "left where the link points: $(ls -A "$work/made")"
  fi
  ;;
xserver-lost)
  # The X server goes away during an export: Qt ends the program (status 1) while the PDF's
  # drawing threads are at work. No crash, the old PDF whole, nothing left beside it.
  long_table 40000
  printf old > "$work/q.pdf"
  quote_ini S q.pdf
  source "$TAVELO_SOURCE/scripts/xserver.sh"
  outer=$DISPLAY
  TAVELO_USE_DISPLAY=0 start_xserver || fail "no X server of its own"
  trap 'stop_xserver; [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
  export_under_way 0.5
  stop_xserver
  export DISPLAY=$outer
  wait_exit $pid 30
  [ "$RC" = 1 ] || fail "exit code $RC, expected 1 (Qt's, for a lost display)"
  left=$(ls -A "$work" | grep -vx stderr | tr '\n' ' ')
  [ "$left" = "q.pdf " ] || fail "left behind: $left"
  [ "$(cat "$work/q.pdf")" = old ] || fail "the old PDF was touched"
  ;;
slow-pipe-cancel | slow-pipe-escape | slow-pipe-too-slow)
  # The target is a pipe whose reader takes 4 kB every 8 s, so that the writes wait on it.
  long_table 3000
  if [ "${TAVELO_WINDOWS:-0}" = 1 ]; then
    # A named pipe, whose reader is a program of its own.
    name=tavelo-e2e-$$
    caminho='\\.\pipe\'$name
    shown=$caminho
    "${run_prefix[@]}" "$TAVELO_PIPE_READER" "$name" 4096 8000 </dev/null >"$work/reader.out" 2>&1 &
    reader=$!
    for _ in $(seq 1 300); do grep -q ready "$work/reader.out" && break; sleep 0.1; done
    grep -q ready "$work/reader.out" || fail "no pipe: $(cat "$work/reader.out")"
  else
    caminho=q.pdf
    shown="$work/q.pdf"
    mkfifo "$work/q.pdf"
    (
      exec 3<"$work/q.pdf"
      while :; do
        dd bs=4096 count=1 <&3 2>/dev/null >"$work/chunk"
        [ -s "$work/chunk" ] || break
        sleep 8
      done
    ) &
    reader=$!
  fi
  quote_ini S "$caminho"
  run
  close_preview_when_idle "$(preview)"
  progress=$(wait_window '^Exporting Progress$' 30)
  if [ "$case_name" = slow-pipe-too-slow ]; then
    # A pipe or device that has kept the document waiting 60 s in all is an error.
    start=$(date +%s%N)
    wait_window '^Orcamentotavelo$' 150 >/dev/null
    echo "the box came $(( ($(date +%s%N) - start) / 1000000 )) ms after the export began"
    text=$(box_text)
    grep -qF "Cannot create file \"$shown\". It did not take the whole document within 60 seconds" <<<"$text" ||
      fail "box text: $text"
    confirm_box
    close_main
    expect_exit 0
  else
    sleep 3  # the writes wait on the reader by now
    key=Return; [ "$case_name" = slow-pipe-escape ] && key=Escape
    start=$(date +%s%N)
    press "$progress" $key
    # Heard at once, not when the reader has taken the next 64 kB (two minutes): the bound is
    # generous for a loaded machine.
    wait_exit $pid 30
    [ "$RC" = 0 ] || fail "exit code $RC, expected 0"
    echo "heard $key after $(( ($(date +%s%N) - start) / 1000000 )) ms"
    no_window '^Orcamentotavelo$' || fail "a cancelled export showed a box"
  fi
  # Nothing written anywhere but into the pipe.
  left=$(ls -A "$work" | grep -vx 'stderr\|chunk\|reader.out\|q.pdf' | tr '\n' ' ')
  [ -z "$left" ] || fail "left behind: $left"
  [ -z "$(find "$handoff" -name '*.pdf' -print -quit)" ] || fail "a PDF in the hand-off folder"
  [ "${TAVELO_WINDOWS:-0}" = 1 ] || [ -p "$work/q.pdf" ] || fail "the pipe is no longer one"
  ;;
session-end)
  # Windows: the session ends during an export. The drawing stops and the temporary goes before
  # the system ends the program: no crash, the old PDF whole, nothing left beside it.
  long_table 40000
  printf old > "$work/q.pdf"
  quote_ini S q.pdf
  export_under_way 0.5
  "${run_prefix[@]}" wineboot --end-session </dev/null >/dev/null 2>&1 || true
  wait_exit $pid 60  # Wine ends it once the windows have been told
  ! grep -qi "page fault\|unhandled exception" "$work/stderr" || fail "it crashed: $(cat "$work/stderr")"
  left=$(ls -A "$work" | grep -vx stderr | tr '\n' ' ')
  [ "$left" = "q.pdf " ] || fail "left behind: $left"
  [ "$(cat "$work/q.pdf")" = old ] || fail "the old PDF was touched"
  ;;
start-max)
  # Windows: started as "start /max" does, the main window opens maximised when the loop starts.
  quote_ini N x.pdf  # and no table: the job fails and the main window stays
  (cd "$work" && TAVELO_WINEPATH= exec "${run_prefix[@]}" start /wait /max /unix "$exe") 2>"$work/stderr" &
  pid=$!
  confirm_box
  main=$(wait_window '^Orçamento Tavelo$' 20)
  sleep 0.5
  xprop -id "$main" _NET_WM_STATE | grep -q MAXIMIZED_VERT || fail "the main window is not maximised"
  press_until_gone '^Orçamento Tavelo$' alt+F4
  expect_exit 0
  ;;
*) fail "unknown case $case_name" ;;
esac
echo "ok: quote $case_name"
