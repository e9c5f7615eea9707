# Draws bench/scaling.png from the tables of bench/scaling.sh. Both panels
# are log-log: a line of slope 1 is linear growth.
set terminal pngcairo size 1200,500 font ",10"
set output out
set multiplot layout 1,2
set logscale xy
set grid
set key top left

set title "Decode time against manifest size"
set xlabel "manifest bytes"
set ylabel "ms per decode"
plot decode using (strstrt(strcol(1), "skipped/") && strstrt(strcol(1), "tabrake") ? $2 : 1/0):($3 * 1e3) \
       with linespoints title "tabrake, skipped member", \
     decode using (strstrt(strcol(1), "require/") && strstrt(strcol(1), "tabrake") ? $2 : 1/0):($3 * 1e3) \
       with linespoints title "tabrake, require names", \
     decode using (strstrt(strcol(1), "skipped/") && strstrt(strcol(1), "rapidjson") ? $2 : 1/0):($3 * 1e3) \
       with linespoints dashtype 2 title "RapidJSON Reader, skipped member", \
     decode using (strstrt(strcol(1), "require/") && strstrt(strcol(1), "rapidjson") ? $2 : 1/0):($3 * 1e3) \
       with linespoints dashtype 2 title "RapidJSON Reader, require names"

set title "Search time against entries (no match)"
set xlabel "entries in the working directory"
set ylabel "ms per run (whole process)"
plot search using 1:2 with linespoints title "tabrake", \
     search using 1:3 with linespoints dashtype 2 title "sequential readdir + stat (C)"
unset multiplot
