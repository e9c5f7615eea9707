# Draws bench/scaling.png from the tables of bench/scaling.sh (in `dir`).
# Both panels are log-log, where the dotted line of slope 1 is linear growth.
set terminal pngcairo size 1200,500 font ",10"
set output out
set multiplot layout 1,2
set logscale xy
set grid
set key top left

set title "Decode time against manifest size"
set xlabel "manifest bytes"
set ylabel "ms per decode"
plot dir."/decode_skipped_tabrake.tsv" using 2:($3 * 1e3) \
       with linespoints title "tabrake, skipped member", \
     dir."/decode_require_tabrake.tsv" using 2:($3 * 1e3) \
       with linespoints title "tabrake, require names", \
     dir."/decode_skipped_rapidjson_reader.tsv" using 2:($3 * 1e3) \
       with linespoints dashtype 2 title "RapidJSON Reader, skipped member", \
     dir."/decode_require_rapidjson_reader.tsv" using 2:($3 * 1e3) \
       with linespoints dashtype 2 title "RapidJSON Reader, require names", \
     [1e4:1e8] x / 1e6 with lines dashtype 4 lw 1.5 lc rgb "#777777" title "linear (1 GB/s)"

set title "Search time against entries (no match)"
set xlabel "entries in the working directory"
set ylabel "ms per run (whole process)"
plot dir."/scaling_search.tsv" using 1:2 with linespoints title "tabrake", \
     dir."/scaling_search.tsv" using 1:3 with linespoints dashtype 2 \
       title "sequential readdir + stat (C)", \
     [1e3:1e6] x * 2e-3 with lines dashtype 4 lw 1.5 lc rgb "#777777" title "linear (2 µs per entry)"
unset multiplot
