# Renumbers the I-group headers of menu_1024_768.ini as renumber does, the way a user might with
# awk: the benchmark's point of comparison. Run it in the menu file's folder, in the C locale:
#   LC_ALL=C mawk -f renumber.awk menu_1024_768.ini
# It handles CR LF files without Ctrl-Z bytes, as the benchmark's files are.
BEGIN {
  renumbered = "menu_1024_768_ini.txt"
  changes = "menu_1024_768_changes.txt"
  printf "Vandrel renumber program for menu_1024_768.ini\n"
  printf "List of changes to 'menu_1024_768.ini' file.\r\n\r\n" > changes
  tail = ""
}
{
  line = $0
  sub(/\r$/, "", line)
  if (substr(line, 1, 1) != "[") { printf "%s\r\n", line > renumbered; next }
  i = index(line, "I")
  if (i == 0) {
    unnumbered++
    printf "Not an I-group: %s\n", line
    printf "%s\r\n", line > renumbered
    next
  }
  prefix = substr(line, 1, i - 1)
  rest = substr(line, i + 1)
  j = index(rest, "]")
  if (j == 0) printf "This line lacks a closing ']'! %s\n", line
  else tail = substr(rest, j + 1)
  if (prefix == family) number++
  else {
    if (family != "") last[family] = number
    number = (prefix in last) ? last[prefix] + 1 : 1
    family = prefix
  }
  rebuilt = prefix "I" number "]" tail
  if (rebuilt != line) printf "Original value %s\r\n New Value %s\r\n\r\n", line, rebuilt > changes
  printf "%s\r\n", rebuilt > renumbered
}
END {
  printf "Job done!\nNo of un-numbered groups = %d\n", unnumbered
  printf "List of changes can be found in file 'menu_1024_768_changes.txt'\n"
  printf "Press 'Enter' (Carriage-return) to exit."
}
