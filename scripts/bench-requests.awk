# Counts the Wine server requests of a run under WINEDEBUG=+server,+debugstr
# between the benchmark's phase marks ("bench-phase begin|end PHASE UNITS
# UNIT", benchkit.h). A request line is "TID: name( ... )"; its reply line
# ends in ") = ...". Phases of the same name add up (rounds of a benchmark).
function tid(line) { sub(/:.*/, "", line); return line }
/bench-phase (begin|end) / {
  text = $0
  sub(/.*bench-phase /, "", text)
  gsub(/["\\].*/, "", text)
  n = split(text, f, " ")
  if (f[1] == "begin") {
    open[f[2]] = 1
    owner[f[2]] = tid($0)
    if (!(f[2] in order)) { order[f[2]] = ++phases; names[phases] = f[2] }
  } else if (f[1] == "end" && (f[2] in open)) {
    delete open[f[2]]
    units[f[2]] += f[3]
    unit[f[2]] = n >= 4 ? f[4] : ""
    rounds[f[2]]++
  }
  next
}
/^[0-9a-f]+: [a-z_0-9]+\(/ && !/\) = / {
  requests++
  t = tid($0)
  for (p in open) {
    total[p]++
    if (t == owner[p]) own[p]++
  }
}
END {
  if (!phases) print "  no phase marks in the trace: no server-request count"
  else if (!requests) print "  no server trace (a server of this prefix was running already): no server-request count"
  for (i = 1; i <= phases; i++) {
    p = names[i]
    line = sprintf("  server requests, %s: %d", p, total[p])
    if (rounds[p] > 1) line = line sprintf(" in %d rounds", rounds[p])
    if (units[p] > 0)
      line = line sprintf(" (%.2f a %s; %.2f a %s on the benchmark's thread)", total[p] / units[p], unit[p],
                          own[p] / units[p], unit[p])
    else
      line = line sprintf(" (%d on the benchmark's thread)", own[p])
    print line
  }
}
